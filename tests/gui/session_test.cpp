// Telling a Wayland session from an X11 one, with a real X display present.
#include <gtest/gtest.h>

#include <cstdlib>

#include "quillora/gui/session.h"

namespace quillora::gui {
namespace {

// Checks IsWayland() against a table of environment values, each run setting or unsetting both
// variables beforehand and unsetting them afterwards so that no row affects the next.
struct Case {
  const char* sessionType;     // null: unset
  const char* waylandDisplay;  // null: unset
  bool wayland;
};

class IsWaylandTable : public ::testing::TestWithParam<Case> {};

void setOrUnset(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

TEST_P(IsWaylandTable, DecidesByEnvironmentThenDisplay) {
  setOrUnset("XDG_SESSION_TYPE", GetParam().sessionType);
  setOrUnset("WAYLAND_DISPLAY", GetParam().waylandDisplay);
  EXPECT_EQ(IsWayland(), GetParam().wayland);
  unsetenv("XDG_SESSION_TYPE");
  unsetenv("WAYLAND_DISPLAY");
}

// A nonempty WAYLAND_DISPLAY decides for Wayland even when the type says x11, while an empty one
// counts as unset. The session type is compared with case, so "Wayland" does not match.
INSTANTIATE_TEST_SUITE_P(Table, IsWaylandTable,
                         ::testing::Values(Case{nullptr, nullptr, false},
                                           Case{"wayland", nullptr, true},
                                           Case{"Wayland", nullptr, false},
                                           Case{"x11", "wayland-0", true}, Case{"x11", "", false},
                                           Case{"tty", nullptr, false}));

}  // namespace
}  // namespace quillora::gui
