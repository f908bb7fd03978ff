// Button icons: the renderings built into the program are the very pictures the icons give when
// rendered at run time, and each icon is rendered once.
#include <gtest/gtest.h>

#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "quillora/gui/icon_pictures.h"
#include "quillora/gui/icon_rendering.h"
#include "quillora/gui/pixbuf_utils.h"
#include "resources/embedded_resources.h"

namespace quillora::gui {
namespace {

// Copies row by row, since each row of a pixbuf may be padded up to its rowstride and the padding
// holds no picture. Only width times channels bytes are taken: a 20-pixel row with alpha gives 80
// bytes, the whole icon 1600.
std::string pixelsOf(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  std::string pixels;
  for (int y = 0; y < picture->get_height(); ++y) {
    const auto* row =
        picture->get_pixels() + static_cast<std::ptrdiff_t>(y) * picture->get_rowstride();
    pixels.append(reinterpret_cast<const char*>(row),
                  static_cast<std::size_t>(picture->get_width() * picture->get_n_channels()));
  }
  return pixels;
}

class IconPicturesTest : public ::testing::Test {
 protected:
  // GLib's type system has to be up before gdkmm registers its wrappers, and both must be done
  // before a Gdk::Pixbuf is handled through a RefPtr.
  static void SetUpTestSuite() {
    Glib::init();
    Gdk::wrap_init();
  }
  void SetUp() override { SetResourceGetter(resources::embeddedResourceGetter()); }
  // The getter is set for the whole program, so it is taken away again lest it reach tests that
  // run later.
  void TearDown() override { SetResourceGetter(nullptr); }
};

TEST_F(IconPicturesTest, EveryBuiltInIconComesRenderedAsItWouldRender) {
  const auto getter = resources::embeddedResourceGetter();
  for (const char* set : {"default", "set-1", "set-2"}) {
    for (const char* icon : {"add", "close", "lock", "unlock", "menu", "resizer"}) {
      const std::string name = std::string(set) + "/" + icon + ".svg";
      const auto bytes = getter->GetEmbeddedIcon(name);
      ASSERT_TRUE(bytes.ok()) << name;
      // The built-in rendering is looked up by the icon's bytes and size, not by its file name.
      const auto built = getter->GetRenderedIcon(renderedIconName(bytes.value(), 20));
      ASSERT_TRUE(built.ok()) << name;
      const auto shipped = pixbufFromBytes(built.value());
      const auto rendered = renderIcon(bytes.value(), 20);
      ASSERT_TRUE(shipped && rendered) << name;
      EXPECT_EQ(shipped->get_width(), 20);
      EXPECT_EQ(shipped->get_height(), 20);
      EXPECT_EQ(shipped->get_has_alpha(), rendered->get_has_alpha()) << name;
      // The same code drew both; a toolkit updated since the build may differ by a shade.
      const std::string atBuild = pixelsOf(shipped);
      const std::string now = pixelsOf(rendered);
      // The loop below indexes both strings by the length of the first, so a difference in size
      // must end the test here.
      ASSERT_EQ(atBuild.size(), now.size()) << name;
      int largest = 0;
      for (std::size_t i = 0; i < atBuild.size(); ++i) {
        // Plain char may be signed: without the casts 0x7f and 0x80 would differ by 255 instead of
        // 1.
        largest = std::max(largest, std::abs(static_cast<unsigned char>(atBuild[i]) -
                                             static_cast<unsigned char>(now[i])));
      }
      EXPECT_LE(largest, 2) << name;
    }
  }
}

TEST_F(IconPicturesTest, EachIconIsRenderedOnceAndOtherBytesAreRenderedAtRunTime) {
  IconPictures pictures;
  const auto bytes = resources::embeddedResourceGetter()->GetEmbeddedIcon("default/add.svg");
  ASSERT_TRUE(bytes.ok());
  const auto first = pictures.scaled(bytes.value(), 20);
  ASSERT_TRUE(first);
  // This compares pointers, not pixels: the second call must hand back the same picture object.
  EXPECT_EQ(pictures.scaled(bytes.value(), 20), first);
  // An icon of the user's own (not built in) is rendered here, at any size.
  const std::string own = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                          R"(<rect width="8" height="8" fill="#ff0000"/></svg>)";
  const auto drawn = pictures.scaled(own, 12);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->get_width(), 12);
  // The rectangle fills the whole drawing, so the first byte, the red of the top left pixel, is
  // full.
  EXPECT_EQ(drawn->get_pixels()[0], 0xff);
  EXPECT_FALSE(pictures.scaled("no picture at all", 20));
}

}  // namespace
}  // namespace quillora::gui
