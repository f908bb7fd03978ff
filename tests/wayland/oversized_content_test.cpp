// The built program on Wayland with a note holding a word far wider than any screen: the word
// wraps inside the note, which the compositor can draw, and the program lives on to save.
#include <csignal>

#include "quillora/gui/screen_fit.h"
#include "wayland/wayland_program.h"

namespace quillora::testing {
namespace {

TEST_F(WaylandProgramTest, AStoredUnbrokenWordWrapsInsideTheNote) {
  const std::string word(4000, 'w');
  writeData(R"({"notes":[{"uuid":"longword","body":")" + word +
            R"(","properties":{"position":[100,100],"size":[350,250]}}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  // The first configure event of the shown window schedules a save, half a second later: by
  // then the window has been drawn.
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][0]["properties"].contains("locked"); }))
      << quillora->standardError();
  terminate(*quillora);
  EXPECT_EQ(readData()["notes"][0]["body"], word);
  EXPECT_EQ(readData()["notes"][0]["properties"]["size"], nlohmann::json::parse("[350,250]"));
}

// A stored size far past the 1280 x 1024 output: the note, its header bar included, is cut to fit.
TEST_F(WaylandProgramTest, AStoredSizeBeyondTheScreenIsCutWithItsHeaderBar) {
  writeData(R"({"notes":[{"uuid":"oversize","body":"big",)"
            R"("properties":{"position":[800,10],"size":[1e9,1e12]}}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][0]["properties"].contains("locked"); }))
      << quillora->standardError();
  const nlohmann::json size = readData()["notes"][0]["properties"]["size"];
  ASSERT_TRUE(size.is_array() && size.size() == 2u) << size;
  // The compositor reports no panels: room is left for them on every side. The stored size is
  // the note's own, below a header bar at least 30 pixels high.
  EXPECT_LE(size[0].get<double>(), 1280 - 2 * gui::kPanelRoom);
  EXPECT_LE(size[1].get<double>(), 1024 - 2 * gui::kPanelRoom - 30);
  EXPECT_GT(size[1].get<double>(), 100);
  terminate(*quillora);
}

}  // namespace
}  // namespace quillora::testing
