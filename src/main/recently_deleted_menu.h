#pragma once

#include <string>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <sigc++/trackable.h>

#include "quillora/backend/note_set.h"

namespace quillora::app {

// The tray's "Recently Deleted" item and its submenu: the kept copies of deleted notes, newest
// first, each bringing its note back when chosen, and "Empty", which asks and then removes them.
// A tray host that shows the menu over D-Bus never says when the pointer enters an item, so the
// submenu is rebuilt whenever the copies change.
class RecentlyDeletedMenu : public sigc::trackable {
 public:
  explicit RecentlyDeletedMenu(backend::NoteSet& set);
  RecentlyDeletedMenu(const RecentlyDeletedMenu&) = delete;
  RecentlyDeletedMenu& operator=(const RecentlyDeletedMenu&) = delete;

  // The item to put into the tray menu, which then owns it.
  Gtk::MenuItem& item() { return *item_; }

  // Rebuilds the submenu once the main loop is idle; many requests at once rebuild it once.
  void refresh();

 private:
  void populate();
  void restore(const std::string& fileName);
  void empty();

  backend::NoteSet& set_;
  Gtk::MenuItem* item_;
  Gtk::Menu* submenu_;
  sigc::connection refresh_;
};

}  // namespace quillora::app
