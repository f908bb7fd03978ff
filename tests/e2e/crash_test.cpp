// The program killed at random moments while it saves: the data file is always whole and in its
// writing form, and no temporary file of an interrupted save outlives the next start.
#include <signal.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "e2e/quillora_fixture.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/json_writer.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

constexpr int kRounds = 24;
constexpr int kLongestRunMs = 1200;

class CrashTest : public QuilloraRun {
 protected:
  std::vector<std::string> configEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.file(".config"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> found;
    for (const auto& name : configEntries()) {
      if (name.rfind(".quillora.tmp-", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

TEST_F(CrashTest, KilledAtAnyMomentTheDataFileStaysWhole) {
  std::filesystem::create_directories(home.file(".config"));
  // Already in the writing form: a kill before the first save leaves it untouched.
  auto startingBytes =
      backend::encodeJson(backend::parseJson(R"({"notes":[{"uuid":"one00000","properties":)"
                                             R"({"position":[100,100]}},{"uuid":"two00000",)"
                                             R"("properties":{"position":[500,100]}}]})")
                              .value());
  ASSERT_TRUE(startingBytes.ok());
  writeFile(dataPath(), startingBytes.value());
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  std::vector<std::string> leftByTheKill;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto quillora = start();
    ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
    for (const auto& name : leftByTheKill) {
      EXPECT_FALSE(fileExists(home.file(".config/" + name))) << name << " outlived the start";
    }
    std::vector<std::string> windows;
    ASSERT_TRUE(waitUntil([&] {
      windows = visibleNoteWindows(*quillora);
      return windows.size() == 2;
    }));

    // Moves (a save after each pause) and typing with focus changes (a save at each change),
    // until the kill comes.
    const auto killAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % kLongestRunMs);
    for (int step = 0; std::chrono::steady_clock::now() < killAt; ++step) {
      const std::string& window = windows[step % 2];
      xdotool({"windowmove", window, std::to_string(100 + 37 * (step % 9)),
               std::to_string(100 + 23 * (step % 7))});
      xdotool({"windowfocus", window});
      xdotool({"type", std::to_string(round % 10)});
    }
    quillora->sendSignal(SIGKILL);
    ASSERT_EQ(quillora->waitForExit(), 128 + SIGKILL);
    leftByTheKill = temporaryFiles();

    const std::string bytes = readFile(dataPath());
    auto parsed = backend::parseJson(bytes);
    ASSERT_TRUE(parsed.ok()) << bytes;
    auto rewritten = backend::encodeJson(parsed.value());
    ASSERT_TRUE(rewritten.ok());
    EXPECT_EQ(rewritten.value(), bytes) << "not in the writing form";
    ASSERT_EQ(parsed.value()["notes"].size(), 2u);
  }

  auto last = start();
  ASSERT_TRUE(waitUntil([&] { return running(*last); }));
  last->sendSignal(SIGTERM);
  ASSERT_EQ(last->waitForExit(), 0);
  // Whatever a kill interrupted, a whole run afterwards leaves no half-written file behind,
  // neither beside the data file nor among the day's copies.
  EXPECT_EQ(configEntries(),
            (std::vector<std::string>{".quillora.lock", "quillora", "quillora.backups"}));
  for (const auto& entry :
       std::filesystem::directory_iterator(home.file(".config/quillora.backups"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.rfind("quillora-", 0), 0u) << name;
  }
}

}  // namespace
}  // namespace quillora::testing
