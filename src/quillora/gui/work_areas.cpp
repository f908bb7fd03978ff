#include "quillora/gui/work_areas.h"

#include <gdkmm/monitor.h>
#include <glibmm/main.h>

#include "quillora/gui/session.h"

namespace quillora::gui {
namespace {

std::vector<ScreenArea> readWorkAreas(const Glib::RefPtr<Gdk::Display>& display) {
  std::vector<ScreenArea> areas;
  for (int i = 0; display && i < display->get_n_monitors(); ++i) {
    Gdk::Rectangle area;
    Gdk::Rectangle whole;
    display->get_monitor(i)->get_workarea(area);
    display->get_monitor(i)->get_geometry(whole);
    ScreenArea usable{area.get_x(), area.get_y(), area.get_width(), area.get_height()};
    // A Wayland compositor tells no client where its panels are: the work area it gives is the
    // whole monitor, and a note that filled it would hang under a panel or off the edge.
    if (IsWayland() && area == whole) usable = leaveRoomForPanels(usable);
    areas.push_back(usable);
  }
  return areas;
}

}  // namespace

WorkAreas::~WorkAreas() { expiry_.disconnect(); }

const std::vector<ScreenArea>& WorkAreas::of(const Glib::RefPtr<Gdk::Display>& display) {
  if (!areas_) {
    areas_ = readWorkAreas(display);
    expiry_ = Glib::signal_idle().connect([this] {
      areas_.reset();
      return false;
    });
  }
  return *areas_;
}

}  // namespace quillora::gui
