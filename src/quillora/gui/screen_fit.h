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

// How much of a window must lie on one monitor for the user to reach it.
inline constexpr int kReachableSide = 40;

// Where a window of `size` stored at `position` is shown. A position that leaves at least
// kReachableSide × kReachableSide pixels of it on some monitor is kept as it is; any other (a
// monitor that is gone, a resolution changed) becomes the nearest position fully on the nearest
// monitor (its top-left corner when the window is larger). No monitors: kept.
IntPair reachablePosition(IntPair position, IntPair size, const std::vector<ScreenArea>& monitors);

}  // namespace quillora::gui
