// Quitting from the tray whatever dialog is open, and Lock All reaching notes that are hidden.
#include <signal.h>

#include "e2e/tray_fixture.h"

namespace quillora::testing {
namespace {

// Quit ends the program within this time; a sanitized build is slower at everything.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kQuitDeadline = 10000ms;
#else
constexpr auto kQuitDeadline = 2000ms;
#endif

// Each pass rewrites the data file and starts a new process, so no text carries over from one
// dialog to the next. The note starts without a body, so what is typed is the whole body expected
// at the end.
TEST_F(TrayTest, QuitEndsTheProgramWhateverDialogIsOpen) {
  struct Case {
    const char* what;
    const char* title;  // of the dialog that is open when Quit comes
  };
  for (const Case& c : {Case{"export", "Export Data"}, Case{"delete", ""}, Case{"help", "Help"}}) {
    writeData(R"({"notes":[{"uuid":"typed000","properties":{"position":[100,100]}}]})");
    auto quillora = startWithTray();
    std::string note;
    ASSERT_TRUE(waitUntil([&] {
      note = findWindow(quillora->pid(), "Dirira Divad - typed000");
      return !note.empty();
    }));
    // The typed keys go to whichever window has the focus, so the note must have it first; --sync
    // makes xdotool wait for that.
    xdotool({"windowfocus", "--sync", note});
    xdotool({"type", "--delay", "10", std::string("kept through ") + c.what});
    // Export and Help are opened from the tray menu, while the delete question comes from
    // Control+W in the note, which relies on the focus set above.
    if (std::string(c.what) == "export") click(labels::kExportData);
    if (std::string(c.what) == "help") click(labels::kHelp);
    if (std::string(c.what) == "delete") xdotool({"key", "ctrl+w"});
    ASSERT_TRUE(waitUntil([&] { return !findWindow(quillora->pid(), c.title).empty(); }))
        << "no dialog for " << c.what;

    // The dialog is left unanswered. A nonzero exit status fails the check below just as a missed
    // deadline does.
    click(labels::kQuit);
    EXPECT_EQ(quillora->waitForExit(kQuitDeadline), 0) << "still running with " << c.what;
    const json notes = readData()["notes"];
    // In the delete case this also shows that quitting is not taken as a yes to the question. It
    // stops the test before notes[0] is read from an empty list.
    ASSERT_EQ(notes.size(), 1u) << c.what;
    EXPECT_EQ(notes[0]["body"], std::string("kept through ") + c.what);
  }
}

TEST_F(TrayTest, LockAllReachesNotesHiddenAfterBeingShown) {
  // One note has no properties at all and the other is explicitly unlocked, so both ways of being
  // unlocked have to end as locked.
  writeData(R"({"notes":[{"uuid":"one00000"},{"uuid":"two00000","properties":{"locked":false}}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  click(labels::kHideAll);
  // Lock All may only be clicked once no note window is left, or it would be tested on notes still
  // on screen.
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 0; }));
  click(labels::kLockAll);
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json hidden = readData()["notes"];
  ASSERT_EQ(hidden.size(), 2u);
  for (const auto& note : hidden) {
    EXPECT_EQ(note["properties"]["hidden"], true) << note["uuid"];
    EXPECT_EQ(note["properties"]["locked"], true) << note["uuid"];
  }

  // After a restart the notes come back locked.
  auto again = startWithTray();
  // The second startWithTray replaced the tray client, so this click reaches the new process. The
  // notes were saved as hidden and need Show All to appear.
  click(labels::kShowAll);
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*again) == 2; }));
  click(labels::kQuit);
  ASSERT_EQ(again->waitForExit(), 0);
  const json shown = readData()["notes"];
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& note : shown) {
    EXPECT_EQ(note["properties"]["locked"], true) << note["uuid"];
  }
}

}  // namespace
}  // namespace quillora::testing
