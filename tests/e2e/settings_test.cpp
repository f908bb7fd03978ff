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

  // Renames `from` to `to` and picks the icon set at `set` of the list; true when the dialog
  // shows both.
  static bool renameAndChooseSet(const Accessible& dialog, const std::string& from,
                                 const std::string& to, int set) {
    const Accessible name = dialog.waitFor(from + ": name");
    const Accessible icons = dialog.waitFor("Icon set");
    return name.setText(to) && icons.select(set) && dialog.waitFor(to + ": name");
  }
};

TEST_F(SettingsTest, FromTheTrayARenameAndAnIconSetReachTheDataFile) {
  auto quillora = startWithTray();
  click(labels::kSettings);
  const Accessible dialog = settingsDialog(*quillora);
  ASSERT_TRUE(dialog) << "no Settings dialog on the accessibility bus";
  // The sets are listed default, set-1, set-2.
  ASSERT_TRUE(renameAndChooseSet(dialog, "Work", "Office", 1));
  EXPECT_EQ(dialog.waitFor("Office").roleName(), "label") << "the default category's name";

  // The set is saved at once, the name with the next save.
  ASSERT_TRUE(waitUntil([&] { return readData()["properties"]["icon_set"] == "set-1"; }));
  const Accessible ok = dialog.find("OK");
  ASSERT_TRUE(ok.act("click"));
  ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "Settings").empty(); }));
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
  ASSERT_TRUE(renameAndChooseSet(dialog, "Personal", "Home", 2));
  ASSERT_TRUE(waitUntil([&] { return readData()["properties"]["icon_set"] == "set-2"; }));
  // Closing the dialog (Escape) answers it too; it saves nothing by itself.
  ASSERT_TRUE(pressIn(findWindow(quillora->pid(), "Settings"), "Escape"));
  ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "Settings").empty(); }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json data = readData();
  EXPECT_EQ(data["categories"]["p"]["name"], "Home");
  EXPECT_EQ(data["properties"]["icon_set"], "set-2");
}

}  // namespace
}  // namespace quillora::testing
