// The built program on Wayland with a note holding a word far wider than any screen: the word
// wraps inside the note, which the compositor can draw, and the program lives on to save.
#include <csignal>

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

}  // namespace
}  // namespace quillora::testing
