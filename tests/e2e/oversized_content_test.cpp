// Notes whose text, stored size or font are far larger than the screen: the window stays on it
// whole, its text wraps and scrolls inside it, and the program lives on to save.
#include <signal.h>

#include <filesystem>

#include "e2e/quillora_fixture.h"
#include "e2e/window_geometry.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

class OversizedContent : public QuilloraRun {
 protected:
  void writeData(const json& data) {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), data.dump());
  }

  static json note(const std::string& uuid, const std::string& body, json position, json size) {
    return {{"uuid", uuid},
            {"body", body},
            {"properties", {{"position", std::move(position)}, {"size", std::move(size)}}}};
  }

  std::string windowOf(const ChildProcess& process, const std::string& uuid) {
    std::string id;
    waitUntil([&] {
      id = findWindow(process.pid(), "Dirira Divad - " + uuid);
      return !id.empty();
    });
    return id;
  }

  // SIGTERM saves and ends with status 0; the saved notes, or null.
  json stopAndRead(ChildProcess& process) {
    process.sendSignal(SIGTERM);
    EXPECT_EQ(process.waitForExit(), 0) << process.standardError();
    return readData()["notes"];
  }

  const Geometry screen = screenSize();
};

// How many pixels of the window are in the given colour ("#RRGGBB").
long pixelsIn(const std::string& window, const std::string& colour) {
  const std::string text = runCommand({"import", "-window", window, "-depth", "8", "txt:-"});
  long count = 0;
  for (auto at = text.find(colour); at != std::string::npos; at = text.find(colour, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(OversizedContent, AStoredUnbrokenWordWrapsInsideTheNote) {
  const std::string word(3300, 'w');
  writeData({{"notes", {note("longword", word, {100, 100}, {350, 250})}}});
  auto quillora = start();
  const std::string window = windowOf(*quillora, "longword");
  ASSERT_FALSE(window.empty()) << quillora->standardError();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  const Geometry shown = geometryOf(window);
  EXPECT_TRUE(whollyOn(shown, screen)) << shown.width << " x " << shown.height;
  EXPECT_EQ(shown.width, 350);
  EXPECT_EQ(stopAndRead(*quillora)[0]["body"], word);
}

TEST_F(OversizedContent, APastedUnbrokenWordWrapsInsideTheNote) {
  writeData({{"notes", {note("pasted00", "", {100, 100}, {350, 250})}}});
  const std::string word = "https://example.org/" + std::string(3980, 'q');
  writeFile(output.file("word.txt"), word);
  auto quillora = start();
  const std::string window = windowOf(*quillora, "pasted00");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  TempDir clipOutput;
  ChildProcess clip(
      {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-i", output.file("word.txt")}, {},
      clipOutput.path());
  ASSERT_TRUE(waitUntil([&] {
    return runCommand({"xclip", "-selection", "clipboard", "-o"}).size() == word.size();
  }));
  xdotool({"windowfocus", "--sync", window});
  // The paste, then a new note: the pasted note loses the focus and saves its text.
  xdotool({"key", "--delay", "50", "ctrl+v", "ctrl+n"});
  ASSERT_TRUE(waitUntil([&] {
    const json notes = readData()["notes"];
    return notes.size() == 2 && notes[0]["body"] == word;
  })) << quillora->standardError();
  const Geometry shown = geometryOf(window);
  EXPECT_TRUE(whollyOn(shown, screen)) << shown.width << " x " << shown.height;
  EXPECT_EQ(stopAndRead(*quillora)[0]["body"], word);
}

// The text drawn in red on the note: two blocks, a column of dots, and many blocks at its end,
// so that the count of red pixels tells whether the end is in view.
struct LongText {
  const char* what;
  int lines;
  int lineLength;
};

class LongNote : public OversizedContent, public ::testing::WithParamInterface<LongText> {};

TEST_P(LongNote, StaysWithinTheScreenAndScrollsToItsEnd) {
  const LongText& c = GetParam();
  const std::string block = "\u2588";
  std::string body = block + block + "\n";
  for (int i = 0; i < c.lines; ++i) body += "." + std::string(c.lineLength - 1, ' ') + "\n";
  for (int i = 0; i < 16; ++i) body += block;
  writeData({{"categories", {{"red", {{"name", "Red"}, {"textcolor", {1, 0, 0}}}}}},
             {"properties", {{"default_cat", "red"}}},
             {"notes", {note("longnote", body, {100, 100}, {350, 250})}}});
  auto quillora = start();
  // A big note may take its time to start.
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }, 120000ms)) << c.what;
  const std::string window = windowOf(*quillora, "longnote");
  ASSERT_FALSE(window.empty());
  const Geometry shown = geometryOf(window);
  EXPECT_TRUE(whollyOn(shown, screen)) << c.what << ": " << shown.width << " x " << shown.height;
  // The beginning is in view, not the blocks at the end.
  constexpr long kBlocksInView = 1500;
  ASSERT_TRUE(waitUntil([&] { return pixelsIn(window, "#FF0000") > 200; })) << c.what;
  EXPECT_LT(pixelsIn(window, "#FF0000"), kBlocksInView) << c.what;
  xdotool({"windowfocus", "--sync", window});
  xdotool({"key", "ctrl+End"});
  EXPECT_TRUE(waitUntil([&] { return pixelsIn(window, "#FF0000") > kBlocksInView; }, 120000ms))
      << c.what << ": the end never came into view";
  EXPECT_TRUE(whollyOn(geometryOf(window), screen)) << c.what;
  const json saved = stopAndRead(*quillora);
  EXPECT_EQ(saved[0]["body"], body) << c.what;
  EXPECT_LE(saved[0]["properties"]["size"][1].get<double>(), screen.height) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, LongNote,
                         ::testing::Values(LongText{"120 short lines", 120, 2},
                                           LongText{"a megabyte", 16384, 64}));

// A stored size or a category font far beyond the screen.
struct Oversized {
  const char* what;
  json size;
  const char* font;
};

class OversizedNote : public OversizedContent, public ::testing::WithParamInterface<Oversized> {};

TEST_P(OversizedNote, IsShownWhollyOnTheScreen) {
  const Oversized& c = GetParam();
  writeData({{"categories", {{"big", {{"name", "Big"}, {"font", c.font}}}}},
             {"properties", {{"default_cat", "big"}}},
             {"notes", {note("oversize", "Some words in a note", {800, 10}, c.size)}}});
  auto quillora = start();
  const std::string window = windowOf(*quillora, "oversize");
  ASSERT_FALSE(window.empty()) << c.what;
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); })) << c.what;
  Geometry shown;
  EXPECT_TRUE(waitUntil([&] {
    shown = geometryOf(window);
    return whollyOn(shown, screen);
  })) << c.what
      << ": " << shown.x << "," << shown.y << " " << shown.width << " x " << shown.height;
  const json size = stopAndRead(*quillora)[0]["properties"]["size"];
  EXPECT_LE(size[0].get<double>(), screen.width) << c.what;
  EXPECT_LE(size[1].get<double>(), screen.height) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OversizedNote,
    ::testing::Values(Oversized{"a stored size of 1e9 by 1e12", {1e9, 1e12}, "Sans 12"},
                      Oversized{"a 999-point font", {350, 250}, "NoSuchFont 999"}));

}  // namespace
}  // namespace quillora::testing
