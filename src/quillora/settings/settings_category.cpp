/*
 * Shows one category as a row of controls in the dialog's grid and writes each edit into the note
 * set. Building a row reads the stored values into new widgets, replaces unusable colours on the
 * way, and connects the signals last. From then on a handler changes the stored value first and
 * then has the dialog refresh its label or the open note windows. Deleting is handed to the
 * dialog, which then retires this very row.
 */
#include "quillora/settings/settings_category.h"

#include <gtkmm/messagedialog.h>

#include "quillora/backend/category_order.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/accessible_name.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/translation.h"
#include "quillora/settings/colour_choice.h"
#include "quillora/settings/settings_dialog.h"

namespace quillora::settings {
namespace {

using nlohmann::json;

// Shown when the stored font is missing, empty or not text; unlike the fallback colours, it is not
// written back to the category.
constexpr const char* kDefaultFont = "Sans 12";

Gdk::RGBA rgbaOf(const gui::Triple& rgb) {
  Gdk::RGBA colour;
  colour.set_rgba(rgb[0], rgb[1], rgb[2], 1.0);
  return colour;
}

}  // namespace

SettingsCategory::SettingsCategory(settings::SettingsDialog& dialog, std::string category, int row)
    : SettingsDialog(&dialog), NoteSet(dialog.NoteSet), Cat(std::move(category)), RowIndex(row) {
  makeWidgets();
  Gtk::Grid& grid = *SettingsDialog->GridCategories;
  grid.attach(*EName, 0, RowIndex, 1, 1);
  grid.attach(*CbBG, 1, RowIndex, 1, 1);
  grid.attach(*CbText, 2, RowIndex, 1, 1);
  grid.attach(*FbFont, 3, RowIndex, 1, 1);
  grid.attach(*actionBox_, 4, RowIndex, 1, 1);
  for (Gtk::Widget* widget :
       {static_cast<Gtk::Widget*>(EName.get()), static_cast<Gtk::Widget*>(CbBG.get()),
        static_cast<Gtk::Widget*>(CbText.get()), static_cast<Gtk::Widget*>(FbFont.get()),
        static_cast<Gtk::Widget*>(actionBox_.get())}) {
    widget->show_all();
  }
}

SettingsCategory::~SettingsCategory() {
  detach();
  // The buttons go before the box that holds them.
  BtnDelete.reset();
  BtnMakeDefault.reset();
  actionBox_.reset();
}

// A value that is not an object is replaced by an empty one, so callers can set keys at once. Use
// it only for writing: a mere read would bring a deleted category back.
json& SettingsCategory::category() {
  json& stored = NoteSet->Categories[Cat];
  if (!stored.is_object()) stored = json::object();
  return stored;
}

void SettingsCategory::makeWidgets() {
  // Looked up with find, so that reading the name adds nothing to the note set. The translated
  // placeholder is only shown; it is not stored as the name.
  const auto stored = NoteSet->Categories.find(Cat);
  const json* name = nullptr;
  if (stored != NoteSet->Categories.end() && stored->is_object()) {
    const auto it = stored->find("name");
    if (it != stored->end() && it->is_string()) name = &*it;
  }
  EName = std::make_unique<Gtk::Entry>();
  EName->set_text(name != nullptr ? name->get<std::string>() : _(backend::kNewCategoryName));

  CbBG = std::make_unique<Gtk::ColorButton>();
  CbBG->set_title(_("Pick a Background Color"));
  showStoredBackground();
  CbText = std::make_unique<Gtk::ColorButton>();
  CbText->set_title(_("Pick a Text Color"));
  showStoredTextColour();

  const auto font = NoteSet->GetCategoryProperty(Cat, "font");
  const std::string fontName = font && font->is_string() ? font->get<std::string>() : "";
  FbFont = std::make_unique<Gtk::FontButton>(fontName.empty() ? kDefaultFont : fontName);

  actionBox_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 5);
  BtnMakeDefault = std::make_unique<Gtk::Button>(_("Make Default"));
  BtnDelete = std::make_unique<Gtk::Button>(_("Delete"));
  actionBox_->pack_start(*BtnMakeDefault, false, false, 0);
  actionBox_->pack_start(*BtnDelete, false, false, 0);
  nameAccessibly();

  // Connected after the fields are filled: set_text on the entry emits changed, which would store
  // the placeholder as the name. The row owns the emitting widgets, so these connections end with
  // it.
  EName->signal_changed().connect(sigc::mem_fun(*this, &SettingsCategory::OnENameChanged));
  CbBG->signal_color_set().connect(sigc::mem_fun(*this, &SettingsCategory::OnUpdateBG));
  CbText->signal_color_set().connect(sigc::mem_fun(*this, &SettingsCategory::OnUpdateTextColor));
  FbFont->signal_font_set().connect(sigc::mem_fun(*this, &SettingsCategory::OnUpdateFont));
  BtnMakeDefault->signal_clicked().connect(sigc::mem_fun(*this, &SettingsCategory::OnMakeDefault));
  BtnDelete->signal_clicked().connect(sigc::mem_fun(*this, &SettingsCategory::OnDeleteCat));
}

void SettingsCategory::showStoredBackground() {
  // The category keeps hue, saturation and value, while the button wants red, green and blue. A
  // stored [0.5, 1.2, 1] is refused, as 1.2 lies outside 0..1, and the default is shown and
  // written in its place.
  if (auto hsv = validStoredColour(NoteSet->GetCategoryProperty(Cat, "bgcolor_hsv"))) {
    CbBG->set_rgba(rgbaOf(gui::hsvToRGB((*hsv)[0], (*hsv)[1], (*hsv)[2])));
    return;
  }
  const gui::Triple& fallback = gui::kDefaultBackgroundHSV;
  CbBG->set_rgba(rgbaOf(gui::hsvToRGB(fallback[0], fallback[1], fallback[2])));
  category()["bgcolor_hsv"] = colourJson(fallback);
}

