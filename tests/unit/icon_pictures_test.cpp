// Button icons: the renderings built into the program are the very pictures the icons give when
// rendered at run time, at each scale built in; at scale 1 an icon is drawn as it always was, on
// a scaled screen with as many more pixels.
#include <gtest/gtest.h>

#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "quillora/gui/icon_rendering.h"
#include "quillora/gui/pixbuf_utils.h"
#include "resources/embedded_resources.h"
#include "support/device_pixels.h"

namespace quillora::gui {
namespace {

using testing::drawnAt;
using testing::meanDifference;
using testing::pixelsOf;

const char* const kSets[] = {"default", "set-1", "set-2"};
const char* const kIcons[] = {"add", "close", "lock", "unlock", "menu", "resizer"};

// The largest difference of one channel of one pixel.
int largestDifference(const testing::DevicePixels& first, const testing::DevicePixels& second) {
  int largest = 0;
  for (std::size_t i = 0; i < first.argb.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      largest = std::max(largest, std::abs(static_cast<int>((first.argb[i] >> shift) & 0xff) -
                                           static_cast<int>((second.argb[i] >> shift) & 0xff)));
    }
  }
  return largest;
}

// Fine upright strokes, one unit wide in twenty, at a natural size of `natural` pixels: what an
// enlargement blurs at once.
std::string strokes(int natural) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(natural) +
                    "\" height=\"" + std::to_string(natural) + "\" viewBox=\"0 0 20 20\">";
  for (int x = 2; x < 20; x += 3) {
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"2\" width=\"1\" height=\"16\"/>";
  }
  return svg + "</svg>";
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

  static std::string builtIn(const std::string& name) {
    const auto bytes = resources::embeddedResourceGetter()->GetEmbeddedIcon(name);
    EXPECT_TRUE(bytes.ok()) << name;
    return bytes.ok() ? bytes.value() : "";
  }
};

TEST_F(IconPicturesTest, EveryBuiltInIconComesRenderedAsItWouldRender) {
  const auto getter = resources::embeddedResourceGetter();
  for (const char* set : kSets) {
    for (const char* icon : kIcons) {
      for (int scale : {1, 2}) {
        const std::string name = std::string(set) + "/" + icon + ".svg @" + std::to_string(scale);
        const std::string bytes = builtIn(std::string(set) + "/" + icon + ".svg");
        const auto built = getter->GetRenderedIcon(renderedIconName(bytes, 20, scale));
        ASSERT_TRUE(built.ok()) << name;
        const auto shipped = pixbufFromBytes(built.value());
        const auto rendered = renderIcon(bytes, 20, scale);
        ASSERT_TRUE(shipped && rendered) << name;
        EXPECT_EQ(shipped->get_width(), 20 * scale) << name;
        EXPECT_EQ(shipped->get_height(), 20 * scale) << name;
        EXPECT_EQ(shipped->get_has_alpha(), rendered->get_has_alpha()) << name;
        // The same code drew both; a toolkit updated since the build may differ by a shade.
        EXPECT_LE(largestDifference(pixelsOf(shipped), pixelsOf(rendered)), 2) << name;
      }
    }
  }
}

// Scale 1 keeps the pictures of old: the icon decoded at its natural size, then scaled.
TEST_F(IconPicturesTest, AtScaleOneAnIconIsItsNaturalDrawingScaled) {
  for (const char* set : kSets) {
    for (const char* icon : kIcons) {
      const std::string bytes = builtIn(std::string(set) + "/" + icon + ".svg");
      const auto natural = pixbufFromBytes(bytes);
      ASSERT_TRUE(natural) << set << "/" << icon;
      const auto rendered = renderIcon(bytes, 20, 1);
      ASSERT_TRUE(rendered);
      EXPECT_EQ(largestDifference(pixelsOf(rendered),
                                  pixelsOf(natural->scale_simple(20, 20, Gdk::INTERP_BILINEAR))),
                0)
          << set << "/" << icon;
    }
  }
}

// On a scaled screen an icon has as many pixels as the screen gives its place, drawn at that
// size, whether its drawing is smaller, as large or larger, and at a scale not built in too.
TEST_F(IconPicturesTest, OnAScaledScreenAnIconIsDrawnForItsDevicePixels) {
  struct Case {
    int natural;
    int scale;
  };
  for (const Case& c : {Case{10, 2}, Case{20, 2}, Case{64, 2}, Case{16, 3}, Case{64, 3}}) {
    const std::string bytes = strokes(c.natural);
    const int pixels = 20 * c.scale;
    const auto rendered = renderIcon(bytes, 20, c.scale);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->get_width(), pixels);
    ASSERT_EQ(rendered->get_height(), pixels);
    const auto reference = pixelsOf(drawnAt(bytes, pixels, pixels));
    const auto enlarged =
        pixelsOf(renderIcon(bytes, 20, 1)->scale_simple(pixels, pixels, Gdk::INTERP_BILINEAR));
    const std::string name = std::to_string(c.natural) + " px @" + std::to_string(c.scale);
    ASSERT_GT(meanDifference(enlarged, reference), 5) << name << ": strokes that blur";
    EXPECT_LT(meanDifference(pixelsOf(rendered), reference), 0.5) << name;
  }
}

// The user's own icons, built in nowhere, at any size and scale.
TEST_F(IconPicturesTest, OtherBytesAreRenderedAtAnySizeAndScale) {
  const std::string own = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                          R"(<rect width="8" height="8" fill="#ff0000"/></svg>)";
  const auto drawn = renderIcon(own, 12, 2);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->get_width(), 24);
  EXPECT_EQ(pixelsOf(drawn).argb.front(), 0xffff0000u);
  EXPECT_FALSE(renderIcon("no picture at all", 20, 2));
}

// A drawing of odd proportions or of a huge natural size fills the square at every scale, as
// the natural drawing stretched fills it, and is drawn at about the size it is shown at.
TEST_F(IconPicturesTest, OddAndHugeDrawingsFillTheSquareAtEveryScale) {
  // A drawing that fills its own natural size, in that size's proportions.
  const auto svg = [](int width, int height) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + w + R"(" height=")" + h +
           R"(" viewBox="0 0 )" + w + " " + h +
           R"("><rect width="100%" height="100%" fill="#0000ff"/></svg>)";
  };
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"wide", svg(40, 10)},
                                    {"huge", svg(100000, 100000)},
                                    {"huge and wide", svg(100000, 25000)}}) {
    for (int scale : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(scale));
      const auto drawn = renderIcon(bytes, 20, scale);
      ASSERT_TRUE(drawn);
      ASSERT_EQ(drawn->get_width(), 20 * scale);
      ASSERT_EQ(drawn->get_height(), 20 * scale);
      // Opaque blue in every corner region: no transparent bands.
      const auto argb = pixelsOf(drawn).argb;
      const int side = 20 * scale;
      for (int at :
           {side / 4 * side + side / 4, (side - side / 4) * side + side / 4,
            side / 4 * side + side - side / 4, (side - side / 4) * side + side - 1 - side / 4}) {
        EXPECT_EQ(argb[static_cast<std::size_t>(at)], 0xff0000ffu) << at;
      }
    }
  }
}

}  // namespace
}  // namespace quillora::gui
