// A data file that cannot be read: the question at start, which tells where the file is kept,
// its "Backup" answer with the "Export Data" dialog, and the unreadable file kept aside whatever
// the answer.
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/quillora_fixture.h"
#include "quillora/backend/json_reader.h"
#include "support/accessibility.h"

namespace quillora::testing {
namespace {

class UnreadableFileTest : public QuilloraRun {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), unreadable);
    // The question is read as a screen reader reads it.
    extraEnvironment["NO_AT_BRIDGE"] = "";
  }

  // The one visible window of the program whose title matches, once it is there.
  std::string waitForWindow(const ChildProcess& process, const std::string& title) {
    std::string id;
    waitUntil([&] {
      id = findWindow(process.pid(), title);
      return !id.empty();
    });
    return id;
  }

  // Keys go through the X test extension to the focused window, as a keyboard's would.
  static void typeInto(const std::string& window, const std::vector<std::string>& keys) {
    xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> command = {"key"};
    command.insert(command.end(), keys.begin(), keys.end());
    xdotool(command);
  }

  // The question's window once it is there, with the line under the question.
  struct Question {
    std::string window;
    std::string detail;
  };
  Question waitForQuestion(const ChildProcess& process) {
    Question question{waitForWindow(process, ""), ""};
    if (question.window.empty()) return question;
    const Accessible dialog =
        Accessible::application(process.pid()).waitFor([](const Accessible& object) {
          return object.roleName() == "alert";
        });
    EXPECT_TRUE(dialog.find(kQuestion)) << "the question is not asked as it was";
    question.detail = dialog
                          .waitFor([](const Accessible& object) {
                            return object.roleName() == "label" && object.name() != kQuestion;
                          })
                          .name();
    return question;
  }

  std::vector<std::string> keptCopies() const {
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(home.file(".config"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("quillora.unreadable-", 0) == 0) kept.push_back(entry.path().string());
    }
    return kept;
  }

  bool freshDataFileWritten() const {
    auto parsed = backend::parseJson(readFile(dataPath()));
    return parsed.ok() && parsed.value().is_object() && parsed.value()["categories"].size() == 4u;
  }

  // The program started afresh over exactly one kept copy of the old bytes, and ends cleanly.
  void expectKeptAsideThenAFreshStart(ChildProcess& quillora) {
    ASSERT_TRUE(waitUntil([&] { return running(quillora) && freshDataFileWritten(); }));
    const auto kept = keptCopies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), unreadable);
    quillora.sendSignal(SIGTERM);
    EXPECT_EQ(quillora.waitForExit(), 0);
  }

  const std::string unreadable = "{\"notes\":[{\"body\":\"my only copy\xff\"}";
  static constexpr const char* kQuestion =
      "Error reading data file. Do you want to backup the current data?";
};

TEST_F(UnreadableFileTest, DeclinedBackupStillKeepsTheOldBytesAside) {
  auto quillora = start();
  const Question question = waitForQuestion(*quillora);
  ASSERT_FALSE(question.window.empty()) << "the question about the unreadable file did not appear";
  // While the question is open the old bytes are aside already, nothing has taken their place,
  // and the user is told where they are, on the screen and on standard error.
  const auto kept = keptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFile(kept[0]), unreadable);
  EXPECT_FALSE(fileExists(dataPath()));
  const std::string whereKept = "The unreadable file is kept as " + kept[0] + ".";
  EXPECT_EQ(question.detail, whereKept);
  EXPECT_NE(quillora->standardError().find(whereKept + "\n"), std::string::npos)
      << quillora->standardError();
  typeInto(question.window, {"Escape"});

  expectKeptAsideThenAFreshStart(*quillora);
}

TEST_F(UnreadableFileTest, BackupSavesAByteForByteCopyWhereTheUserChooses) {
  spareFileChooserCriticals();
  auto quillora = start({"-debug"});
  const Question question = waitForQuestion(*quillora);
  ASSERT_FALSE(question.window.empty());
  typeInto(question.window, {"Tab", "Return"});

  const std::string target = output.file("backup of my notes.json");
  ASSERT_TRUE(chooseInFileDialog(*quillora, "Export Data", target));

  ASSERT_TRUE(waitUntil([&] { return running(*quillora) && freshDataFileWritten(); }));
  EXPECT_EQ(readFile(target), unreadable);
  const auto kept = keptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFile(kept[0]), unreadable);
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
  EXPECT_NE(
      quillora->standardError().find("msg=\"Open: kept the unreadable data file\" path=" + kept[0]),
      std::string::npos);
}

// A system that will not move the file aside (renameat2 refused, as by an older kernel or a
// sandbox): the bytes are copied aside instead, or, when they cannot be, nothing is written
// over them.
class UnmovableFileTest : public UnreadableFileTest {
 protected:
  void SetUp() override {
    UnreadableFileTest::SetUp();
    preload(REFUSE_RENAME_LIBRARY);
  }

  // Starts the program and answers the question about the unreadable file with Cancel; the
  // line under the question goes to `detail`.
  std::unique_ptr<ChildProcess> startAndDecline(std::string& detail) {
    auto quillora = start();
    const Question question = waitForQuestion(*quillora);
    EXPECT_FALSE(question.window.empty())
        << "the question about the unreadable file did not appear";
    detail = question.detail;
    typeInto(question.window, {"Escape"});
    return quillora;
  }
};

TEST_F(UnmovableFileTest, AFileThatCannotBeMovedIsCopiedAsideBeforeTheFreshStart) {
  std::string detail;
  auto quillora = startAndDecline(detail);
  EXPECT_EQ(detail.rfind("The unreadable file is kept as ", 0), 0u) << detail;
  expectKeptAsideThenAFreshStart(*quillora);
}

TEST_F(UnmovableFileTest, AFileThatCannotBeKeptIsNeverWrittenOver) {
  // A folder where the data file should be: unreadable, and no bytes to copy.
  std::filesystem::remove(dataPath());
  std::filesystem::create_directory(dataPath());
  writeFile(dataPath() + "/inside", "kept as it is");
  std::string detail;
  auto quillora = startAndDecline(detail);
  EXPECT_NE(detail.find("could not be read, nor kept aside"), std::string::npos) << detail;
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_NE(quillora->standardError().find("could not be read, nor kept aside"), std::string::npos)
      << quillora->standardError();
  EXPECT_TRUE(std::filesystem::is_directory(dataPath()));
  EXPECT_EQ(readFile(dataPath() + "/inside"), "kept as it is");
  EXPECT_TRUE(keptCopies().empty());
}

}  // namespace
}  // namespace quillora::testing
