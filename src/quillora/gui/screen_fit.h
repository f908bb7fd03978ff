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

// A monitor's area less kPanelRoom on every side, for panels the window system does not report.
inline constexpr int kPanelRoom = 32;
ScreenArea leaveRoomForPanels(const ScreenArea& monitor);

// The largest coordinate or length a stored geometry keeps, the X11 limit for a window.
inline constexpr int kLargestPixels = 32767;

// A number from the data file as whole pixels: truncated toward zero, NaN as 0, and kept within
// ±kLargestPixels (a file may hold 1e20, which no int holds).
int storedPixels(double value);

// How much of a window must lie on one monitor for the user to reach it.
inline constexpr int kReachableSide = 40;

// Where a window of `size` stored at `position` is shown. A position that leaves at least
// kReachableSide × kReachableSide pixels of it on some monitor is kept as it is; any other (a
// monitor that is gone, a resolution changed) becomes the nearest position fully on the nearest
// monitor (its top-left corner when the window is larger). No monitors: kept.
IntPair reachablePosition(IntPair position, IntPair size, const std::vector<ScreenArea>& monitors);

// Where and how large a window is shown.
struct WindowFit {
  IntPair position;
  IntPair size;
  bool operator==(const WindowFit&) const = default;
};

// A window wanted at `position` with a content of `size` (at least 1 × 1), to which the window
// system adds `frame` (a header bar): its content is cut to what the work area of its monitor
// (the one holding `position`, else the nearest) holds together with the frame, and a window
// that then fills the work area in width or height is placed wholly on it, so that none of its
// controls is out of reach; any other keeps a reachable position. Without monitors the size is only
// kept within kLargestPixels.
WindowFit fitWindow(IntPair position, IntPair size, IntPair frame,
                    const std::vector<ScreenArea>& workAreas);

}  // namespace quillora::gui
