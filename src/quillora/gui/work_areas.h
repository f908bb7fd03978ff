#pragma once

#include <optional>
#include <vector>

#include <gdkmm/display.h>
#include <sigc++/connection.h>

#include "quillora/gui/screen_fit.h"

namespace quillora::gui {

// The work areas of the display's monitors. Each read asks the window system a few round trips
// per monitor, so they are read at most once until the main loop is next idle: a start that
// places hundreds of windows asks once, and a monitor or panel that changes is seen by the next
// placement after it.
class WorkAreas {
 public:
  WorkAreas() = default;
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  const std::vector<ScreenArea>& of(const Glib::RefPtr<Gdk::Display>& display);

 private:
  std::optional<std::vector<ScreenArea>> areas_;
  sigc::connection expiry_;
};

}  // namespace quillora::gui
