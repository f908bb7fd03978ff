#include "quillora/gui/pixbuf_utils.h"

#include <gdkmm/pixbufloader.h>

namespace quillora::gui {

Glib::RefPtr<Gdk::Pixbuf> pixbufFromBytes(const std::string& bytes) {
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

Glib::RefPtr<Gdk::Pixbuf> scalePixbufToSize(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int width,
                                            int height) {
  if (!pixbuf) return {};
  if (pixbuf->get_width() == width && pixbuf->get_height() == height) return pixbuf;
  return pixbuf->scale_simple(width, height, Gdk::INTERP_BILINEAR);
}

}  // namespace quillora::gui
