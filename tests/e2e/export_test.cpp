// Exports that cannot go as usual: onto a file system that refuses changes of mode the copy is
// written all the same, and one that cannot be written says so in an error message.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e/tray_fixture.h"
#include "support/accessibility.h"

namespace quillora::testing {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class ExportTest : public TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    spareFileChooserCriticals();
  }

  // Exports through the tray menu to `target`; true once the chooser has taken it, and, for a
  // file that is there already, the question before replacing it has been answered with yes.
  bool exportTo(const ChildProcess& quillora, const std::string& target) {
    const bool replacing = fileExists(target);
    click(labels::kExportData);
    if (!chooseInFileDialog(quillora, "Export Data", target)) return false;
    if (!replacing) return true;
    std::string question;
    if (!waitUntil([&] {
          question = findWindow(quillora.pid(), "");
          return !question.empty();
        })) {
      return false;
    }
    return pressIn(question, "Return");
  }
};

TEST_F(ExportTest, AFileSystemThatRefusesModeChangesStillGetsTheCopiesAndTheSaves) {
  preload(REFUSE_MODE_LIBRARY);
  writeData(R"({"notes":[{"uuid":"n1","body":"my notes"}]})");
  ::chmod(dataPath().c_str(), 0644);
  const std::string fresh = output.file("new copy.json");
  const std::string older = output.file("older copy.json");
  writeFile(older, "an older export");
  ::chmod(older.c_str(), 0644);
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));

  for (const std::string& target : {fresh, older}) {
    ASSERT_TRUE(exportTo(*quillora, target)) << target;
    EXPECT_TRUE(waitUntil([&] { return readFile(target) == readFile(dataPath()); }))
        << target << " holds: " << readFile(target);
  }
  EXPECT_EQ(modeOf(fresh), 0600u) << "a new copy is private from the start";

  // The program's own saves replace its data file there just as well.
  click(labels::kNewNote);
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 2; }));
  click(labels::kQuit);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readData()["notes"].size(), 2u) << readFile(dataPath());
}

TEST_F(ExportTest, AnExportThatCannotBeDoneSaysWhy) {
  // The program reads the error message as a screen reader would.
  extraEnvironment["NO_AT_BRIDGE"] = "";
  // No note window: nothing saves, so nothing writes the data file again once it is gone.
  writeData(R"({"notes":[]})");
  const std::string copy = output.file("copy.json");
  struct Case {
    std::string what;
    std::string target;
    std::function<void()> before;
    // What the reason under the message names.
    std::string named;
  };
  const std::vector<Case> cases = {
      {"a folder where no file can be made", "/proc/exported.json", [] {}, "/proc/"},
      {"a data file removed from under the program", copy,
       [&] { std::filesystem::remove(dataPath()); }, dataPath()},
  };
  auto quillora = startWithTray();
  const Accessible program = Accessible::application(quillora->pid());
  ASSERT_TRUE(program);
  for (const Case& c : cases) {
    c.before();
    ASSERT_TRUE(exportTo(*quillora, c.target)) << c.what;
    const Accessible message =
        program.waitFor([](const Accessible& object) { return object.roleName() == "alert"; });
    ASSERT_TRUE(message) << c.what << ": no error message";
    EXPECT_EQ(message.name(), "Error") << c.what;
    EXPECT_TRUE(message.find("Error exporting data.")) << c.what;
    EXPECT_TRUE(message.waitFor([&](const Accessible& object) {
      return object.name().find(c.named) != std::string::npos;
    })) << c.what
        << ": the reason does not name " << c.named;
    const auto buttons = message.findAll(
        [](const Accessible& object) { return object.roleName() == "push button"; });
    ASSERT_EQ(buttons.size(), 1u) << c.what;
    EXPECT_EQ(buttons[0].name(), "Close") << c.what;
    ASSERT_TRUE(buttons[0].act("click")) << c.what;
    EXPECT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "").empty(); })) << c.what;
  }
  EXPECT_FALSE(fileExists(copy));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

}  // namespace
}  // namespace quillora::testing
