#include "quillora/gui/icon_pictures.h"

#include "quillora/gui/icon_rendering.h"
#include "quillora/gui/pixbuf_utils.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/gui/scaled_picture.h"

namespace quillora::gui {

Cairo::RefPtr<Cairo::Surface> IconPictures::scaled(const std::string& bytes, int size, int scale) {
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
  return pictures_.emplace(key, scaledSurface(picture, scale)).first->second;
}

}  // namespace quillora::gui
