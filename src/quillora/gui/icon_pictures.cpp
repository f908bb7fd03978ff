#include "quillora/gui/icon_pictures.h"

#include "quillora/gui/icon_rendering.h"
#include "quillora/gui/pixbuf_utils.h"
#include "quillora/gui/resource_lookup.h"

namespace quillora::gui {

Glib::RefPtr<Gdk::Pixbuf> IconPictures::scaled(const std::string& bytes, int size, int scale) {
  const auto key = std::make_tuple(bytes, size, scale);
  if (auto found = pictures_.find(key); found != pictures_.end()) return found->second;
  Glib::RefPtr<Gdk::Pixbuf> picture;
  if (const ResourceGetter* getter = resourceGetter()) {
    if (auto rendered = getter->GetRenderedIcon(renderedIconName(bytes, size, scale))) {
      picture = pixbufFromBytes(rendered.value(), "png");
    }
  }
  if (!picture) picture = renderIcon(bytes, size, scale);
  if (pictures_.size() >= kMostPictures) pictures_.clear();
  // A failure is kept too: bytes that are no picture are not decoded again for every window.
  pictures_.emplace(key, picture);
  return picture;
}

}  // namespace quillora::gui
