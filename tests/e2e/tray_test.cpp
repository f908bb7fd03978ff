// The tray through its real protocol: a stand-in StatusNotifierWatcher on the private bus, the
// exported menu read with com.canonical.dbusmenu GetLayout and its items clicked with Event.
#include <signal.h>

#include <filesystem>
#include <sstream>

#include "e2e/tray_fixture.h"
#include "e2e/window_geometry.h"
#include "support/window_close.h"

namespace quillora::testing {
namespace {

TEST_F(TrayTest, MenuListsEveryCommandInOrder) {
  // Each body tries one rule of the note list: blanks and a line break before the text, nothing
  // but blanks, and a hidden note. The backslashes reach the file as JSON escapes and become real
  // line breaks and tabs when it is parsed.
  writeData(
      R"({"notes":[{"uuid":"a","body":"  \n Buy milk and bread and butter\nthen"},)"
      R"({"uuid":"b","body":" \t "},{"uuid":"c","body":"hidden one","properties":{"hidden":true}}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(tray_->ok()) << "the tray item did not register";
  const std::vector<std::string> expected = {labels::kNewNote,
                                             labels::kFindNote,
                                             labels::kNoteList,
                                             labels::kRecentlyDeleted,
                                             "",
                                             labels::kShowAll,
                                             labels::kHideAll,
                                             "",
                                             labels::kLockAll,
                                             labels::kUnlockAll,
                                             "",
                                             labels::kExportData,
                                             labels::kImportData,
                                             "",
                                             labels::kAbout,
                                             labels::kHelp,
                                             labels::kSettings,
                                             "",
                                             labels::kQuit};
  MenuEntry root;
  // The menu may still be filling after the item has registered, so it is read again until it has
  // all 19 entries: 14 commands and 5 separators. `root` is set inside the lambda and keeps the
  // last layout for the checks below.
  ASSERT_TRUE(waitUntil([&] {
    root = tray_->layout();
    return root.children.size() == expected.size();
  })) << root.children.size();
  std::vector<std::string> seen;
  for (const auto& child : root.children) {
    // Separators are turned into empty strings, matching the gaps in `expected`, so one comparison
    // covers the commands, their order and their grouping.
    seen.push_back(child.type == "separator" ? "" : child.label);
  }
  EXPECT_EQ(seen, expected);

  const MenuEntry* list = TrayClient::find(root, labels::kNoteList);
  // Stops the test at once, as the loop below would otherwise follow a null pointer.
  ASSERT_NE(list, nullptr);
  std::vector<std::string> notes;
  for (const auto& child : list->children) notes.push_back(child.label);
  // The label skips the leading blanks and line break and then takes 15 characters: `Buy milk and
  // bread and butter` becomes `Buy milk and br`, while the ten of `hidden one` fit. A body of
  // blanks shows as `(empty)`. The bytes in front differ between a shown and a hidden note, and
  // the tests below use them to tell the two states apart.
  EXPECT_EQ(notes, (std::vector<std::string>{"\xF0\x9F\x97\x92\xEF\xB8\x8F Buy milk and br",
                                             "\xF0\x9F\x97\x92\xEF\xB8\x8F (empty)",
                                             "\xF0\x9F\x95\xB6\xEF\xB8\x8F hidden one"}));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

// The built-in button icons come rendered with the program: a start with a tray host decodes no
// SVG, so the SVG decoder and what it brings never load.
TEST_F(TrayTest, AStartWithTheBuiltInIconsLoadsNoSvgDecoder) {
  writeData(R"({"notes":[{"uuid":"a","body":"one"},{"uuid":"b","body":"two"}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  // The mappings are a snapshot, so they are read only when the notes are up and the program is
  // running; read earlier, they could miss a library that the start loads later.
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  // Linux lists here each file mapped into the process, shared libraries included.
  const std::string maps = readFile("/proc/" + std::to_string(quillora->pid()) + "/maps");
  // Guards the two checks after it: they look for something absent and would pass on an empty
  // text. Finding GTK shows that the list was really read.
  ASSERT_NE(maps.find("libgtk-3"), std::string::npos) << "the mappings were not read";
  EXPECT_EQ(maps.find("librsvg"), std::string::npos);
  // This is the module through which gdk-pixbuf loads SVG files; librsvg, checked above, does the
  // drawing.
  EXPECT_EQ(maps.find("libpixbufloader-svg"), std::string::npos);
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, EmptySetListsNoNotes) {
  writeData(R"({"notes":[]})");
  auto quillora = startWithTray();
  // With no note to list, the submenu holds a placeholder. It is disabled, since a click on it
  // would have no note to show.
  const MenuEntry none = entry("(no notes)");
  EXPECT_FALSE(none.enabled);
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, NewNoteOpensAWindowAndTheListFollows) {
  writeData(R"({"notes":[{"uuid":"first000","body":"first"}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  const std::string first = visibleNoteWindows(*quillora)[0];
  // Puts the keyboard on the old note first, so that the focus checked below has to move.
  // `windowactivate` is a request to the window manager; where none runs nobody would answer it,
  // and the focus is set directly.
  xdotool({windowManagerRuns() ? "windowactivate" : "windowfocus", "--sync", first});
  click(labels::kNewNote);
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  const auto windows = visibleNoteWindows(*quillora);
  // The search promises no order of windows, so the new one is whichever is not `first`.
  const std::string added = windows[0] == first ? windows[1] : windows[0];
  // The focus arrives some time after the window is visible, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return xdotool({"getwindowfocus"}) == added; }))
      << "the new note did not get the keyboard";
  // The new note has no text, so its entry reads `(empty)`. `entry` waits for that label, and
  // comparing it again makes a label that did not come a failure.
  EXPECT_EQ(entry("\xF0\x9F\x97\x92\xEF\xB8\x8F (empty)").label,
            "\xF0\x9F\x97\x92\xEF\xB8\x8F (empty)");
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, HideAllAndShowAllKeepPlacesAndSwitchTheMiddleClick) {
  writeData(R"({"notes":[{"uuid":"one00000","properties":{"position":[120,130],"size":[300,200]}},)"
            R"({"uuid":"two00000","properties":{"position":[500,400],"size":[320,220]}}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));

  click(labels::kHideAll);
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 0; }));
  // Hiding must keep the place of a note. `is_object` comes first because indexing a JSON value of
  // another type by name can throw. The braces build an array of two numbers, and the library
  // compares numbers by value, so 500 equals 500.0.
  ASSERT_TRUE(waitUntil([&] {
    json data = readData();
    return data.is_object() && data["notes"][1]["properties"]["position"] == json({500.0, 400.0});
  }));

  // A middle click on the icon now shows everything again.
  EXPECT_TRUE(tray_->secondaryActivate());
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  // Looked up only now, when both notes are shown again, so the id belongs to a window that is on
  // the screen.
  const std::string two = findWindow(quillora->pid(), "Dirira Divad - two00000");
  ASSERT_FALSE(two.empty());
  ASSERT_TRUE(waitUntil([&] {
    // Asks the X server where the window really is: the file could hold the right position while
    // the window came back somewhere else.
    const std::string info = runCommand({"xwininfo", "-id", two});
    return info.find("Absolute upper-left X:  500") != std::string::npos &&
           info.find("Absolute upper-left Y:  400") != std::string::npos;
  }));

  // And then hides everything.
  EXPECT_TRUE(tray_->secondaryActivate());
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 0; }));
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json notes = readData()["notes"];
  // The last action was to hide everything, and the save on Quit has to record that for both
  // notes.
  for (const auto& note : notes) EXPECT_EQ(note["properties"]["hidden"], true);
}

// `quillora --toggle` does what a middle click on the icon does now: that follows the last Show
// All or Hide All, not a note hidden by itself since.
TEST_F(TrayTest, TheToggleActionDoesWhatTheMiddleClickDoes) {
  writeData(R"({"notes":[{"uuid":"one00000","properties":{"position":[120,130],"size":[300,200]}},)"
            R"({"uuid":"two00000","properties":{"position":[500,400],"size":[320,220]}}]})");
  auto quillora = startWithTray();
  std::string one;
  // Waits for the position as well as the window: the menu is opened on the note below, which
  // should by then have reached its place at x = 120.
  ASSERT_TRUE(waitUntil([&] {
    one = findWindow(quillora->pid(), "Dirira Divad - one00000");
    return visibleNotes(*quillora) == 2 && !one.empty() && geometryOf(one).x == 120;
  }));
  // Show All makes the middle click Hide All; then one note hides from its own menu (Always on
  // top, Hide).
  click(labels::kShowAll);
  // The value in the file shows that Show All has been carried out, so the note is hidden from its
  // own menu after it and not before.
  ASSERT_TRUE(waitUntil([&] { return readData()["properties"]["all_visible"] == true; }));
  openContextMenu(one);
  xdotool({"key", "--delay", "20", "Down", "Down", "Return"});
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  // Each call is a launch of its own on the same HOME, with a separate output folder, so it
  // reaches the running program and does not mix its output with that one's. The value returned is
  // the exit status of the launch, not of the program it talks to.
  const auto toggle = [&] {
    TempDir launchOutput;
    return startQuillora(home.path(), launchOutput.path(), {"--toggle"})->waitForExit();
  };
  // One note is visible here and one hidden. Show All came last, so the toggle hides: 1 becomes 0.
  // A toggle that looked for hidden notes instead would show them all and give 2. The next one
  // then shows both, and the middle click after it hides both again.
  ASSERT_EQ(toggle(), 0);
  EXPECT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 0; })) << "as the middle click";
  ASSERT_EQ(toggle(), 0);
  EXPECT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  // The icon and the command line share one state: after two toggles the middle click carries on
  // from where they left it.
  EXPECT_TRUE(tray_->secondaryActivate());
  EXPECT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 0; })) << "and back";
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, LockAllReachesEveryNoteInTheDataFile) {
  writeData(R"({"notes":[{"uuid":"shown000"},{"uuid":"hidden00","properties":{"hidden":true}}]})");
  auto quillora = startWithTray();
  click(labels::kLockAll);
  // The file is the place to look, as the hidden note has no window that could show its lock. The
  // size is tested before `[1]` is used, since indexing past the end would add an element to the
  // array instead of failing.
  ASSERT_TRUE(waitUntil([&] {
    json data = readData();
    return data.is_object() && data["notes"].size() == 2 &&
           data["notes"][0]["properties"]["locked"] == true &&
           data["notes"][1]["properties"]["locked"] == true;
  })) << readFile(dataPath());
  click(labels::kUnlockAll);
  // Index 1 is the hidden note: unlocking has to reach it too.
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][1]["properties"]["locked"] == false; }));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, NoteListShowsAHiddenNote) {
  writeData(R"({"notes":[{"uuid":"hidden00","body":"find me","properties":{"hidden":true}}]})");
  auto quillora = startWithTray();
  EXPECT_EQ(visibleNotes(*quillora), 0u);
  // The label includes the mark of a hidden note, so the click also shows that the list had it as
  // hidden. After the click the same text must carry the other mark.
  click("\xF0\x9F\x95\xB6\xEF\xB8\x8F find me");
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  // A tray host shows the list it was last given: the note is marked shown there at once, while
  // it still has the keyboard.
  EXPECT_EQ(entry("\xF0\x9F\x97\x92\xEF\xB8\x8F find me").label,
            "\xF0\x9F\x97\x92\xEF\xB8\x8F find me");
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, ANoteClosedWhileAnotherHasTheKeyboardIsMarkedHiddenInTheList) {
  writeData(
      R"({"notes":[{"uuid":"closed00","body":"closed"},{"uuid":"typing00","body":"typing"}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  std::string closed;
  std::string typing;
  // Both ids are needed by name: one note is to be closed, the other to have the keyboard, and the
  // order of a window search would not tell which is which.
  ASSERT_TRUE(waitUntil([&] {
    closed = findWindow(quillora->pid(), "Dirira Divad - closed00");
    typing = findWindow(quillora->pid(), "Dirira Divad - typing00");
    return !closed.empty() && !typing.empty();
  }));
  // The keyboard goes to the other note before the close. Closing `closed` then moves no focus, so
  // the list must follow from the close itself and cannot rely on a note losing the keyboard.
  xdotool({"windowfocus", "--sync", typing});
  ASSERT_TRUE(askToClose(closed));
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  // The entry is still there, with the mark of a hidden note: closing a window hides its note and
  // does not delete it.
  EXPECT_EQ(entry("\xF0\x9F\x95\xB6\xEF\xB8\x8F closed").label,
            "\xF0\x9F\x95\xB6\xEF\xB8\x8F closed");
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, QuitSavesAndTheIconFolderGoes) {
  writeData(R"({"notes":[{"uuid":"n1","body":"kept"}]})");
  auto quillora = startWithTray();
  std::string themePath;
  // The item can be registered before its icon is set, so the property is read until it has a
  // value.
  ASSERT_TRUE(waitUntil([&] {
    themePath = tray_->itemProperty("IconThemePath");
    return !themePath.empty();
  }));
  EXPECT_EQ(tray_->itemProperty("IconName"), "quillora");
  EXPECT_NE(themePath.find("quillora-icon-"), std::string::npos);
  // A tray host finds the picture by joining the two properties: the file is named after
  // `IconName` and lies in `IconThemePath`. If either changed alone, the icon would not be found.
  EXPECT_TRUE(fileExists(themePath + "/quillora.svg"));
  // A drawing, which the tray host draws sharp at whatever size and scale it shows its icons.
  EXPECT_NE(readFile(themePath + "/quillora.svg").find("<svg"), std::string::npos);
  // Hide All installs the icon afresh; the folder of the previous one goes.
  click(labels::kHideAll);
  std::string newer;
  // Not being empty is not enough: the old path stays readable until the new icon is in, so the
  // wait ends only when the path differs.
  ASSERT_TRUE(waitUntil([&] {
    newer = tray_->itemProperty("IconThemePath");
    return !newer.empty() && newer != themePath;
  }));
  // Tested without waiting: by the time the new path can be read, the old folder must already be
  // gone.
  EXPECT_FALSE(fileExists(themePath));
  EXPECT_EQ(tray_->itemProperty("IconName"), "quillora");
  // From here on the folder in use is the newer one, and that is the one Quit has to remove. Kept
  // at the old path, the last check would pass without testing the exit.
  themePath = newer;
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readData()["notes"][0]["body"], "kept");
  EXPECT_FALSE(fileExists(themePath)) << "the icon folder is removed at exit";
}

}  // namespace
}  // namespace quillora::testing

