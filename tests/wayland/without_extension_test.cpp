// The built program on Wayland where no window extension answers: it says so once, leaves
// places to the compositor, and never replaces a note's stored place.
#include <csignal>

#include "wayland/wayland_program.h"

namespace quillora::testing {
namespace {

TEST_F(WaylandProgramTest, WithoutTheExtensionStoredPlacesOutliveEverySave) {
  writeTwoPlacedNotes();
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  EXPECT_TRUE(waitUntil([&] {
    return quillora->standardOutput().rfind("[WindowCalls] Extension check failed: ", 0) == 0;
  })) << quillora->standardOutput();

  // The tray shows the program's Wayland icon.
  std::string themePath;
  ASSERT_TRUE(waitUntil([&] {
    themePath = tray_->itemProperty("IconThemePath");
    return !themePath.empty();
  }));
  EXPECT_EQ(readFile(themePath + "/quillora.svg"),
            readFile(QUILLORA_SOURCE_DIR "/assets/quillora-wayland.svg"));

  // A new note saves the set with both windows shown; so does Lock All while they are hidden.
  click(labels::kNewNote);
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"].size() == 3; }));
  click(labels::kHideAll);
  click(labels::kLockAll);
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][0]["properties"]["locked"] == true; }));
  click(labels::kShowAll);
  terminate(*quillora);

  EXPECT_EQ(storedPosition("one00000"), json::parse("[400,300]"));
  EXPECT_EQ(storedPosition("two00000"), json::parse("[700,120]"));
  json data = readData();
  for (auto& note : data["notes"]) EXPECT_NE(note["properties"]["hidden"], true);
  // Nothing else reached standard output.
  EXPECT_EQ(quillora->standardOutput().find('\n'), quillora->standardOutput().size() - 1);
}

}  // namespace
}  // namespace quillora::testing

namespace quillora::testing {
namespace {

// A Wayland desktop without a tray host (GNOME's own shell, for one) has no place for the
// X11 status icon that the tray falls back to: the program runs and ends without one.
class WaylandWithoutTray : public QuilloraRun {};

TEST_F(WaylandWithoutTray, RunsAndSavesWithNoTrayAtAll) {
  extraEnvironment = waylandEnvironment();
  ASSERT_FALSE(extraEnvironment.empty()) << "run these through with-wayland.sh";
  std::filesystem::create_directories(home.file(".config"));
  writeFile(dataPath(), R"({"notes":[{"uuid":"one00000","body":"kept"}]})");
  auto quillora = start({"-debug"});
  ASSERT_TRUE(waitUntil([&] {
    return quillora->standardError().find("Tray: no tray host, falling back") != std::string::npos;
  }));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0) << quillora->standardError();
  EXPECT_EQ(readData()["notes"][0]["body"], "kept");
}

}  // namespace
}  // namespace quillora::testing
