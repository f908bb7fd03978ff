/*
 * Renders icon file bytes at a square size and derives the name of such a rendering from its
 * content, so changed bytes or another size lead to another name.
 */
#include "quillora/gui/icon_rendering.h"

#include <glib.h>

#include <memory>

#include "quillora/gui/pixbuf_utils.h"

namespace quillora::gui {

Glib::RefPtr<Gdk::Pixbuf> renderIcon(const std::string& bytes, int size) {
  Glib::RefPtr<Gdk::Pixbuf> picture = pixbufFromBytes(bytes);
  if (!picture) return picture;
  auto resized = scalePixbufToSize(picture, size, size);
  return resized ? resized : picture;
}

std::string renderedIconName(const std::string& bytes, int size) {
  std::unique_ptr<gchar, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                  bytes.size()),
      &g_free);
  // Size 24 gives the 64 hex digits of the SHA-256 followed by "-24.png".
  return std::string(digest.get()) + "-" + std::to_string(size) + ".png";
}

}  // namespace quillora::gui
