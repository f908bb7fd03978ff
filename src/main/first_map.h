#pragma once

#include <functional>
#include <vector>

#include <gtkmm/window.h>
#include <sigc++/connection.h>

namespace quillora::app {

// Runs an action once, as soon as the first of some windows is on screen: what the user does
// not need to see the first note (the tray icon) then waits for it rather than delaying it.
// Without a window to wait for, or should none map within a few seconds, the action runs at
// the next idle moment or at that deadline.
class FirstMap {
 public:
  static constexpr unsigned kDeadlineMs = 3000;
  FirstMap(const std::vector<Gtk::Window*>& windows, std::function<void()> action,
           unsigned deadlineMs = kDeadlineMs);
  ~FirstMap();
  FirstMap(const FirstMap&) = delete;
  FirstMap& operator=(const FirstMap&) = delete;

 private:
  void run();

  std::function<void()> action_;
  std::vector<sigc::connection> connections_;
};

}  // namespace quillora::app
