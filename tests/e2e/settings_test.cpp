// The Settings dialog driven as a screen reader user does, through the accessibility bus: opened
// from the tray and from a note's menu, a category renamed and an icon set chosen.
#include <signal.h>

#include "e2e/tray_fixture.h"
#include "e2e/window_geometry.h"
#include "support/accessibility.h"

namespace quillora::testing {
namespace {

class SettingsTest : public TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    // The program talks to the accessibility bus like any desktop program.
    extraEnvironment["NO_AT_BRIDGE"] = "";
    writeData(R"({"categories":{"w":{"name":"Work"},"p":{"name":"Personal"}},)"
              R"("properties":{"default_cat":"w"},)"
              R"("notes":[{"uuid":"note0000","cat":"p","properties":{"position":[100,100],)"
              R"("size":[350,250]}}]})");
  }

  // The open Settings dialog of the program, as the accessibility bus shows it.
  Accessible settingsDialog(const ChildProcess& process) {
    if (!waitUntil([&] { return !findWindow(process.pid(), "Settings").empty(); })) return {};
    return Accessible::application(process.pid()).waitFor("Settings");
  }

  // Picks the icon set at `set` of the list (saved at once), then renames `from` to `to`
  // (saved with the next save); true when the data file has the set and the dialog the name.
  bool chooseSetAndRename(const Accessible& dialog, int set, const std::string& expectedSet,
                          const std::string& from, const std::string& to) {
    const Accessible icons = dialog.waitFor("Icon set");
    if (!icons.select(set)) return false;
    if (!waitUntil([&] { return readData()["properties"]["icon_set"] == expectedSet; })) {
      return false;
    }
    const Accessible name = dialog.waitFor(from + ": name");
    return name.setText(to) && dialog.waitFor(to + ": name");
  }
};

TEST_F(SettingsTest, FromTheTrayARenameAndAnIconSetReachTheDataFile) {
  // No note window: nothing but the dialog writes the file while it is open.
  writeData(R"({"categories":{"w":{"name":"Work"},"p":{"name":"Personal"}},)"
            R"("properties":{"default_cat":"w"},"notes":[]})");
  auto quillora = startWithTray();
  click(labels::kSettings);
  const Accessible dialog = settingsDialog(*quillora);
  ASSERT_TRUE(dialog) << "no Settings dialog on the accessibility bus";
  // The sets are listed default, set-1, set-2.
  ASSERT_TRUE(chooseSetAndRename(dialog, 1, "set-1", "Work", "Office"));
  EXPECT_EQ(dialog.waitFor("Office").roleName(), "label") << "the default category's name";

  // OK closes the dialog, which saves nothing by itself: the rename waits for the next save.
  ASSERT_TRUE(dialog.find("OK").act("click"));
  ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "Settings").empty(); }));
  EXPECT_EQ(readData()["categories"]["w"]["name"], "Work");
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json data = readData();
  EXPECT_EQ(data["categories"]["w"]["name"], "Office");
  EXPECT_EQ(data["categories"]["p"]["name"], "Personal");
  EXPECT_EQ(data["properties"]["icon_set"], "set-1");
}

TEST_F(SettingsTest, FromANotesMenuTheSameDialogOpens) {
  auto quillora = startWithTray();
  std::string note;
  ASSERT_TRUE(waitUntil([&] {
    note = findWindow(quillora->pid(), "Dirira Divad - note0000");
    return !note.empty() && geometryOf(note).x == 100;
  }));
  openContextMenu(note);
  // Always on top, Hide, Settings.
  xdotool({"key", "--delay", "20", "Down", "Down", "Down", "Return"});
  const Accessible dialog = settingsDialog(*quillora);
  ASSERT_TRUE(dialog) << "no Settings dialog on the accessibility bus";
  ASSERT_TRUE(chooseSetAndRename(dialog, 2, "set-2", "Personal", "Home"));
  ASSERT_TRUE(dialog.find("OK").act("click"));
  ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "Settings").empty(); }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json data = readData();
  EXPECT_EQ(data["categories"]["p"]["name"], "Home");
  EXPECT_EQ(data["properties"]["icon_set"], "set-2");
}

}  // namespace
}  // namespace quillora::testing