namespace quillora::testing {
namespace {

TEST_F(TrayTest, ExportWritesAByteForByteCopy) {
  spareFileChooserCriticals();
  writeData(R"({"notes":[{"uuid":"n1","body":"export me \u003cnow\u003e"}]})");
  auto quillora = startWithTray();
  const std::string target = output.file("exported.json");
  click(labels::kExportData);
  ASSERT_TRUE(chooseInFileDialog(*quillora, "Export Data", target));
  ASSERT_TRUE(waitUntil([&] { return fileExists(target); }));
  // Compares raw text, not parsed JSON, so the escapes in the body and the order of the keys count
  // too.
  EXPECT_EQ(readFile(target), readFile(dataPath()));

  // Exporting onto that file asks before replacing it.
  writeFile(target, "older export");
  // The target now holds a text unlike the data file, so it can be seen whether and when it is
  // replaced.
  click(labels::kExportData);
  ASSERT_TRUE(chooseInFileDialog(*quillora, "Export Data", target));
  std::string question;
  ASSERT_TRUE(waitUntil([&] {
    question = findWindow(quillora->pid(), "");
    return !question.empty();
  })) << "no confirmation before replacing";
  // Read while the question is still open: until it is answered the older file must be untouched.
  EXPECT_EQ(readFile(target), "older export");
  // xdotool sends keys to whatever window has the focus, so the question gets it first. Return
  // then accepts the replacement, which the wait below sees in the file.
  xdotool({"windowfocus", "--sync", question});
  xdotool({"key", "Return"});
  ASSERT_TRUE(waitUntil([&] { return readFile(target) == readFile(dataPath()); }));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, ImportMergesByUuidAndOpenNotesShowTheImportedText) {
  spareFileChooserCriticals();
  // Together the two files cover each case of the merge: `open0000` is in both and takes the
  // imported text, `other000` is only here and stays, `new00000` is only in the import and is
  // added. That gives 3 notes, not 4.
  writeData(
      R"({"notes":[{"uuid":"open0000","body":"old text"},{"uuid":"other000","body":"other"}]})");
  const std::string imported = output.file("import.json");
  writeFile(
      imported,
      R"({"notes":[{"uuid":"open0000","body":"imported text"},{"uuid":"new00000","body":"new"}]})");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  click(labels::kImportData);
  ASSERT_TRUE(chooseInFileDialog(*quillora, "Import Data", imported));
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 3; }));
  // A tray host shows the note list as it is told: it has the imported notes at once.
  std::vector<std::string> listed;
  EXPECT_TRUE(waitUntil([&] {
    const MenuEntry root = tray_->layout();
    const MenuEntry* list = TrayClient::find(root, labels::kNoteList);
    // Emptied on each try; otherwise the labels of several reads would add up, and the count could
    // reach 3 by chance.
    listed.clear();
    // While the submenu is missing the loop runs over an empty vector, so the wait goes on and no
    // null pointer is followed. Both branches give a vector by value, which the loop keeps alive
    // until it ends.
    for (const auto& child : list != nullptr ? list->children : std::vector<MenuEntry>{}) {
      listed.push_back(child.label);
    }
    return listed.size() == 3;
  })) << listed.size();
  // The order counts: the merged note keeps its place at the head with its new text, and the added
  // one comes last.
  EXPECT_EQ(listed, (std::vector<std::string>{"\xF0\x9F\x97\x92\xEF\xB8\x8F imported text",
                                              "\xF0\x9F\x97\x92\xEF\xB8\x8F other",
                                              "\xF0\x9F\x97\x92\xEF\xB8\x8F new"}));
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  json notes = readData()["notes"];
  ASSERT_EQ(notes.size(), 3u);
  std::map<std::string, std::string> bodies;
  // Collected by uuid, so these checks do not depend on the order of the notes in the file.
  for (const auto& note : notes) bodies[note["uuid"]] = note["body"];
  // Quit saves what the open windows hold. A window still showing `old text` would write it back
  // over the import, and this is where it would appear.
  EXPECT_EQ(bodies["open0000"], "imported text") << "the window shows, and saves, the import";
  EXPECT_EQ(bodies["other000"], "other");
  EXPECT_EQ(bodies["new00000"], "new");
}

