// The note's context menu: keep above, hide, Settings, and the category of the note.
#include <algorithm>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "quillora/backend/category_order.h"
#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/container_utils.h"
#include "quillora/gui/context_menu_labels.h"
#include "quillora/gui/session.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"

namespace quillora::gui {
namespace {

using nlohmann::json;

// How a stored "always_on_top" of any shape reads.
bool readAlwaysOnTop(const json& properties, const std::string& note) {
  const auto it = properties.find("always_on_top");
  if (it == properties.end()) {
    QLOG_DEBUG("AlwaysOnTop: property not found, initializing to false", {"note", note});
    return false;
  }
  const json& value = *it;
  if (value.is_boolean()) {
    QLOG_DEBUG("AlwaysOnTop: parsed as bool", {"note", note}, {"value", value.get<bool>()});
    return value.get<bool>();
  }
  // Any integer other than zero means on: 1 and -2 read as true, 0 as false.
  if (value.is_number_integer() || value.is_number_unsigned()) {
    const bool state = value.get<long long>() != 0;
    QLOG_DEBUG("AlwaysOnTop: parsed as int", {"note", note}, {"int_value", value},
               {"parsed_bool", state});
    return state;
  }
  if (value.is_number_float()) {
    const bool state = value.get<double>() != 0;
    QLOG_DEBUG("AlwaysOnTop: parsed as float64", {"note", note}, {"float_value", value},
               {"parsed_bool", state});
    return state;
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Only these four spellings mean on; "yes", "tRUE" or "1 " read as false.
    const bool state = text == "true" || text == "True" || text == "TRUE" || text == "1";
    QLOG_DEBUG("AlwaysOnTop: parsed as string", {"note", note}, {"string_value", text},
               {"parsed_bool", state});
    return state;
  }
  // Null, lists and objects end up here and count as off.
  QLOG_DEBUG("AlwaysOnTop: unknown property type", {"note", note}, {"type", value.type_name()},
             {"value", value});
  return false;
}

// The label of a category's item: its "name" when that is text, even empty.
std::string itemLabel(const json& category) {
  const auto name = category.find("name");
  return name != category.end() && name->is_string() ? name->get<std::string>()
                                                     : _(labels::kNewCategory);
}

}  // namespace

// Reads the stored state and writes it back as a plain boolean, so a stored "1" becomes true and a
// missing property becomes false. This changes the note in memory only; nothing is saved here.
bool StickyNote::storedAlwaysOnTop() {
  json& properties = Note->Properties;
  const auto stored = properties.find("always_on_top");
  // Logged before the value is normalised, so the log shows the shape it was stored in.
  QLOG_DEBUG("AlwaysOnTop: reading property", {"note", shortId()},
             {"property_exists", stored != properties.end()},
             {"property_type", stored != properties.end() ? stored->type_name() : "nil"},
             {"property_value", stored != properties.end() ? *stored : json()});
  const bool state = readAlwaysOnTop(properties, shortId());
  properties["always_on_top"] = state;
  return state;
}

// Rebuilds the items from the note's present state each time the menu is opened. The Gtk::Menu
// object itself is kept, so the hide handler onPopupMenu connects to it stays in place.
void StickyNote::PopulateMenu() {
  if (!Menu) Menu = std::make_unique<Gtk::Menu>();
  destroyChildren(*Menu);

  // Wayland gives a client no way to keep its own window above others, so the item is left out
  // there and the stored state is not touched.
  if (!IsWayland()) {
    auto* onTop = Gtk::make_managed<Gtk::CheckMenuItem>(_(labels::kAlwaysOnTop));
    onTop->signal_toggled().connect(
        sigc::bind(sigc::mem_fun(*this, &StickyNote::onAlwaysOnTopToggled), onTop));
    // A new check item starts switched off, so setting it to false toggles nothing and saves
    // nothing; only a stored true reaches the handler while the menu is being built.
    const bool state = storedAlwaysOnTop();
    QLOG_DEBUG("AlwaysOnTop: setting menu checkbox state", {"note", shortId()},
               {"current_state", state}, {"property_value", Note->Properties["always_on_top"]});
    Menu->append(*onTop);
    onTop->show();
    // Setting it true runs the toggled handler, which applies and saves the state.
    onTop->set_active(state);
    QLOG_DEBUG("AlwaysOnTop: SetActive called", {"note", shortId()}, {"set_to", state},
               {"menu_item_active", onTop->get_active()});
  }
  // A note already hidden gets no Hide item.
  if (!Note->IsHidden()) {
    auto* hide = Gtk::make_managed<Gtk::MenuItem>(_(labels::kHide));
    hide->signal_activate().connect([this] { Note->SetHiddenState(true); });
    Menu->append(*hide);
    hide->show();
  }
  auto* settings = Gtk::make_managed<Gtk::MenuItem>(_(labels::kSettings));
  settings->signal_activate().connect([this] {
    // The indicator is checked at the click, not when the menu is built; without one the item does
    // nothing.
    if (NoteSet->Indicator != nullptr) NoteSet->Indicator->ShowSettings();
  });
  Menu->append(*settings);
  settings->show();
  auto* separator = Gtk::make_managed<Gtk::SeparatorMenuItem>();
  Menu->append(*separator);
  separator->show();
  auto* heading = Gtk::make_managed<Gtk::MenuItem>(_(labels::kCategories));
  // An insensitive item cannot be chosen, so it serves as a title for the categories below.
  heading->set_sensitive(false);
  Menu->append(*heading);
  heading->show();

  // The handlers come after the group has its initial state: GTK activates items while a group
  // settles, and that must not move the note to another category.
  Gtk::RadioMenuItem::Group group;
  // Keeps each item with its category id until the handlers are connected in the second loop.
  std::vector<std::pair<Gtk::RadioMenuItem*, std::string>> items;
  for (const std::string& id : backend::sortedCategoryIds(NoteSet->Categories)) {
    auto* item = Gtk::make_managed<Gtk::RadioMenuItem>(group, itemLabel(NoteSet->Categories[id]));
    // GTK marks the first item of a group by itself. A note whose category is not in the list
    // therefore shows the first one marked, but its stored category stays unchanged until the user
    // picks an item.
    if (id == Note->Category) item->set_active(true);
    Menu->append(*item);
    item->show();
    items.emplace_back(item, id);
  }
  for (const auto& [item, id] : items) {
    item->signal_activate().connect([this, item = item, id = id] {
      // GTK activates the item that loses the mark as well as the one that gains it; get_active
      // lets only the latter through. Picking the current category again changes nothing.
      if (item->get_active() && id != Note->Category) setCategory(id);
    });
  }
}

// Runs for the user's click and also while PopulateMenu sets the stored state. Without a window it
// returns at once, so the new state is neither applied nor stored.
void StickyNote::onAlwaysOnTopToggled(Gtk::CheckMenuItem* item) {
  if (!WinMain) return;
  const bool state = item->get_active();
  QLOG_DEBUG("AlwaysOnTop: toggled", {"note", shortId()},
             {"window_title", WinMain->get_title().raw()}, {"new_state", state});
  WinMain->set_keep_above(state);
  QLOG_DEBUG("AlwaysOnTop: SetKeepAbove called", {"note", shortId()},
             {"window_title", WinMain->get_title().raw()}, {"set_to", state});
  // Stored before Save, so that the state being saved is the new one.
  Note->Properties["always_on_top"] = state;
  NoteSet->Save();
  QLOG_DEBUG("AlwaysOnTop: saved to properties", {"note", shortId()}, {"saved_state", state});
}

// Moves the note to another category and gives it that category's look. An unknown category or the
// present one leaves everything as it is, without a save.
void StickyNote::setCategory(const std::string& category) {
  if (!NoteSet->HasCategory(category) || category == Note->Category) return;
  // Assigned first, because LoadCSS and UpdateFont both look up their values through
  // Note->Category.
  Note->Category = category;
  LoadCSS();
  UpdateFont();
  NoteSet->Save();
}

void StickyNote::onPopupMenu() {
  PopulateMenu();
  // The menu outlives each opening, so the handler is connected once; connecting at every opening
  // would make it run several times per hide.
  if (!menuHideConnected) {
    Menu->signal_hide().connect(sigc::mem_fun(*this, &StickyNote::onMenuHidden));
    menuHideConnected = true;
  }
  // The menu's top left corner is placed at the button's bottom right corner.
  Menu->popup_at_widget(BMenu, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

// Puts off releasing the button to an idle callback, which runs once the main loop has handled
// more urgent work, instead of changing focus and state in the middle of the hide signal.
void StickyNote::onMenuHidden() {
  if (BMenu == nullptr) return;
  // Bound to the window: a note deleted before the idle runs takes it along.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &StickyNote::releaseMenuButton));
}

void StickyNote::releaseMenuButton() {
  // Checked again because the idle callback runs later, when the button or the window may be gone.
  if (BMenu == nullptr || !WinMain) return;
  // Focus moves to the window only if the button still has it, so focus that has gone elsewhere is
  // left alone.
  if (BMenu->has_focus()) WinMain->grab_focus();
  // Clears every state flag set at this moment, pressed and hovered included, so the button is
  // redrawn in its normal state.
  BMenu->unset_state_flags(BMenu->get_state_flags());
  BMenu->queue_draw();
}

}  // namespace quillora::gui
