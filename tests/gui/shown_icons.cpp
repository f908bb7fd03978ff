#include "tests/gui/shown_icons.h"

#include <gtest/gtest.h>

#include "quillora/gui/pixbuf_utils.h"
#include "quillora/gui/resource_lookup.h"
#include "support/device_pixels.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

// Of 255, over every channel of every pixel: on a scaled screen room for a toolkit updated since
// the build; on a plain one none, its pictures are those of old to the last bit.
double tolerance(int scale) { return scale == 1 ? 0 : 1.0; }

Glib::RefPtr<Gdk::Pixbuf> plainPicture(const std::string& bytes, int size) {
  return gui::pixbufFromBytes(bytes)->scale_simple(size, size, Gdk::INTERP_BILINEAR);
}

// What the icon is to look like: on a plain screen its drawing at its own size, scaled, as ever;
// on a scaled screen drawn at all its pixels.
DevicePixels expectedPixels(const std::string& bytes, int size, int scale) {
  if (scale == 1) return pixelsOf(plainPicture(bytes, size));
  return pixelsOf(drawnAt(bytes, size * scale, size * scale));
}

}  // namespace

std::vector<std::pair<Gtk::Image*, std::string>> buttonIcons(gui::StickyNote& window) {
  return {{window.ImgAdd, "add"},       {window.ImgClose, "close"},     {window.ImgLock, "lock"},
          {window.ImgUnlock, "unlock"}, {window.ImgResizeR, "resizer"}, {window.ImgMenu, "menu"}};
}

std::string iconBytes(const gui::StickyNote& window, const std::string& name) {
  auto bytes = gui::getEmbeddedIcon(name + ".svg", window.NoteSet);
  EXPECT_TRUE(bytes.ok()) << name;
  return bytes.ok() ? bytes.value() : "";
}

void expectShownFor(const Gtk::Image& image, const std::string& bytes, int size, int scale) {
  const auto surface = shownSurface(image);
  ASSERT_TRUE(surface) << "no surface shown";
  EXPECT_EQ(deviceScale(surface), scale);
  const int pixels = size * scale;
  ASSERT_EQ(surface->get_width(), pixels);
  ASSERT_EQ(surface->get_height(), pixels);
  EXPECT_LE(meanDifference(pixelsOf(surface), expectedPixels(bytes, size, scale)),
            tolerance(scale));
}

void expectDrawnFor(Gtk::Image& image, const std::string& bytes, int size, int scale) {
  ASSERT_TRUE(pumpUntil([&] { return image.get_mapped() && image.get_allocated_width() >= size; }))
      << "not on screen";
  ASSERT_TRUE(waitForFrame(image));
  const auto drawn = drawnPixels(image, scale);
  const double toExpected = leastDifferenceWithin(drawn, expectedPixels(bytes, size, scale));
  EXPECT_LE(toExpected, tolerance(scale));
  if (scale == 1) return;
  const int pixels = size * scale;
  const double toEnlarged = leastDifferenceWithin(
      drawn,
      pixelsOf(plainPicture(bytes, size)->scale_simple(pixels, pixels, Gdk::INTERP_BILINEAR)));
  EXPECT_LT(toExpected, toEnlarged / 4) << toEnlarged << " from the plain picture enlarged";
}

void expectButtonIconsShownFor(gui::StickyNote& window, int scale) {
  ASSERT_EQ(window.WinMain->get_scale_factor(), scale);
  for (const auto& [image, name] : buttonIcons(window)) {
    SCOPED_TRACE(name);
    expectShownFor(*image, iconBytes(window, name), 20, scale);
  }
}

void expectButtonIconsFor(gui::StickyNote& window, int scale) {
  ASSERT_EQ(window.WinMain->get_scale_factor(), scale);
  // The drawing first: a program that shows no surface at all still draws something.
  for (const auto& [image, name] : buttonIcons(window)) {
    SCOPED_TRACE(name);
    if (image->is_ancestor(*window.WinMain))
      expectDrawnFor(*image, iconBytes(window, name), 20, scale);
  }
  expectButtonIconsShownFor(window, scale);
}

}  // namespace quillora::testing
