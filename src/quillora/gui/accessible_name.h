#pragma once

#include <string>

#include <gtkmm/bin.h>
#include <gtkmm/widget.h>

namespace quillora::gui {

// Names a control for screen readers. A control with a focusable part of its own inside (the
// swatch of a colour button) gives that part the same name, since the focus may land there.
inline void setAccessibleName(Gtk::Widget& widget, const std::string& name) {
  if (auto accessible = widget.get_accessible()) accessible->set_name(name);
  auto* bin = dynamic_cast<Gtk::Bin*>(&widget);
  Gtk::Widget* inner = bin != nullptr ? bin->get_child() : nullptr;
  if (inner != nullptr && inner->get_can_focus()) {
    if (auto accessible = inner->get_accessible()) accessible->set_name(name);
  }
}

}  // namespace quillora::gui
