// A picture put on the clipboard by another program, pasted into a note with Control+V, kept
// in the data file, drawn again after a restart, and forgotten once it is deleted.
#include <signal.h>

#include <filesystem>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "e2e/quillora_fixture.h"
#include "e2e/window_geometry.h"
#include "support/accessibility.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

class PictureTest : public QuilloraRun {
 protected:
  // The program is not started here: each test does so itself, and the second one replaces the
  // data file first.
  void SetUp() override {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), R"({"notes":[{"uuid":"pasted00","body":"see:",)"
                          R"("properties":{"position":[100,100],"size":[350,250]}}]})");
    // A red picture, as any drawing program would offer it.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 120, 80);
    // The colour is given as RGBA, so this is full red, the "#FF0000" that redPixels() looks for.
    gdk_pixbuf_fill(pixbuf, 0xff0000ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, output.file("red.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
  }

  std::string noteWindow(const ChildProcess& process) {
    std::string id;
    waitUntil([&] {
      id = findWindow(process.pid(), "Dirira Divad - pasted00");
      // The window may be visible before it reaches its stored place, so x 100 is waited for too.
      // If it never gets there, the id last found is returned all the same.
      return !id.empty() && geometryOf(id).x == 100;
    });
    return id;
  }

  // Another program offers the red picture on the clipboard, as xclip holds it until another
  // program takes it (-quiet: in the foreground, so that the test ends it); none when it never
  // came.
  std::unique_ptr<ChildProcess> offerPicture() {
    auto clip = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-t",
                                 "image/png", "-i", output.file("red.png")},
        std::map<std::string, std::string>{}, clipOutput_.path());
    const bool offered = waitUntil([&] {
      return runCommand({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"})
                 .find("image/png") != std::string::npos;
    });
    return offered ? std::move(clip) : nullptr;
  }

  // How many pure red pixels the note shows.
  static long redPixels(const std::string& window) {
    // ImageMagick's txt format writes a line for each pixel with its colour in hex, at depth 8 as
    // #RRGGBB, so counting the colour's occurrences counts pixels. Blended shades of red are left
    // out.
    const std::string text = runCommand({"import", "-window", window, "-depth", "8", "txt:-"});
    long count = 0;
    for (std::size_t at = text.find("#FF0000"); at != std::string::npos;
         at = text.find("#FF0000", at + 1)) {
      ++count;
    }
    return count;
  }

 private:
  TempDir clipOutput_;
};

TEST_F(PictureTest, PastedFromAnotherProgramKeptAcrossARestartAndForgottenWhenDeleted) {
  auto quillora = start();
  std::string window = noteWindow(*quillora);
  ASSERT_FALSE(window.empty());
  const auto clip = offerPicture();
  ASSERT_TRUE(clip);
  xdotool({"windowfocus", "--sync", window});
  xdotool({"key", "ctrl+End", "ctrl+v"});
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][0]["properties"]["has_image"] == true; }))
      << readFile(dataPath());
  const json stored = readData()["notes"][0]["properties"];
  EXPECT_EQ(stored["image_format"], "png");
  EXPECT_EQ(stored["image_position"], 4.0);
  EXPECT_TRUE(waitUntil([&] { return redPixels(window) > 120 * 80 / 2; })) << "not drawn";
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readData()["notes"][0]["properties"]["image"], stored["image"]);

  auto again = start();
  window = noteWindow(*again);
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(waitUntil([&] { return redPixels(window) > 120 * 80 / 2; })) << "not drawn";
  // Deleting the text deletes the picture with it.
  xdotool({"windowfocus", "--sync", window});
  xdotool({"key", "ctrl+a", "Delete"});
  ASSERT_TRUE(waitUntil([&] {
    const json properties = readData()["notes"][0]["properties"];
    return properties["has_image"] == false && !properties.contains("image");
  })) << readFile(dataPath());
  again->sendSignal(SIGTERM);
  EXPECT_EQ(again->waitForExit(), 0);
}

TEST_F(PictureTest, ALockedNoteTakesNoPicture) {
  // Its text is read as a screen reader would, to know when every key was taken.
  extraEnvironment["NO_AT_BRIDGE"] = "";
  auto quillora = start();
  const std::string window = noteWindow(*quillora);
  ASSERT_FALSE(window.empty());
  const auto clip = offerPicture();
  ASSERT_TRUE(clip);
  xdotool({"windowfocus", "--sync", window});
  // Locked, the paste; unlocked again, a key that comes after it in the same stream.
  xdotool({"key", "--delay", "20", "ctrl+l", "ctrl+v", "ctrl+l", "ctrl+End", "exclam"});
  const Accessible text = Accessible::application(quillora->pid())
                              .waitFor("Dirira Divad - pasted00")
                              .waitForRole("text");
  ASSERT_TRUE(waitUntil([&] { return text.text() == "see:!"; })) << text.text();
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json note = readData()["notes"][0];
  EXPECT_EQ(note["body"], "see:!");
  EXPECT_EQ(note["properties"]["has_image"], false) << readFile(dataPath());
}

TEST_F(PictureTest, AStoredPictureOutlivesTheSavesOfARun) {
  const std::string picture =
      R"("has_image":true,"image":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==","image_format":"png","image_position":2)";
  // This replaces the file SetUp() wrote, and has to happen before the start.
  writeFile(dataPath(), R"({"notes":[{"uuid":"pasted00","body":"see:",)"
                        R"("properties":{)" +
                            picture + R"(,"position":[100,100],"size":[350,250]}}]})");
  const json before = readData()["notes"][0]["properties"];
  auto quillora = start();
  ASSERT_FALSE(noteWindow(*quillora).empty());
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const json after = readData()["notes"][0]["properties"];
  // The file written above has no "locked", so its presence proves that the run saved. Without
  // that, the comparisons below would pass on an untouched file.
  ASSERT_TRUE(after.contains("locked")) << "the run did not save";
  for (const char* key : {"has_image", "image", "image_format", "image_position"}) {
    EXPECT_EQ(after[key], before[key]) << key;
  }
  // Stricter than the loop above: JSON values compare equal for 2 and 2.0, but the text search
  // also needs the same order of keys and the same spelling of numbers.
  EXPECT_NE(readFile(dataPath()).find(picture), std::string::npos) << "byte for byte";
}

}  // namespace
}  // namespace quillora::testing
