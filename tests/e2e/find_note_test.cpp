// Finding a note as a user does: the tray's "Find Note…" or `quillora --find` opens the window,
// words typed there find a hidden note by its third line, and Enter brings that note up with the
// keyboard and the word selected, so that typing replaces it.
#include <signal.h>

#include "e2e/tray_fixture.h"
#include "e2e/window_geometry.h"

namespace quillora::testing {
namespace {

constexpr const char* kFindTitle = "Find Note";

class FindNoteTest : public TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    writeData(R"({"notes":[)"
              R"({"uuid":"shopping","body":"Shopping list\nmilk\nbread",)"
              R"("properties":{"position":[60,60],"size":[280,200]}},)"
              R"({"uuid":"soup0000","body":"Tomato soup\nfor Friday",)"
              R"("properties":{"position":[400,60],"size":[280,200]}},)"
              R"({"uuid":"garden00","body":"Garden\nspring\nplant the tomatoes by the fence",)"
              R"("properties":{"hidden":true,"position":[200,400],"size":[320,220]}}]})");
  }

  // Whether `window` has the keyboard, and is the active window when a window manager runs.
  static bool hasKeyboard(const std::string& window) {
    if (window.empty() || xdotool({"getwindowfocus"}) != window) return false;
    return !windowManagerRuns() || xdotool({"getactivewindow"}) == window;
  }

  // With the Find window open: the hidden note is found by a word of its third line, shown with
  // the keyboard and the word selected, and what is typed then takes the word's place.
  void findTheHiddenNote(const ChildProcess& quillora) {
    std::string find;
    ASSERT_TRUE(waitUntil([&] {
      find = findWindow(quillora.pid(), kFindTitle);
      return hasKeyboard(find);
    })) << "the Find window did not come with the keyboard";
    xdotool({"type", "--delay", "30", "tomatoes"});
    xdotool({"key", "Return"});

    std::string garden;
    EXPECT_TRUE(waitUntil([&] {
      garden = findWindow(quillora.pid(), "Dirira Divad - garden00");
      return visibleNotes(quillora) == 3 && hasKeyboard(garden);
    })) << "the hidden note did not come up with the keyboard";
    EXPECT_TRUE(findWindow(quillora.pid(), kFindTitle).empty()) << "the Find window stays";
    xdotool({"type", "--delay", "30", "peppers"});
    // Leaving the note saves its text at once.
    const std::string shopping = findWindow(quillora.pid(), "Dirira Divad - shopping");
    xdotool({windowManagerRuns() ? "windowactivate" : "windowfocus", "--sync", shopping});
    EXPECT_TRUE(waitUntil([&] {
      json data = readData();
      return data.is_object() &&
             data["notes"][2]["body"] == "Garden\nspring\nplant the peppers by the fence";
    })) << readFile(dataPath());
  }
};

TEST_F(FindNoteTest, TheTrayItemFindsAHiddenNote) {
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  click(labels::kFindNote);
  findTheHiddenNote(*quillora);
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_NE(readData()["notes"][2]["properties"]["hidden"], true) << "the note stays shown";
}

TEST_F(FindNoteTest, TheFindActionOfALaunchFindsAHiddenNote) {
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora) && visibleNotes(*quillora) == 2; }));
  TempDir launchOutput;
  ASSERT_EQ(startQuillora(home.path(), launchOutput.path(), {"--find"})->waitForExit(), 0);
  findTheHiddenNote(*quillora);
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
}

TEST_F(FindNoteTest, WithoutARunningProgramTheFindActionStartsOneWithTheWindow) {
  auto quillora = start({"--find"});
  EXPECT_TRUE(waitUntil([&] {
    return !findWindow(quillora->pid(), kFindTitle).empty() && visibleNotes(*quillora) == 2;
  }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
}

}  // namespace
}  // namespace quillora::testing
