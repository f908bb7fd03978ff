#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace quillora::bench {

// Which mapped top-level windows are a program's note windows. The title alone serves programs
// whose note titles are known up front; a program that titles a note by its text also names its
// X class, so that its other windows (help, preferences) never count even if their title matched.
// The window's pid is no rule: only one program runs at a time, and its help window shares it.
struct WindowRule {
  std::string titlePrefix;
  std::string windowClass;  // WM_CLASS class part; empty: any
};

// An X client that watches top-level windows being mapped on its display. Without a window
// manager a program's top-level windows are children of the root, so SubstructureNotify on the
// root reports each map as it happens: no polling of window lists.
class MapListener {
 public:
  using Clock = std::chrono::steady_clock;

  // Throws when the display is absent.
  MapListener();
  ~MapListener();
  MapListener(const MapListener&) = delete;
  MapListener& operator=(const MapListener&) = delete;

  // Forgets what was seen so far, after reading what the server already sent, and counts from
  // now on the windows the rule accepts.
  void reset(WindowRule rule);

  // Handles events until that many distinct matching windows were mapped, or the deadline.
  bool waitForMapped(std::size_t count, Clock::time_point deadline);

  std::optional<Clock::time_point> firstMapped() const { return first_; }
  std::optional<Clock::time_point> lastMapped() const { return last_; }
  std::size_t mapped() const { return windows_.size(); }

  // Puts the pointer where no note is, so that no window gets focus (and a blinking cursor).
  void parkPointer();

 private:
  void handlePending();
  bool matches(Window window);

  WindowRule rule_;
  Display* display_ = nullptr;
  std::set<Window> windows_;
  std::optional<Clock::time_point> first_;
  std::optional<Clock::time_point> last_;
};

}  // namespace quillora::bench
