// Odd values in the data file (written by another program, a sync or a hand edit) cost the user
// nothing: the notes come up with their text, and the next save writes a valid file.
#include <signal.h>

#include <filesystem>
#include <limits>

#include "e2e/quillora_fixture.h"
#include "quillora/backend/json_writer.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

class OddValues : public QuilloraRun {
 protected:
  void writeData(const std::string& text) {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), text);
  }

  // Starts the program, waits for its one shown note, ends it with SIGTERM and returns what it
  // saved, which must be in the writing form.
  json runAndSave() {
    auto quillora = start();
    EXPECT_TRUE(waitUntil([&] {
      return running(*quillora) && visibleNoteWindows(*quillora).size() == 1u;
    })) << "the note window did not come";
    quillora->sendSignal(SIGTERM);
    EXPECT_EQ(quillora->waitForExit(), 0) << quillora->standardError();
    EXPECT_EQ(quillora->standardError().find("CRITICAL"), std::string::npos)
        << quillora->standardError();
    const std::string bytes = readFile(dataPath());
    auto parsed = backend::parseJson(bytes);
    EXPECT_TRUE(parsed.ok()) << bytes;
    if (!parsed.ok()) return json();
    EXPECT_EQ(backend::encodeJson(parsed.value()).value(), bytes) << "not in the writing form";
    return parsed.value();
  }
};

// GTK takes no text holding U+0000: the character shows (and is then saved) as U+FFFD, and the
// text around it stays.
TEST_F(OddValues, AStoredNulCharacterKeepsTheRestOfTheText) {
  writeData(R"({"notes":[{"uuid":"nul00000","body":"before\u0000after\nsecond line"}]})");
  const json saved = runAndSave();
  ASSERT_EQ(saved["notes"].size(), 1u);
  EXPECT_EQ(saved["notes"][0]["body"],
            "before\xEF\xBF\xBD"
            "after\nsecond line");
}

// One number too large for a real, even where the program does not look, leaves every note in
// place and the file readable.
TEST_F(OddValues, ANumberTooLargeForARealCostsNoNote) {
  writeData(
      R"({"properties":{"zoom":1e400},"notes":[{"uuid":"shown000","body":"kept"},)"
      R"({"uuid":"hidden00","body":"also kept","properties":{"hidden":true,"scale":-1e400}}]})");
  const json saved = runAndSave();
  ASSERT_EQ(saved["notes"].size(), 2u) << saved.dump();
  EXPECT_EQ(saved["notes"][0]["body"], "kept");
  EXPECT_EQ(saved["notes"][1]["body"], "also kept");
  EXPECT_EQ(saved["properties"]["zoom"], std::numeric_limits<double>::max());
  EXPECT_EQ(saved["notes"][1]["properties"]["scale"], std::numeric_limits<double>::lowest());
  EXPECT_TRUE(saved["categories"].empty()) << "a fresh set replaced the file";
}

}  // namespace
}  // namespace quillora::testing
