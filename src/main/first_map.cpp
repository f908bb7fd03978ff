#include "main/first_map.h"

#include <glibmm/main.h>

namespace quillora::app {

FirstMap::FirstMap(const std::vector<Gtk::Window*>& windows, std::function<void()> action,
                   unsigned deadlineMs)
    : action_(std::move(action)) {
  if (windows.empty()) {
    connections_.push_back(Glib::signal_idle().connect([this] {
      run();
      return false;
    }));
    return;
  }
  for (Gtk::Window* window : windows) {
    connections_.push_back(window->signal_map_event().connect([this](GdkEventAny*) {
      // Below the priority of drawing: the window is painted and revealed first.
      connections_.push_back(Glib::signal_idle().connect([this] {
        run();
        return false;
      }));
      return false;
    }));
  }
  connections_.push_back(Glib::signal_timeout().connect(
      [this] {
        run();
        return false;
      },
      deadlineMs));
}

FirstMap::~FirstMap() {
  for (auto& connection : connections_) connection.disconnect();
}

void FirstMap::run() {
  if (!action_) return;
  for (auto& connection : connections_) connection.disconnect();
  // The action may end this watch: it is moved out first.
  auto action = std::move(action_);
  action_ = nullptr;
  action();
}

}  // namespace quillora::app