TEST_F(TrayTest, ImportingTheExportKeepsTheNumberOfNotes) {
  spareFileChooserCriticals();
  writeData(R"({"notes":[{"uuid":"n1","body":"one"},{"uuid":"n2","body":"two"}]})");
  // The same notes, one of them edited since: merged by uuid, none is added.
  const std::string copy = output.file("same.json");
  writeFile(copy, R"({"notes":[{"uuid":"n1","body":"one"},{"uuid":"n2","body":"two, edited"}]})");
  auto quillora = startWithTray();
  click(labels::kImportData);
  ASSERT_TRUE(chooseInFileDialog(*quillora, "Import Data", copy));
  // Quit follows the dialog without a wait for the merge, so an import that has been accepted must
  // reach the final save.
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  json data = readData();
  ASSERT_EQ(data["notes"].size(), 2u);
  std::map<std::string, std::string> bodies;
  for (auto& note : data["notes"]) bodies[note["uuid"]] = note["body"];
  // Two notes would also be the count if nothing had been imported; the text `two, edited`, found
  // only in the imported file, shows that the merge took place.
  EXPECT_EQ(bodies, (std::map<std::string, std::string>{{"n1", "one"}, {"n2", "two, edited"}}))
      << "the import did nothing";
}

TEST_F(TrayTest, ImportsThatFailSayWhyAndChangeNothing) {
  spareFileChooserCriticals();
  writeData(R"({"notes":[{"uuid":"n1","body":"one"}]})");
  const std::string notData = output.file("notes.txt");
  writeFile(notData, "just some text, not notes");
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  // A file that cannot be read, and one that can but is not a data file.
  for (const std::string& source : {std::string("/proc/self/mem"), notData}) {
    // `/proc/self/mem` can be opened, but reading it from the start fails because nothing is
    // mapped at address 0. That holds for root as well, whom a file without read permission would
    // not stop.
    click(labels::kImportData);
    ASSERT_TRUE(chooseInFileDialog(*quillora, "Import Data", source)) << source;
    std::string error;
    ASSERT_TRUE(waitUntil([&] {
      error = findWindow(quillora->pid(), "");
      return !error.empty();
    })) << "no error for "
        << source;
    xdotool({"windowfocus", "--sync", error});
    xdotool({"key", "Escape"});
    // The error must be gone before the next turn, which would otherwise take this window for its
    // own error and pass without one.
    ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "").empty(); }));
    EXPECT_EQ(visibleNotes(*quillora), 1u);
  }
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  // Asserted before the next line indexes the array. The count shows that neither failed import
  // added a note, the body that none replaced the text.
  ASSERT_EQ(readData()["notes"].size(), 1u);
  EXPECT_EQ(readData()["notes"][0]["body"], "one");
}

