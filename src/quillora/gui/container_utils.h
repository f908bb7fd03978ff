#pragma once

#include <gtk/gtk.h>
#include <gtkmm/container.h>

namespace quillora::gui {

// Destroys every child of a container. Taking a child out with remove() would keep it alive:
// a widget made with make_managed is freed only when it is destroyed.
inline void destroyChildren(Gtk::Container& container) {
  for (Gtk::Widget* child : container.get_children()) gtk_widget_destroy(child->gobj());
}

}  // namespace quillora::gui
