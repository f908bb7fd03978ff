#include "quillora/gui/scaled_picture.h"

#include <gdk/gdk.h>

namespace quillora::gui {

Cairo::RefPtr<Cairo::Surface> scaledSurface(const Glib::RefPtr<Gdk::Pixbuf>& picture, int scale) {
  if (!picture) return {};
  // Made for no window in particular: the image may have none yet, and one picture serves the
  // icons of every note.
  return Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(
      gdk_cairo_surface_create_from_pixbuf(picture->gobj(), scale, nullptr), true));
}

}  // namespace quillora::gui
