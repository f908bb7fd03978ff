// Notes on a Weston of two outputs, of scale 1 and 2. On the first a note's icons are those of a
// plain screen; moved to the second they are drawn for its scale, both pictures of the lock
// button too. A Wayland client places no window itself: full screen puts it on one output.
#include <gdk/gdk.h>

#include <chrono>

#include "quillora/gui/session.h"
#include "support/device_pixels.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shown_icons.h"

namespace quillora::testing {
namespace {

class TwoScaleOutputs : public NoteWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gui::IsWayland()) << "run these through with-wayland.sh --output-scales \"1 2\"";
    GdkDisplay* display = gdk_display_get_default();
    ASSERT_EQ(gdk_display_get_n_monitors(display), 2);
    ASSERT_EQ(gdk_monitor_get_scale_factor(gdk_display_get_monitor(display, 0)), 1);
    ASSERT_EQ(gdk_monitor_get_scale_factor(gdk_display_get_monitor(display, 1)), 2);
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

TEST_F(TwoScaleOutputs, ANoteMovedToAnOutputOfAnotherScaleDrawsItsIconsForIt) {
  load(R"({"notes":[{"uuid":"n1"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  constexpr std::chrono::seconds kMoveDeadline{20};
  // Where Weston opens a window may reach onto the second output: full screen on the first, it
  // lies on that one alone.
  window.WinMain->fullscreen_on_monitor(window.WinMain->get_screen(), 0);
  ASSERT_TRUE(pumpUntil([&] { return shownFor(window, 1); }, kMoveDeadline));
  expectButtonIconsShownFor(window, 1);
  expectDrawnFor(*window.ImgResizeR, iconBytes(window, "resizer"), 20, 1);

  // Weston moves a full-screen window to another output only from a window that is not.
  window.WinMain->unfullscreen();
  ASSERT_TRUE(pumpUntil(
      [&] {
        GdkWindow* shown = window.WinMain->get_window()->gobj();
        return (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN) == 0;
      },
      kMoveDeadline));
  window.WinMain->fullscreen_on_monitor(window.WinMain->get_screen(), 1);
  ASSERT_TRUE(pumpUntil([&] { return shownFor(window, 2); }, kMoveDeadline));
  // A full-screen window hides its header bar, and the buttons in it: only the resizer is drawn.
  for (bool clicked : {false, true}) {
    SCOPED_TRACE(clicked ? "lock clicked" : "as loaded");
    if (clicked) window.BLock->clicked();
    expectButtonIconsShownFor(window, 2);
    expectDrawnFor(*window.ImgResizeR, iconBytes(window, "resizer"), 20, 2);
  }
}

}  // namespace
}  // namespace quillora::testing
