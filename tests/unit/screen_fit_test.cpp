// Keeping a note reachable when the monitors it was saved on are gone or smaller, and stored
// numbers within what a screen can hold.
#include <gtest/gtest.h>

#include <limits>

#include "quillora/gui/screen_fit.h"

namespace quillora::gui {
namespace {

struct FitCase {
  const char* what;
  IntPair position;
  IntPair size;
  IntPair expected;
};

const std::vector<ScreenArea> kLaptop = {{0, 0, 1600, 1000}};
// A laptop with a second monitor to its right, lower and smaller.
const std::vector<ScreenArea> kTwoMonitors = {{0, 0, 1600, 1000}, {1600, 200, 1280, 720}};

class ReachablePosition : public ::testing::TestWithParam<FitCase> {};

TEST_P(ReachablePosition, OnlyPositionsOutOfReachMove) {
  const FitCase& c = GetParam();
  const auto& monitors = std::string(c.what).rfind("two:", 0) == 0 ? kTwoMonitors : kLaptop;
  EXPECT_EQ(reachablePosition(c.position, c.size, monitors), c.expected) << c.what;
}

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
  EXPECT_EQ(reachablePosition({5000, 4000}, {300, 200}, {}), (IntPair{5000, 4000}));
}

TEST(StoredPixels, EveryNumberOfAFileBecomesAnIntThatAScreenCanHold) {
  const std::pair<double, int> cases[] = {{120.9, 120},
                                          {-120.9, -120},
                                          {0.0, 0},
                                          {1e20, kLargestPixels},
                                          {-1e20, -kLargestPixels},
                                          {std::numeric_limits<double>::infinity(), kLargestPixels},
                                          {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& [stored, pixels] : cases) EXPECT_EQ(storedPixels(stored), pixels) << stored;
}

TEST(SizeWithinScreen, NoLargerThanTheMonitorsSpanAndNeverEmpty) {
  EXPECT_EQ(sizeWithinScreen({300, 200}, kLaptop), (IntPair{300, 200}));
  EXPECT_EQ(sizeWithinScreen({kLargestPixels, kLargestPixels}, kLaptop), (IntPair{1600, 1000}));
  // Two monitors side by side span 2880 × 1000 together.
  EXPECT_EQ(sizeWithinScreen({5000, 5000}, kTwoMonitors), (IntPair{2880, 1000}));
  EXPECT_EQ(sizeWithinScreen({0, -40}, kLaptop), (IntPair{1, 1}));
  EXPECT_EQ(sizeWithinScreen({5000, 4000}, {}), (IntPair{5000, 4000}));
}

}  // namespace
}  // namespace quillora::gui
