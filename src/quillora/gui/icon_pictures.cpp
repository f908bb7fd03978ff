#include "quillora/gui/icon_pictures.h"

#include <glib.h>

#include <memory>

#include "quillora/gui/pixbuf_utils.h"
#include "quillora/gui/resource_lookup.h"

namespace quillora::gui {

Glib::RefPtr<Gdk::Pixbuf> IconPictures::render(const std::string& bytes, int size) {
  Glib::RefPtr<Gdk::Pixbuf> picture = pixbufFromBytes(bytes);
  if (!picture) return picture;
  auto resized = scalePixbufToSize(picture, size, size);
  return resized ? resized : picture;
}

std::string IconPictures::renderedName(const std::string& bytes, int size) {
  std::unique_ptr<gchar, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                  bytes.size()),
      &g_free);
  return std::string(digest.get()) + "-" + std::to_string(size) + ".png";
}

Glib::RefPtr<Gdk::Pixbuf> IconPictures::scaled(const std::string& bytes, int size) {
  const auto key = std::make_pair(bytes, size);
  if (auto found = pictures_.find(key); found != pictures_.end()) return found->second;
  Glib::RefPtr<Gdk::Pixbuf> picture;
  if (const ResourceGetter* getter = resourceGetter()) {
    if (auto rendered = getter->GetRenderedIcon(renderedName(bytes, size))) {
      picture = pixbufFromBytes(rendered.value(), "png");
    }
  }
  if (!picture) picture = render(bytes, size);
  if (pictures_.size() >= kMostPictures) pictures_.clear();
  // A failure is kept too: bytes that are no picture are not decoded again for every window.
  pictures_.emplace(key, picture);
  return picture;
}

}  // namespace quillora::gui
