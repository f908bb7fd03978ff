// Hundreds of notes and notes of much text, as a demanding user has them: what a start writes,
// how soon the program ends, and a large text kept whole.
#include <signal.h>

#include <filesystem>

#include "e2e/quillora_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// SIGTERM ends the program within this time; a sanitized build is slower at everything.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kTerminateDeadline = 10000ms;
#else
constexpr auto kTerminateDeadline = 2000ms;
#endif

constexpr const char* kOnePixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg"
    "==";

class LargeSets : public QuilloraRun {
 protected:
  void writeData(const json& data) {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), data.dump());
  }

  // The writes of the data file the program reported in its debug records.
  static int savesIn(const ChildProcess& process) {
    const std::string log = process.standardError();
    int saves = 0;
    for (auto at = log.find("Save: file written successfully"); at != std::string::npos;
         at = log.find("Save: file written successfully", at + 1)) {
      ++saves;
    }
    return saves;
  }
};

TEST_F(LargeSets, HundredsOfNotesStartWithAWriteOrTwoAndEndAtOnce) {
  constexpr int kNotes = 300;
  json notes = json::array();
  for (int i = 0; i < kNotes; ++i) {
    char uuid[16];
    std::snprintf(uuid, sizeof uuid, "n%07d", i);
    json properties = {{"position", {20 + 40 * (i % 25), 20 + 60 * (i / 25)}},
                       {"size", {200, 120}}};
    // Half the notes hold a picture: showing one is no edit that writes the file at once.
    if (i % 2 == 0) {
      properties.update({{"has_image", true},
                         {"image", kOnePixelPng},
                         {"image_format", "png"},
                         {"image_position", 2}});
    }
    notes.push_back(
        {{"uuid", uuid}, {"body", "Note " + std::to_string(i)}, {"properties", properties}});
  }
  writeData({{"notes", notes}});
  auto quillora = start({"-debug"});
  ASSERT_TRUE(waitUntil([&] { return visibleNoteWindows(*quillora).size() == kNotes; }, 120000ms));
  // The windows have placed themselves once a write came and a while passes without another.
  int saves = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        saves = savesIn(*quillora);
        return saves > 0 && !waitUntil([&] { return savesIn(*quillora) != saves; }, 2000ms);
      },
      120000ms));
  EXPECT_LE(saves, 2);

  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(kTerminateDeadline), 0);
  const json saved = readData()["notes"];
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(kNotes));
  for (int i = 0; i < kNotes; ++i) {
    EXPECT_EQ(saved[i]["body"], notes[i]["body"]) << i;
    EXPECT_EQ(saved[i]["properties"]["has_image"], i % 2 == 0) << i;
  }
}

}  // namespace
}  // namespace quillora::testing
