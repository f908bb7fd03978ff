// Keeping a note reachable when the monitors it was saved on are gone or smaller, and stored
// numbers within what a screen can hold.
#include <gtest/gtest.h>

#include <limits>

#include "quillora/gui/screen_fit.h"

namespace quillora::gui {
namespace {

// The text in what is more than a label: a case whose text starts with "two:" runs on
// kTwoMonitors, any other on kLaptop. Rewording that start changes what is tested.
struct FitCase {
  const char* what;
  IntPair position;
  IntPair size;
  IntPair expected;
};

// An area is given as x, y, width and height, so this one covers x from 0 to 1600 and y from 0 to
// 1000.
const std::vector<ScreenArea> kLaptop = {{0, 0, 1600, 1000}};
// A laptop with a second monitor to its right, lower and smaller.
const std::vector<ScreenArea> kTwoMonitors = {{0, 0, 1600, 1000}, {1600, 200, 1280, 720}};

class ReachablePosition : public ::testing::TestWithParam<FitCase> {};

TEST_P(ReachablePosition, OnlyPositionsOutOfReachMove) {
  const FitCase& c = GetParam();
  const auto& monitors = std::string(c.what).rfind("two:", 0) == 0 ? kTwoMonitors : kLaptop;
  EXPECT_EQ(reachablePosition(c.position, c.size, monitors), c.expected) << c.what;
}

// A window stays put while 40 pixels of it show: at x 1560 exactly 1600 - 1560 = 40 are visible,
// at 1561 only 39, and it moves to 1600 - 300 = 1300 while y keeps its 500. The tiny window could
// never show 40 pixels, so being fully visible is enough. One larger than the monitor goes to the
// top left corner, not to a negative position. On the second monitor the limits include its
// origin: 200 + 720 - 200 = 720 for y and 1600 + 1280 - 300 = 2580 for x.
INSTANTIATE_TEST_SUITE_P(
    Table, ReachablePosition,
    ::testing::Values(FitCase{"on screen", {100, 100}, {300, 200}, {100, 100}},
                      FitCase{"far away", {5000, 4000}, {300, 200}, {1300, 800}},
                      FitCase{"left and above", {-900, -700}, {300, 200}, {0, 0}},
                      FitCase{"40 pixels in at the right", {1560, 500}, {300, 200}, {1560, 500}},
                      FitCase{"39 pixels in at the right", {1561, 500}, {300, 200}, {1300, 500}},
                      FitCase{"40 pixels in at the top", {700, -160}, {300, 200}, {700, -160}},
                      FitCase{"39 pixels in at the bottom", {700, 961}, {300, 200}, {700, 800}},
                      FitCase{"larger than the monitor", {3000, 50}, {2000, 1200}, {0, 0}},
                      FitCase{"a tiny window fully on screen", {10, 10}, {20, 20}, {10, 10}},
                      FitCase{"two: on the second monitor", {2000, 300}, {300, 200}, {2000, 300}},
                      FitCase{
                          "two: in the gap under the second", {2000, 950}, {300, 200}, {2000, 720}},
                      FitCase{"two: beyond the second", {4000, 500}, {300, 200}, {2580, 500}}));

TEST(ReachablePositionWithoutMonitors, KeepsThePosition) {
  // With an empty monitor list there is nothing to measure against, so even a far position comes
  // back unchanged.
  EXPECT_EQ(reachablePosition({5000, 4000}, {300, 200}, {}), (IntPair{5000, 4000}));
}

TEST(StoredPixels, EveryNumberOfAFileBecomesAnIntThatAScreenCanHold) {
  // Fractions are cut toward zero on both sides, so -120.9 gives -120 and not -121. Converting a
  // double that an int cannot hold is undefined in C++, so huge values and infinity must be
  // limited before the conversion. NaN compares false with every limit and needs its own answer,
  // 0.
  const std::pair<double, int> cases[] = {{120.9, 120},
                                          {-120.9, -120},
                                          {0.0, 0},
                                          {1e20, kLargestPixels},
                                          {-1e20, -kLargestPixels},
                                          {std::numeric_limits<double>::infinity(), kLargestPixels},
                                          {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& [stored, pixels] : cases) EXPECT_EQ(storedPixels(stored), pixels) << stored;
}

// The size is that of the content alone, and frame is the extra width and height around it. Both
// together have to fit the area, while the expected size again leaves the frame out.
struct WindowFitCase {
  const char* what;
  IntPair position;
  IntPair size;
  IntPair frame;
  WindowFit expected;
};

class FitWindow : public ::testing::TestWithParam<WindowFitCase> {};

TEST_P(FitWindow, ContentAndFrameFitTheWorkAreaAndACutWindowLiesWhollyOnIt) {
  const WindowFitCase& c = GetParam();
  const auto& areas = std::string(c.what).rfind("two:", 0) == 0 ? kTwoMonitors : kLaptop;
  const WindowFit fit = fitWindow(c.position, c.size, c.frame, areas);
  // Position and size are compared separately, so a failure shows which of the two is wrong.
  EXPECT_EQ(fit.position, c.expected.position) << c.what;
  EXPECT_EQ(fit.size, c.expected.size) << c.what;
}

// Each axis is handled by itself: the too tall window keeps x 800 and only its y becomes 0. With a
// 46 pixel header bar, 1000 + 46 exceeds the 1000 available, so the content shrinks to 954.
// Content of 954 already fits, yet it has to start at y 0 to be wholly visible. A smaller window
// may hang partly off as long as it is reachable. Zero or negative sizes become 1. The window off
// both monitors gets the second one's height of 720 and its top at 200, while x 2500 stays because
// 2500 + 300 is still inside 2880.
INSTANTIATE_TEST_SUITE_P(
    Table, FitWindow,
    ::testing::Values(
        WindowFitCase{"fits", {100, 100}, {300, 200}, {0, 0}, {{100, 100}, {300, 200}}},
        WindowFitCase{"fits, partly off yet reachable",
                      {1560, 500},
                      {300, 200},
                      {0, 0},
                      {{1560, 500}, {300, 200}}},
        WindowFitCase{"huge, stored far in",
                      {800, 10},
                      {kLargestPixels, kLargestPixels},
                      {0, 0},
                      {{0, 0}, {1600, 1000}}},
        WindowFitCase{"too tall only", {800, 10}, {300, 5000}, {0, 0}, {{800, 0}, {300, 1000}}},
        WindowFitCase{"too wide only", {800, 400}, {2000, 200}, {0, 0}, {{0, 400}, {1600, 200}}},
        WindowFitCase{
            "a header bar counts", {100, 10}, {300, 1000}, {0, 46}, {{100, 0}, {300, 954}}},
        WindowFitCase{"a header bar moves a full-height window up",
                      {100, 60},
                      {300, 954},
                      {0, 46},
                      {{100, 0}, {300, 954}}},
        WindowFitCase{"never empty", {100, 100}, {0, -40}, {0, 0}, {{100, 100}, {1, 1}}},
        WindowFitCase{"two: cut to its own monitor",
                      {1700, 300},
                      {5000, 5000},
                      {0, 0},
                      {{1600, 200}, {1280, 720}}},
        WindowFitCase{"two: off both, cut to the nearest",
                      {2500, 2000},
                      {300, 900},
                      {0, 0},
                      {{2500, 200}, {300, 720}}}));

TEST(FitWindowWithoutMonitors, KeepsThePlaceAndOnlyLimitsTheSize) {
  const WindowFit fit = fitWindow({5000, 4000}, {5000, 40000}, {0, 46}, {});
  EXPECT_EQ(fit.position, (IntPair{5000, 4000}));
  // Without an area the frame is not subtracted: the height is exactly kLargestPixels, not 46
  // less, and the width below that limit is kept.
  EXPECT_EQ(fit.size, (IntPair{5000, kLargestPixels}));
}

TEST(LeaveRoomForPanels, TakesThePanelRoomFromEverySideButNeverMostOfASmallMonitor) {
  const ScreenArea large = leaveRoomForPanels({1280, 0, 1280, 1024});
  // The room is added to the monitor's own origin, so an area starting at x 1280 stays on its
  // monitor. The size loses the room twice, once for each side.
  EXPECT_EQ((IntPair{large.x, large.y}), (IntPair{1280 + kPanelRoom, kPanelRoom}));
  EXPECT_EQ((IntPair{large.width, large.height}),
            (IntPair{1280 - 2 * kPanelRoom, 1024 - 2 * kPanelRoom}));
  const ScreenArea small = leaveRoomForPanels({0, 0, 100, 40});
  // On a small monitor the room is held to a quarter of each dimension per side: 100 / 4 = 25 and
  // 40 / 4 = 10. Half of the width and height, 50 by 20, is therefore left for the note.
  EXPECT_EQ((IntPair{small.x, small.y}), (IntPair{25, 10}));
  EXPECT_EQ((IntPair{small.width, small.height}), (IntPair{50, 20}));
}

}  // namespace
}  // namespace quillora::gui
