#include "quillora/gui/icon_rendering.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "quillora/gui/pixbuf_utils.h"

namespace quillora::gui {

namespace {

// Above this a drawing's natural size is not drawn: a user's icon of 20000 pixels would take
// seconds and gigabytes to draw for a 20-pixel button.
constexpr int kLargestNaturalSize = 1024;
// A drawing of odd proportions is drawn at most this many times wider than it is shown.
constexpr int kLargestStretch = 16;

// The size to draw a vector drawing of natural size width x height at, for a square of
// `pixels`: evenly scaled, so that the square is filled as the natural drawing stretched fills
// it, and never far larger than the square.
std::pair<int, int> filledSize(int width, int height, int pixels) {
  if (width <= 0 || height <= 0) return {pixels, pixels};
  const double factor =
      std::min(static_cast<double>(pixels) / std::min(width, height),
               static_cast<double>(pixels) * kLargestStretch / std::max(width, height));
  return {std::max(1, static_cast<int>(std::lround(width * factor))),
          std::max(1, static_cast<int>(std::lround(height * factor)))};
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> renderIcon(const std::string& bytes, int size, int scale) {
  // At scale 1 a vector icon is drawn at its natural size and then scaled, as it always was. On
  // a scaled screen it is drawn at the pixels it is shown at, as sharp as that screen shows it.
  const int pixels = size * scale;
  const auto drawnSize = [scale, pixels](int width, int height) {
    if (scale == 1 && width <= kLargestNaturalSize && height <= kLargestNaturalSize) {
      return std::make_pair(width, height);
    }
    return filledSize(width, height, pixels);
  };
  Glib::RefPtr<Gdk::Pixbuf> picture = pixbufFromBytesDrawnAt(bytes, drawnSize);
  if (!picture) return picture;
  auto resized = scalePixbufToSize(picture, pixels, pixels);
  return resized ? resized : picture;
}

std::string renderedIconName(const std::string& bytes, int size, int scale) {
  std::unique_ptr<gchar, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                  bytes.size()),
      &g_free);
  const std::string scaled = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
  return std::string(digest.get()) + "-" + std::to_string(size) + scaled + ".png";
}

}  // namespace quillora::gui
