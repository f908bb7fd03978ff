#pragma once

#include <array>
#include <vector>

namespace quillora::gui {

using IntPair = std::array<int, 2>;

// A monitor's area on the screen, in pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest coordinate or length a stored geometry keeps, the X11 limit for a window.
inline constexpr int kLargestPixels = 32767;

// A number from the data file as whole pixels: truncated toward zero, NaN as 0, and kept within
// ±kLargestPixels (a file may hold 1e20, which no int holds).
int storedPixels(double value);

// A stored size that a screen can hold: at least 1 × 1 and no larger than the area the monitors
// span together (kLargestPixels without monitors).
IntPair sizeWithinScreen(IntPair size, const std::vector<ScreenArea>& monitors);

// How much of a window must lie on one monitor for the user to reach it.
inline constexpr int kReachableSide = 40;

// Where a window of `size` stored at `position` is shown. A position that leaves at least
// kReachableSide × kReachableSide pixels of it on some monitor is kept as it is; any other (a
// monitor that is gone, a resolution changed) becomes the nearest position fully on the nearest
// monitor (its top-left corner when the window is larger). No monitors: kept.
IntPair reachablePosition(IntPair position, IntPair size, const std::vector<ScreenArea>& monitors);

}  // namespace quillora::gui