void SettingsCategory::showStoredTextColour() {
  if (auto rgb = validStoredColour(NoteSet->GetCategoryProperty(Cat, "textcolor"))) {
    CbText->set_rgba(rgbaOf(*rgb));
    return;
  }
  CbText->set_rgba(rgbaOf(gui::kDefaultTextRGB));
  category()["textcolor"] = colourJson(gui::kDefaultTextRGB);
}

void SettingsCategory::nameAccessibly() {
  const std::string text = EName->get_text();
  const std::string name = text.empty() ? _(backend::kNewCategoryName) : text;
  // The pattern is translated before the name goes in, as the catalogue knows it only with %1. For
  // a category called Work, "%1: font" gives "Work: font" when there is no translation.
  const auto named = [&name](const char* what) { return info::substitute(_(what), {name}); };
  // TRANSLATORS: here and in the five below, what a screen reader says of a field of a
  // category; %1 is the category's name.
  gui::setAccessibleName(*EName, named(N_("%1: name")));
  gui::setAccessibleName(*CbBG, named(N_("%1: background colour")));
  gui::setAccessibleName(*CbText, named(N_("%1: text colour")));
  gui::setAccessibleName(*FbFont, named(N_("%1: font")));
  gui::setAccessibleName(*BtnMakeDefault, named(N_("%1: make default")));
  gui::setAccessibleName(*BtnDelete, named(N_("%1: delete")));
}

void SettingsCategory::detach() {
  Gtk::Grid* grid = SettingsDialog->GridCategories;
  if (grid == nullptr) return;
  for (Gtk::Widget* widget :
       {static_cast<Gtk::Widget*>(EName.get()), static_cast<Gtk::Widget*>(CbBG.get()),
        static_cast<Gtk::Widget*>(CbText.get()), static_cast<Gtk::Widget*>(FbFont.get()),
        static_cast<Gtk::Widget*>(actionBox_.get())}) {
    // The parent check lets this run twice, from retireRows and again from the destructor. Removal
    // does not destroy the widgets, which the row still owns.
    if (widget != nullptr && widget->get_parent() == grid) grid->remove(*widget);
  }
}

void SettingsCategory::OnENameChanged() {
  // An emptied field stores an empty name, while the accessible names fall back to the
  // placeholder.
  category()["name"] = EName->get_text().raw();
  nameAccessibly();
  SettingsDialog->UpdateDefaultCategoryLabel();
  SettingsDialog->forEachNoteWindow([](gui::StickyNote& window) { window.PopulateMenu(); });
}

void SettingsCategory::OnUpdateBG() {
  const Gdk::RGBA picked = CbBG->get_rgba();
  // The picked red, green and blue become hue, saturation and value: pure red (1, 0, 0) is stored
  // as (0, 1, 1). The alpha is dropped.
  storeColour("bgcolor_hsv",
              backgroundFromPicked(picked.get_red(), picked.get_green(), picked.get_blue()));
}

void SettingsCategory::OnUpdateTextColor() {
  const Gdk::RGBA picked = CbText->get_rgba();
  storeColour("textcolor",
              textColourFromPicked(picked.get_red(), picked.get_green(), picked.get_blue()));
}

void SettingsCategory::storeColour(const char* key, const gui::Triple& colour) {
  category()[key] = colourJson(colour);
  NoteSet->Save();
  SettingsDialog->forEachNoteWindow([](gui::StickyNote& window) { window.LoadCSS(); });
}

void SettingsCategory::OnUpdateFont() {
  category()["font"] = FbFont->get_font_name().raw();
  SettingsDialog->forEachNoteWindow([](gui::StickyNote& window) { window.UpdateFont(); });
}

void SettingsCategory::OnMakeDefault() {
  // The id is stored rather than the name, so renaming the category does not lose the default.
  NoteSet->Properties["default_cat"] = Cat;
  SettingsDialog->UpdateDefaultCategoryLabel();
  SettingsDialog->forEachNoteWindow([](gui::StickyNote& window) {
    window.LoadCSS();
    window.UpdateFont();
  });
}

void SettingsCategory::OnDeleteCat() {
  // The question waits in a loop of its own, in which this dialog may be closed and let go.
  const auto alive = SettingsDialog->aliveToken();
  // Copied to locals because this row may be destroyed while the question runs; after run() no
  // member may be touched.
  settings::SettingsDialog* dialog = SettingsDialog;
  const std::string category = Cat;
  int response = Gtk::RESPONSE_NONE;
  {
    Gtk::MessageDialog question(*dialog->WSettings,
                                _("Are you sure you want to delete this category?"), false,
                                Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    question.add_button(_("Cancel"), Gtk::RESPONSE_REJECT);
    question.add_button(_("Delete"), Gtk::RESPONSE_ACCEPT);
    response = question.run();
  }
  // The token is tested first, since isClosed() may not be called on a dialog that is gone.
  // Closing the question without a choice gives a response other than ACCEPT and deletes nothing.
  if (alive.expired() || dialog->isClosed() || response != Gtk::RESPONSE_ACCEPT) return;
  dialog->DeleteCategory(category);
}

}  // namespace quillora::settings
