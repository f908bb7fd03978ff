#pragma once

#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>

namespace quillora::gui {

// `picture`, drawn for a screen of `scale` device pixels per pixel, as a surface of that device
// scale: an image shows it at 1/scale of its pixel size, each of its pixels one of the screen's,
// where a picture of the image's own size would be enlarged and blurred. Empty without a picture.
Cairo::RefPtr<Cairo::Surface> scaledSurface(const Glib::RefPtr<Gdk::Pixbuf>& picture, int scale);

}  // namespace quillora::gui
