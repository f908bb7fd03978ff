// Colour maths of the note look: HSV and RGB, the hex rule, the selection colour.
#include <gtest/gtest.h>

#include "quillora/gui/colours.h"

namespace quillora::gui {
namespace {

using nlohmann::json;

// Checks the conversions between HSV, RGB and hex text, and the decoding of stored colours with a
// fallback. Table rows take one background and text colour through the whole path: HSV to RGB, RGB
// to hex, and both colours to a selection colour. The remaining tests take the functions one at a
// time at their edges. Channels run from 0 to 1, and the exact comparisons make even the last bit
// of a double matter.
struct LookCase {
  Triple backgroundHSV;
  Triple text;
  const char* backgroundHex;
  const char* textHex;
  const char* selectionHex;
};

class NoteLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(NoteLook, BackgroundTextAndSelection) {
  const LookCase& c = GetParam();
  // The conversion comes first because both hexColour and calculateSelectionBg take the background
  // as RGB.
  const Triple rgb = hsvToRGB(c.backgroundHSV[0], c.backgroundHSV[1], c.backgroundHSV[2]);
  EXPECT_EQ(hexColour(rgb), c.backgroundHex);
  EXPECT_EQ(hexColour(c.text), c.textHex);
  EXPECT_EQ(calculateSelectionBg(c.text, rgb[0], rgb[1], rgb[2]), c.selectionHex);
}

// In the second row hue 0.6 falls in the fourth of six sectors, giving about 0.2, 0.52 and 1. The
// first lands just below 0.2, so it becomes 32 and not 33 in hex. Hue -0.25 acts as 0.75, and a
// value of 0 is black whatever the hue.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteLook,
    ::testing::Values(LookCase{kDefaultBackgroundHSV, kDefaultTextRGB, "#ffcc00", "#202020",
                               "#4b4116"},
                      LookCase{{0.6, 0.8, 1.0}, {0, 0, 0}, "#3284ff", "#000000", "#21324c"},
                      LookCase{{0.1, 0.9, 1.0}, {0, 0, 0}, "#ffa319", "#000000", "#352205"},
                      LookCase{{-0.25, 1, 1}, {1, 1, 1}, "#7f00ff", "#ffffff", "#e4c9ff"},
                      LookCase{{1.0, 1, 1}, {0, 0, 0}, "#ff0000", "#000000", "#4c1616"},
                      LookCase{{0.5, 0, 0}, {1, 1, 1}, "#000000", "#ffffff", "#c9c9c9"}));

TEST(Colours, HueOfOneTurnOrMoreWrapsAround) {
  EXPECT_EQ(hsvToRGB(-0.25, 1, 1), hsvToRGB(0.75, 1, 1));
  EXPECT_EQ(hsvToRGB(1.0, 1, 1), (Triple{1, 0, 0}));
  EXPECT_EQ(hsvToRGB(7.5, 1, 1), hsvToRGB(0.5, 1, 1));
  // A double this large has no fractional part, so it wraps to hue 0. It also fits no integer
  // type, so the wrapping must not go through one.
  EXPECT_EQ(hsvToRGB(1e300, 1, 1), hsvToRGB(0, 1, 1));
}

// Greys have no spread between channels, so hue and saturation are 0 rather than a division by
// zero. For (0.2, 0.4, 0.6) the spread is 0.4 and blue is largest: the hue is (4 + (0.2 - 0.4) /
// 0.4) / 6 = 3.5 / 6.
TEST(Colours, RgbToHsv) {
  EXPECT_EQ(rgbToHSV(0, 0, 0), (Triple{0, 0, 0}));
  EXPECT_EQ(rgbToHSV(1, 1, 1), (Triple{0, 0, 1}));
  const Triple hsv = rgbToHSV(0.2, 0.4, 0.6);
  EXPECT_DOUBLE_EQ(hsv[0], 0.5833333333333334);
  EXPECT_DOUBLE_EQ(hsv[1], 0.6666666666666666);
  EXPECT_DOUBLE_EQ(hsv[2], 0.6);
  EXPECT_EQ(rgbToHSV(1, 0, 0), (Triple{0, 1, 1}));
  EXPECT_DOUBLE_EQ(rgbToHSV(1, 0, 0.5)[0], 1 - 1.0 / 12);
}

// 0.5 * 255 = 127.5 becomes 7f, not 80. The value just under 0.2 gives 32 where 0.2 gives 33, so a
// rounding error in a conversion can show in the hex text.
TEST(Colours, HexTruncatesEachChannel) {
  EXPECT_EQ(hexColour({0.2, 0.19999999999999996, 1}), "#3332ff");
  EXPECT_EQ(hexColour({0.5, 0.999, 0}), "#7ffe00");
}

TEST(Colours, DecodingStoredColours) {
  const Triple fallback = {0.1, 0.2, 0.3};
  EXPECT_EQ(decodeColour(json({0.6, 0.8, 1.0, 9}), fallback), (Triple{0.6, 0.8, 1.0}));
  EXPECT_EQ(decodeColour(json({1, 0, 0}), fallback), (Triple{1, 0, 0}));
  // One entry that is no number becomes 0 and the others stand, whereas a list that is too short
  // gives the whole fallback.
  EXPECT_EQ(decodeColour(json({0.5, "x", 1.0}), fallback), (Triple{0.5, 0, 1.0}));
  EXPECT_EQ(decodeColour(json({0.5, 1.0}), fallback), fallback);
  EXPECT_EQ(decodeColour(json("red"), fallback), fallback);
  EXPECT_EQ(decodeColour(std::nullopt, fallback), fallback);
}

}  // namespace
}  // namespace quillora::gui
