#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>

namespace quillora::testing {

// Pixels as the screen gets them, premultiplied ARGB as cairo keeps them, so that what GTK draws
// compares with a picture decoded here.
struct DevicePixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // row after row
};

DevicePixels pixelsOf(const Glib::RefPtr<Gdk::Pixbuf>& picture);
DevicePixels pixelsOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface);

// The surface an image shows; empty when it shows none, or no image surface.
Cairo::RefPtr<Cairo::ImageSurface> shownSurface(const Gtk::Image& image);

// The device scale of a surface (its x scale; the two are set alike here).
double deviceScale(const Cairo::RefPtr<Cairo::ImageSurface>& surface);

// What `widget` draws, as on a screen of `scale`: its allocation times scale pixels square.
DevicePixels drawnPixels(Gtk::Widget& widget, int scale);

// The picture file `bytes` drawn at width x height by its own decoder: an SVG drawn at that
// size, as no scaling afterwards comes near.
Glib::RefPtr<Gdk::Pixbuf> drawnAt(const std::string& bytes, int width, int height);

// Mean difference of two pictures of one size over every channel of every pixel, 0 to 255.
double meanDifference(const DevicePixels& first, const DevicePixels& second);

// The least mean difference between `picture` and a part of `drawn` of its size: where an
// image draws its picture in its place is GTK's concern.
double leastDifferenceWithin(const DevicePixels& drawn, const DevicePixels& picture);

}  // namespace quillora::testing
