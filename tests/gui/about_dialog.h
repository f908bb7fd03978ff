/*
 * Looks up an open dialog by its title and searches its widget tree for the text view and the
 * picture anchored there, handing back pointers that GTK still owns, or null.
 */
#pragma once

#include <string>

#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/textview.h>

namespace quillora::testing {

inline Gtk::Dialog* openDialogTitled(const std::string& title) {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<Gtk::Dialog*>(window);
    // A dialog that is hidden but not yet destroyed counts as closed.
    if (dialog != nullptr && dialog->get_visible() && dialog->get_title() == title) return dialog;
  }
  return nullptr;
}

inline Gtk::TextView* textViewIn(Gtk::Widget& widget) {
  if (auto* view = dynamic_cast<Gtk::TextView*>(&widget)) return view;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    // Depth first, so the first text view in child order wins.
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::TextView* view = textViewIn(*child)) return view;
    }
  }
  return nullptr;
}

// The image at the start of the About text, the program's drawing; none when there is none.
inline Gtk::Image* programDrawingIn(Gtk::Dialog& about) {
  Gtk::TextView* view = textViewIn(about);
  if (view == nullptr) return nullptr;
  auto anchor = view->get_buffer()->begin().get_child_anchor();
  // The anchor is null when the text starts with anything else; the count also keeps front() off
  // an empty list.
  if (!anchor || anchor->get_widgets().size() != 1) return nullptr;
  return dynamic_cast<Gtk::Image*>(anchor->get_widgets().front());
}

}  // namespace quillora::testing