TEST_F(TrayTest, AboutAndHelpOpenFromTheTray) {
  writeData(R"({"notes":[]})");
  auto quillora = startWithTray();
  click(labels::kAbout);
  click(labels::kAbout);
  ASSERT_TRUE(waitUntil([&] {
    // `--all` makes xdotool require both the process and the name; by default a window matching
    // either would count. The anchors keep out titles that merely contain these words.
    return searchWindows({"--all", "--onlyvisible", "--pid", std::to_string(quillora->pid()),
                          "--name", "^About Quillora$"})
               .size() == 2;
  })) << "each click opens an About dialog of its own";
  click(labels::kHelp);
  std::string help;
  ASSERT_TRUE(waitUntil([&] {
    help = findWindow(quillora->pid(), "Help");
    return !help.empty();
  }));
  // Escape goes to the focused window, and two About dialogs are open as well, so Help is given
  // the focus first.
  xdotool({"windowfocus", "--sync", help});
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "Help").empty(); }));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(TrayTest, TerminateEndsTheProgramEvenWithADialogOpen) {
  writeData(R"({"notes":[{"uuid":"n1","body":"saved on the way out"}]})");
  for (const char* label : {labels::kHelp, labels::kExportData, labels::kImportData}) {
    // A new program for each label, on the file the previous one saved, so the note has to survive
    // three runs in a row.
    auto quillora = startWithTray();
    click(label);
    // Any of the three titles will do: the program is fresh in each turn and just one entry was
    // clicked, so only that dialog can be open.
    ASSERT_TRUE(waitUntil([&] {
      return !findWindow(quillora->pid(), "Help").empty() ||
             !findWindow(quillora->pid(), "Export Data").empty() ||
             !findWindow(quillora->pid(), "Import Data").empty();
    })) << label;
    // The dialog is left unanswered: ending the program must not wait for a reply that will not
    // come.
    quillora->sendSignal(SIGTERM);
    EXPECT_EQ(quillora->waitForExit(), 0) << label;
    // Status 0 alone would not show that the notes were kept, so the file is read after each exit.
    EXPECT_EQ(readData()["notes"][0]["body"], "saved on the way out");
  }
}

}  // namespace
}  // namespace quillora::testing
