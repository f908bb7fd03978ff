/*
 * Fits stored window rectangles to the monitors given, by arithmetic on half-open intervals, one
 * axis at a time. fitWindow cuts the content first, adds the frame, and only then places the
 * resulting outer size, with fitInto or through reachablePosition. Areas without width or height
 * are passed over; when none is left, the position is returned unchanged.
 */
#include "quillora/gui/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillora::gui {
namespace {

// Length of the overlap of [a, a + aLength) and [b, b + bLength).
std::int64_t overlap(std::int64_t a, std::int64_t aLength, std::int64_t b, std::int64_t bLength) {
  return std::max<std::int64_t>(0, std::min(a + aLength, b + bLength) - std::max(a, b));
}

// Distance between [a, a + aLength) and [b, b + bLength); 0 when they overlap.
std::int64_t gap(std::int64_t a, std::int64_t aLength, std::int64_t b, std::int64_t bLength) {
  if (a + aLength <= b) return b - (a + aLength);
  if (b + bLength <= a) return a - (b + bLength);
  return 0;
}

int fitInto(int position, int length, int start, int available) {
  // Also keeps the bounds of the clamp below in order: its upper one would fall under start if
  // length exceeded available.
  if (length >= available) return start;
  return std::clamp(position, start, start + available - length);
}

bool usable(const ScreenArea& area) { return area.width > 0 && area.height > 0; }

// The area holding `point`, else the one nearest to it; none when there is no usable area.
const ScreenArea* areaOf(IntPair point, const std::vector<ScreenArea>& areas) {
  const ScreenArea* nearest = nullptr;
  std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
  for (const ScreenArea& area : areas) {
    if (!usable(area)) continue;
    const std::int64_t dx = gap(point[0], 1, area.x, area.width);
    const std::int64_t dy = gap(point[1], 1, area.y, area.height);
    // Squared distances order as real ones do, without a root; 64 bits are needed, as a gap of
    // 50000 already squares to 2.5e9, more than an int holds.
    const std::int64_t distance = dx * dx + dy * dy;
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = &area;
    }
  }
  return nearest;
}

}  // namespace

ScreenArea leaveRoomForPanels(const ScreenArea& monitor) {
  // The quarter limit leaves at least half of a small monitor: a width of 100 loses 25 on each
  // side, one of 1920 loses 32.
  const int across = std::min(kPanelRoom, monitor.width / 4);
  const int down = std::min(kPanelRoom, monitor.height / 4);
  return {monitor.x + across, monitor.y + down, monitor.width - 2 * across,
          monitor.height - 2 * down};
}

int storedPixels(double value) {
  if (std::isnan(value)) return 0;
  // Clamped while still a double, because converting a value outside int's range is undefined.
  return static_cast<int>(std::clamp(value, -double{kLargestPixels}, double{kLargestPixels}));
}

IntPair reachablePosition(IntPair position, IntPair size, const std::vector<ScreenArea>& monitors) {
  // With a length of 0 the required overlap would be 0 too, and a window far off every monitor
  // would count as reachable.
  const int width = std::max(size[0], 1);
  const int height = std::max(size[1], 1);
  const ScreenArea* nearest = nullptr;
  std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
  for (const ScreenArea& monitor : monitors) {
    if (!usable(monitor)) continue;
    const std::int64_t across = overlap(position[0], width, monitor.x, monitor.width);
    const std::int64_t down = overlap(position[1], height, monitor.y, monitor.height);
    // A window smaller than the reachable square counts when all of it is on the monitor.
    if (across >= std::min(kReachableSide, width) && down >= std::min(kReachableSide, height)) {
      return position;
    }
    const std::int64_t dx = gap(position[0], width, monitor.x, monitor.width);
    const std::int64_t dy = gap(position[1], height, monitor.y, monitor.height);
    const std::int64_t distance = dx * dx + dy * dy;
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = &monitor;
    }
  }
  if (nearest == nullptr) return position;
  // On a monitor 1920 wide starting at 0, a window 300 wide at x = 1890 shows only 30 pixels, so
  // it moves to 1920 - 300 = 1620.
  return {fitInto(position[0], width, nearest->x, nearest->width),
          fitInto(position[1], height, nearest->y, nearest->height)};
}

WindowFit fitWindow(IntPair position, IntPair size, IntPair frame,
                    const std::vector<ScreenArea>& workAreas) {
  const ScreenArea* area = areaOf(position, workAreas);
  const int frameWidth = std::max(frame[0], 0);
  const int frameHeight = std::max(frame[1], 0);
  // A frame larger than the area makes this negative; the clamp below then uses 1 as its upper
  // bound.
  const int widest = area ? std::min(area->width - frameWidth, kLargestPixels) : kLargestPixels;
  const int tallest = area ? std::min(area->height - frameHeight, kLargestPixels) : kLargestPixels;
  const IntPair fitted = {std::clamp(size[0], 1, std::max(widest, 1)),
                          std::clamp(size[1], 1, std::max(tallest, 1))};
  const IntPair outer = {fitted[0] + frameWidth, fitted[1] + frameHeight};
  if (area == nullptr) return {position, fitted};
  // A window as large as its work area can only be reached where it covers all of it.
  if (outer[0] >= area->width || outer[1] >= area->height) {
    // A content 1200 high under a 40 pixel frame in an area 1080 high is cut to 1040; the outer
    // height is then 1080, and y becomes the area's top.
    return {{fitInto(position[0], outer[0], area->x, area->width),
             fitInto(position[1], outer[1], area->y, area->height)},
            fitted};
  }
  return {reachablePosition(position, outer, workAreas), fitted};
}

}  // namespace quillora::gui
