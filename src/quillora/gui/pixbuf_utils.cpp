#include "quillora/gui/pixbuf_utils.h"

#include <gdkmm/pixbufloader.h>
#include <glib.h>
#include <glibmm/base64.h>

#include "quillora/gui/picture_encoding.h"

namespace quillora::gui {
namespace {

Glib::RefPtr<Gdk::Pixbuf> decode(const std::string& bytes, const char* format,
                                 const DrawnSize& drawnSize) {
  try {
    auto loader =
        format != nullptr ? Gdk::PixbufLoader::create(format) : Gdk::PixbufLoader::create();
    if (drawnSize) {
      Gdk::PixbufLoader* const raw = loader.get();
      loader->signal_size_prepared().connect([raw, &drawnSize](int width, int height) {
        if (!raw->get_format().is_scalable()) return;
        const auto [drawnWidth, drawnHeight] = drawnSize(width, height);
        if (drawnWidth != width || drawnHeight != height) raw->set_size(drawnWidth, drawnHeight);
      });
    }
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> pixbufFromBytes(const std::string& bytes, const char* format) {
  return decode(bytes, format, {});
}

Glib::RefPtr<Gdk::Pixbuf> pixbufFromBytesDrawnAt(const std::string& bytes,
                                                 const DrawnSize& drawnSize) {
  return decode(bytes, nullptr, drawnSize);
}

bool isStrictBase64(const std::string& text) {
  if (text.size() % 4 != 0) return false;
  const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
  if (text.empty() || padding > 2) return false;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

Glib::RefPtr<Gdk::Pixbuf> decodeStoredPicture(const std::string& stored) {
  // GLib's decoder skips what is not base64: damaged text must not pass for a picture.
  if (!isStrictBase64(stored)) return {};
  const std::string bytes = Glib::Base64::decode(stored);
  const std::string format = pictureFormat(bytes);
  // libjpeg can loop for ever over an arithmetic-coded frame of a few hundred bytes; a paste
  // stores a baseline one.
  if (format == "jpeg" && !isHuffmanCodedJpeg(bytes)) return {};
  try {
    // Only the loaders of the formats a paste stores: the others have no business with these
    // bytes, and some answer a damaged file with criticals (a GIF of width 0).
    auto loader = Gdk::PixbufLoader::create(format);
    // A few hundred bytes can announce gigabytes of pixels: what a paste refuses is refused
    // before the loader allocates it (three channels, the fewest a picture has here).
    bool tooLarge = false;
    Gdk::PixbufLoader* const raw = loader.get();
    loader->signal_size_prepared().connect([&tooLarge, raw](int width, int height) {
      if (fitsRawSize(width, height, 3)) return;
      tooLarge = true;
      raw->set_size(0, 0);  // the loaders stop at a size of nothing
    });
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    if (tooLarge) return {};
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
