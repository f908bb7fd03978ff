/*
 * Brings pixbufs, cairo surfaces and drawn widgets into one form, rows of premultiplied ARGB words
 * without padding, and measures how far two of them differ. Widgets are drawn into an image
 * surface in memory and read back from there. Both comparisons rest on one per-offset measure: one
 * puts pictures of equal size on top of each other, the other slides the smaller over the larger
 * and keeps the best fit.
 */
#include "support/device_pixels.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <gdkmm/pixbufloader.h>

namespace quillora::testing {
namespace {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using OwnedSurface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Copies four bytes per pixel, so the surface must have a 32-bit format.
DevicePixels pixelsOfSurface(cairo_surface_t* surface) {
  // Drawing still pending must reach the memory before it is read directly.
  cairo_surface_flush(surface);
  DevicePixels pixels;
  pixels.width = cairo_image_surface_get_width(surface);
  pixels.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
  for (int y = 0; y < pixels.height; ++y) {
    // Copied row by row because cairo's stride may be longer than the pixels of a row, while
    // `argb` has no gaps.
    std::memcpy(&pixels.argb[static_cast<std::size_t>(y) * pixels.width],
                data + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<std::size_t>(pixels.width) * sizeof(std::uint32_t));
  }
  return pixels;
}

// `picture` laid at (`left`, `top`) must fit inside `drawn`, as nothing here checks the bounds. A
// 2x1 picture with a single channel off by 80 gives 80 / (4 * 2 * 1) = 10.
double differenceAt(const DevicePixels& drawn, const DevicePixels& picture, int left, int top) {
  long total = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t a =
          drawn.argb[static_cast<std::size_t>(y + top) * drawn.width + x + left];
      const std::uint32_t b = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
      for (int shift = 0; shift < 32; shift += 8) {
        total +=
            std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
      }
    }
  }
  return static_cast<double>(total) / (4.0 * picture.width * picture.height);
}

}  // namespace

DevicePixels pixelsOf(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  // Premultiplied here, not by GDK: its conversion wants a display, and a unit test has none.
  DevicePixels pixels;
  pixels.width = picture->get_width();
  pixels.height = picture->get_height();
  const int channels = picture->get_n_channels();
  for (int y = 0; y < pixels.height; ++y) {
    const guint8* row =
        picture->get_pixels() + static_cast<std::ptrdiff_t>(y) * picture->get_rowstride();
    for (int x = 0; x < pixels.width; ++x) {
      const guint8* pixel = row + x * channels;
      const std::uint32_t alpha = channels == 4 ? pixel[3] : 0xff;
      // Adding 127 rounds to the nearest value: 3 at alpha 128 gives (384 + 127) / 255 = 2, where
      // plain division would give 1. At alpha 255 the value is unchanged.
      const auto premultiplied = [alpha](std::uint32_t value) {
        return (value * alpha + 127) / 255;
      };
      pixels.argb.push_back(alpha << 24 | premultiplied(pixel[0]) << 16 |
                            premultiplied(pixel[1]) << 8 | premultiplied(pixel[2]));
    }
  }
  return pixels;
}

DevicePixels pixelsOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  return pixelsOfSurface(surface->cobj());
}

Cairo::RefPtr<Cairo::ImageSurface> shownSurface(const Gtk::Image& image) {
  cairo_surface_t* shown = nullptr;
  g_object_get(const_cast<GtkImage*>(image.gobj()), "surface", &shown, nullptr);
  // g_object_get hands over a reference of its own, which `owned` drops on the early return.
  OwnedSurface owned(shown);
  if (!owned || cairo_surface_get_type(owned.get()) != CAIRO_SURFACE_TYPE_IMAGE) return {};
  // `true` tells cairomm that it receives an existing reference, so the released one passes to it
  // without being counted twice.
  return Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(owned.release(), true));
}

double deviceScale(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  double x = 0;
  double y = 0;
  cairo_surface_get_device_scale(surface->cobj(), &x, &y);
  return x;
}

// The size comes from the widget's allocation, so it must have been laid out first. A 100x40
// widget at scale 2 gives 200x80 pixels.
DevicePixels drawnPixels(Gtk::Widget& widget, int scale) {
  const OwnedSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                        widget.get_allocated_width() * scale,
                                                        widget.get_allocated_height() * scale));
  // With the device scale set, the widget goes on drawing in its own units while cairo fills the
  // larger surface.
  cairo_surface_set_device_scale(surface.get(), scale, scale);
  {
    const std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
    gtk_widget_draw(widget.gobj(), context.get());
  }
  return pixelsOfSurface(surface.get());
}

Glib::RefPtr<Gdk::Pixbuf> drawnAt(const std::string& bytes, int width, int height) {
  auto loader = Gdk::PixbufLoader::create();
  // The size must be set before any bytes are written, since the decoder asks for it as it reads
  // the picture's header.
  loader->set_size(width, height);
  loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
  // Closing finishes the decoding, so the pixbuf is fetched only afterwards. gdkmm throws when the
  // bytes cannot be decoded.
  loader->close();
  return loader->get_pixbuf();
}

double meanDifference(const DevicePixels& first, const DevicePixels& second) {
  if (first.width != second.width || first.height != second.height) {
    // Infinity exceeds any finite limit a caller compares with, so pictures of different sizes
    // never pass as similar.
    return std::numeric_limits<double>::infinity();
  }
  return differenceAt(first, second, 0, 0);
}

// Tries every offset at which the picture fits whole: 8 pixels within 10 gives left 0, 1 and 2. A
// picture larger than `drawn` fits nowhere and the result stays infinite. The cost grows with
// offsets times picture pixels.
double leastDifferenceWithin(const DevicePixels& drawn, const DevicePixels& picture) {
  double least = std::numeric_limits<double>::infinity();
  for (int top = 0; top + picture.height <= drawn.height; ++top) {
    for (int left = 0; left + picture.width <= drawn.width; ++left) {
      least = std::min(least, differenceAt(drawn, picture, left, top));
    }
  }
  return least;
}

}  // namespace quillora::testing
