// Notes on a Weston whose output has a scale of 2: a note's icons are drawn for it, both
// pictures of the lock button too. (A change of scale while running is tested on X11, where the
// screen's scale can be changed at will; a Wayland client cannot move its own window.)
#include <gdk/gdk.h>

#include <chrono>

#include "quillora/gui/session.h"
#include "support/device_pixels.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shown_icons.h"

namespace quillora::testing {
namespace {

class ScaledOutput : public NoteWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gui::IsWayland()) << "run these through with-wayland.sh --output-scales 2";
    GdkDisplay* display = gdk_display_get_default();
    ASSERT_EQ(gdk_display_get_n_monitors(display), 1);
    ASSERT_EQ(gdk_monitor_get_scale_factor(gdk_display_get_monitor(display, 0)), 2);
    NoteWindowTest::SetUp();
  }

  // The window is on an output of that scale and has drawn its icons for it.
  static bool shownFor(gui::StickyNote& window, int scale) {
    if (window.WinMain->get_scale_factor() != scale) return false;
    for (const auto& [image, name] : buttonIcons(window)) {
      const auto surface = shownSurface(*image);
      if (!surface || deviceScale(surface) != scale) return false;
    }
    return true;
  }
};

TEST_F(ScaledOutput, ANoteDrawsItsIconsForTheOutputsScale) {
  load(R"({"notes":[{"uuid":"n1"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_TRUE(pumpUntil([&] { return shownFor(window, 2); }, std::chrono::seconds(20)));
  for (bool clicked : {false, true}) {
    SCOPED_TRACE(clicked ? "lock clicked" : "as loaded");
    if (clicked) window.BLock->clicked();
    expectButtonIconsFor(window, 2);
  }
}

}  // namespace
}  // namespace quillora::testing
