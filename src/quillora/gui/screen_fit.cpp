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
  if (length >= available) return start;
  return std::clamp(position, start, start + available - length);
}

}  // namespace

int storedPixels(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, -double{kLargestPixels}, double{kLargestPixels}));
}

IntPair sizeWithinScreen(IntPair size, const std::vector<ScreenArea>& monitors) {
  std::int64_t left = std::numeric_limits<std::int64_t>::max();
  std::int64_t top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min();
  std::int64_t bottom = right;
  for (const ScreenArea& monitor : monitors) {
    if (monitor.width <= 0 || monitor.height <= 0) continue;
    left = std::min<std::int64_t>(left, monitor.x);
    top = std::min<std::int64_t>(top, monitor.y);
    right = std::max<std::int64_t>(right, std::int64_t{monitor.x} + monitor.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{monitor.y} + monitor.height);
  }
  const bool spanned = right > left;
  const auto limit = [](std::int64_t extent) {
    return static_cast<int>(std::min<std::int64_t>(extent, kLargestPixels));
  };
  const int widest = spanned ? limit(right - left) : kLargestPixels;
  const int tallest = spanned ? limit(bottom - top) : kLargestPixels;
  return {std::clamp(size[0], 1, widest), std::clamp(size[1], 1, tallest)};
}

IntPair reachablePosition(IntPair position, IntPair size, const std::vector<ScreenArea>& monitors) {
  const int width = std::max(size[0], 1);
  const int height = std::max(size[1], 1);
  const ScreenArea* nearest = nullptr;
  std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
  for (const ScreenArea& monitor : monitors) {
    if (monitor.width <= 0 || monitor.height <= 0) continue;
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
  return {fitInto(position[0], width, nearest->x, nearest->width),
          fitInto(position[1], height, nearest->y, nearest->height)};
}

}  // namespace quillora::gui
