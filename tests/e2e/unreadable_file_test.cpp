// A data file that cannot be read: the question at start, its "Backup" answer with the
// "Export Data" dialog, and the unreadable file kept aside whatever the answer.
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/quillora_fixture.h"
#include "quillora/backend/json_reader.h"

namespace quillora::testing {
namespace {

class UnreadableFileTest : public QuilloraRun {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), unreadable);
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
};

TEST_F(UnreadableFileTest, DeclinedBackupStillKeepsTheOldBytesAside) {
  auto quillora = start();
  const std::string question = waitForWindow(*quillora, "");
  ASSERT_FALSE(question.empty()) << "the question about the unreadable file did not appear";
  // Nothing is written while the question is open.
  EXPECT_EQ(readFile(dataPath()), unreadable);
  typeInto(question, {"Escape"});

  expectKeptAsideThenAFreshStart(*quillora);
}

TEST_F(UnreadableFileTest, BackupSavesAByteForByteCopyWhereTheUserChooses) {
  spareFileChooserCriticals();
  auto quillora = start({"-debug"});
  const std::string question = waitForWindow(*quillora, "");
  ASSERT_FALSE(question.empty());
  typeInto(question, {"Tab", "Return"});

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

  // Starts the program and answers the question about the unreadable file with Cancel.
  std::unique_ptr<ChildProcess> startAndDecline() {
    auto quillora = start();
    const std::string question = waitForWindow(*quillora, "");
    EXPECT_FALSE(question.empty()) << "the question about the unreadable file did not appear";
    typeInto(question, {"Escape"});
    return quillora;
  }
};

TEST_F(UnmovableFileTest, AFileThatCannotBeMovedIsCopiedAsideBeforeTheFreshStart) {
  auto quillora = startAndDecline();
  expectKeptAsideThenAFreshStart(*quillora);
}

TEST_F(UnmovableFileTest, AFileThatCannotBeKeptIsNeverWrittenOver) {
  // A folder where the data file should be: unreadable, and no bytes to copy.
  std::filesystem::remove(dataPath());
  std::filesystem::create_directory(dataPath());
  writeFile(dataPath() + "/inside", "kept as it is");
  auto quillora = startAndDecline();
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
