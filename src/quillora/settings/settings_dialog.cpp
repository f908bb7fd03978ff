/*
 * Runs the Settings window over a note set it does not own, and keeps the category rows, the
 * default label and the note windows in step with the data. The constructor only stores its
 * arguments; open() must succeed before the rows and the label can be used. Rows are replaced
 * rather than renumbered, and old ones wait in retired_ until the main loop is idle. The first
 * response hides the window and tells the owner.
 */
#include "quillora/settings/settings_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>

#include <cstdio>

#include "quillora/backend/category_order.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/backend/uuid.h"
#include "quillora/gui/accessible_name.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/translation.h"

namespace quillora::settings {

SettingsDialog::SettingsDialog(backend::NoteSet& noteSet, ClosedHandler onClosed)
    : NoteSet(&noteSet), onClosed_(std::move(onClosed)) {}

SettingsDialog::~SettingsDialog() {
  // Rows first: they take their widgets out of the grid, which goes with the dialog.
  Categories.clear();
  retired_.clear();
}

std::unique_ptr<SettingsDialog> NewSettingsDialog(backend::NoteSet& noteSet,
                                                  SettingsDialog::ClosedHandler onClosed) {
  auto dialog = std::make_unique<SettingsDialog>(noteSet, std::move(onClosed));
  if (!dialog->open()) return nullptr;
  return dialog;
}

bool SettingsDialog::open() {
  Builder = gui::loadBuilder("GlobalDialogs.ui", {false, false, {"wSettings"}});
  if (!Builder) return false;
  auto dialog = gui::getObject<Gtk::Dialog>(Builder, "wSettings");
  auto grid = gui::getObject<Gtk::Grid>(Builder, "gridCategories");
  auto label = gui::getObject<Gtk::Label>(Builder, "labelDefaultCategoryName");
  // These three are required, and the first one missing ends the attempt; the members are set only
  // after all are found. The objects fetched further down are optional.
  for (const Error* error : {dialog ? nullptr : &dialog.error(), grid ? nullptr : &grid.error(),
                             label ? nullptr : &label.error()}) {
    if (error != nullptr) {
      std::printf("Error getting the Settings dialog: %s\n", error->message().c_str());
      return false;
    }
  }
  WSettings.reset(dialog.value());
  GridCategories = grid.value();
  LabelDefaultCategory = label.value();

  UpdateDefaultCategoryLabel();
  makeRowsInOrder();
  if (auto add = gui::getObject<Gtk::Button>(Builder, "bAddCategory")) {
    add.value()->signal_clicked().connect(sigc::mem_fun(*this, &SettingsDialog::OnNewCategory));
  }
  setupIconSetSelection();
  if (auto preview = gui::getObject<Gtk::Grid>(Builder, "gridIconPreview")) {
    GridIconPreview = preview.value();
  }
  // Called directly, since the current set was chosen before its change handler was connected, and
  // the preview grid is known only now.
  updateIconPreview();
  if (auto ok = gui::getObject<Gtk::Button>(Builder, "bSettingsOK")) {
    ok.value()->signal_clicked().connect([this] { WSettings->response(Gtk::RESPONSE_OK); });
    // A stock button is named after its stock id, which a screen reader would read out.
    gui::setAccessibleName(*ok.value(), _("OK"));
  }
  // The containers that take the focus say what they hold.
  for (const auto& [id, name] : {std::pair<const char*, const char*>{"nbSettings", N_("Settings")},
                                 {"scrolledwindow1", N_("Categories")},
                                 {"swIconPreview", N_("Icon preview")}}) {
    if (auto widget = gui::getObject<Gtk::Widget>(Builder, id)) {
      gui::setAccessibleName(*widget.value(), _(name));
    }
  }
  WSettings->signal_response().connect(sigc::mem_fun(*this, &SettingsDialog::onResponse));
  WSettings->show_all();
  return true;
}

void SettingsDialog::onResponse(int) {
  // Any answer ends the dialog; closing it saves nothing.
  if (closed_) return;
  // Set before the callback, so a further response cannot tell the owner twice. The owner is told
  // from within the window's own signal and so must not destroy the dialog there.
  closed_ = true;
  WSettings->hide();
  if (onClosed_) onClosed_(*this);
}

void SettingsDialog::makeRowsInOrder() {
  // Row 0 is left free, so three categories take rows 1 to 3. Their order is that of
  // sortedCategoryIds, not of the Categories map, which sorts by id.
  int row = 1;
  for (const std::string& id : backend::sortedCategoryIds(NoteSet->Categories)) {
    Categories[id] = std::make_unique<SettingsCategory>(*this, id, row++);
  }
}

void SettingsDialog::retireRows(std::vector<std::unique_ptr<SettingsCategory>> rows) {
  for (auto& row : rows) {
    row->detach();
    retired_.push_back(std::move(row));
  }
  // Retiring twice in one handler, as DeleteCategory does, queues two calls; the first empties the
  // list and the second finds nothing. The dialog is trackable, so a call still pending when it is
  // destroyed is dropped.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SettingsDialog::clearRetiredRows));
}

void SettingsDialog::clearRetiredRows() { retired_.clear(); }

void SettingsDialog::OnNewCategory() {
  const std::string id = backend::randomUuid();
  NoteSet->Categories[id] = nlohmann::json::object();
  // Rows fill 1 to n without gaps, so with three rows the new one gets 4. It stays last, whatever
  // its sorted place, until the grid is rebuilt.
  const int row = static_cast<int>(Categories.size()) + 1;
  Categories[id] = std::make_unique<SettingsCategory>(*this, id, row);
  // Saved after the row is made, so that the default colours the row filled in are written too.
  NoteSet->Save();
}

void SettingsDialog::DeleteCategory(const std::string& category) {
  NoteSet->Categories.erase(category);
  if (auto row = Categories.find(category); row != Categories.end()) {
    std::vector<std::unique_ptr<SettingsCategory>> gone;
    gone.push_back(std::move(row->second));
    Categories.erase(row);
    retireRows(std::move(gone));
    RebuildCategoryGrid();
  }
  UpdateDefaultCategoryLabel();
  forEachNoteWindow([](gui::StickyNote& window) {
    window.PopulateMenu();
    window.LoadCSS();
    window.UpdateFont();
  });
}

// Makes new rows for all categories so that positions close up: with the second of three deleted,
// the third moves from row 3 to row 2. Pointers to the old rows must not be kept.
void SettingsDialog::RebuildCategoryGrid() {
  std::vector<std::unique_ptr<SettingsCategory>> rows;
  for (auto& [id, row] : Categories) rows.push_back(std::move(row));
  Categories.clear();
  retireRows(std::move(rows));
  makeRowsInOrder();
}

void SettingsDialog::UpdateDefaultCategoryLabel() {
  const std::string* id = backend::textMember(NoteSet->Properties, "default_cat");
  const bool named = id != nullptr && !id->empty();
  const std::string* name = named ? backend::categoryName(NoteSet->Categories, *id) : nullptr;
  LabelDefaultCategory->set_text(name != nullptr ? *name : _(backend::kNewCategoryName));
}

// The action must not add or remove notes, as the loop is still walking the list.
void SettingsDialog::forEachNoteWindow(const std::function<void(gui::StickyNote&)>& action) const {
  for (const auto& note : NoteSet->Notes) {
    if (note->GUI && note->GUI->WinMain) action(*note->GUI);
  }
}

}  // namespace quillora::settings
