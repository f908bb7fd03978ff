#include "quillora/gui/icon_rendering.h"

#include <glib.h>

#include <memory>

#include "quillora/gui/pixbuf_utils.h"

namespace quillora::gui {

Glib::RefPtr<Gdk::Pixbuf> renderIcon(const std::string& bytes, int size, int scale) {
  // At scale 1 a vector icon is drawn at its natural size and then scaled, as it always was. On
  // a scaled screen it is drawn at the pixels it is shown at, as sharp as that screen shows it.
  const int pixels = size * scale;
  const auto drawnSize = [scale, pixels](int width, int height) {
    return scale == 1 ? std::make_pair(width, height) : std::make_pair(pixels, pixels);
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
