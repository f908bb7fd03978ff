// Note windows driven from outside as a user does: what window managers see, where windows come
// back, the keyboard accelerators, typing, dragging and the colours on screen.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "e2e/quillora_fixture.h"
#include "e2e/window_geometry.h"
#include "quillora/backend/json_reader.h"
#include "support/data_file_writes.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// The colours of a window's pixels, as "#RRGGBB", one per pixel in reading order.
std::vector<std::string> pixelsOf(const std::string& window, const std::string& crop) {
  // An empty list means that there was no window or no readable picture, so callers poll until the
  // list holds what they expect.
  std::vector<std::string> pixels;
  if (window.empty()) return pixels;
  // ImageMagick's txt output opens with a header line that starts with '#', then gives one line
  // per pixel, such as "0,0: (50,132,255)  #3284FF  ...". The header is skipped below, along with
  // lines that hold no colour.
  std::istringstream text(
      runCommand({"import", "-window", window, "-crop", crop, "-depth", "8", "txt:-"}));
  std::string line;
  while (std::getline(text, line)) {
    const auto hash = line.find('#');
    if (line.rfind("#", 0) == 0 || hash == std::string::npos) continue;
    // Seven characters are the '#' and three two-digit channels; alpha digits, if the picture has
    // them, are cut off.
    pixels.push_back(line.substr(hash, 7));
  }
  return pixels;
}

// A test writes the data file first, starts the program on it, drives the windows with xdotool and
// judges by the screen and by the file read back. The helpers that wait return the last thing seen
// instead of failing, so each test checks their result itself.
class NoteWindows : public QuilloraRun {
 protected:
  // Call it before start(), which is to find this file. An existing directory is no error and the
  // old text is replaced, so a test may call it again for another round.
  void writeData(const std::string& text) {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), text);
  }

  // The visible note windows of the program, once there are `count` of them.
  std::vector<std::string> waitForNotes(const ChildProcess& process, std::size_t count) {
    std::vector<std::string> windows;
    // The wait's result is dropped on purpose: after a timeout the last list goes back, and the
    // caller's check of the size reports how many windows there really were.
    waitUntil([&] {
      windows = visibleNoteWindows(process);
      return windows.size() == count;
    });
    return windows;
  }

  // Window titles carry the first eight characters of the uuid, so these tests use uuids that
  // differ within them. The result is empty when no such window appears in time.
  std::string windowTitled(const ChildProcess& process, const std::string& shortId) {
    std::string id;
    waitUntil([&] {
      id = findWindow(process.pid(), "Dirira Divad - " + shortId);
      return !id.empty();
    });
    return id;
  }

  // With --sync xdotool returns only once the window has the focus, so keys sent next do not land
  // in the window before it.
  static void focus(const std::string& window) { xdotool({"windowfocus", "--sync", window}); }
  // The keys go to whichever window has the focus, so focus the right one first. All names travel
  // in one xdotool call, in order, 20 ms apart.
  static void keys(const std::vector<std::string>& names) {
    std::vector<std::string> command = {"key", "--delay", "20"};
    command.insert(command.end(), names.begin(), names.end());
    xdotool(command);
  }

  // The file is read only after the exit, so it holds whatever the program wrote while ending. The
  // exit code is checked with EXPECT because googletest's ASSERT macros cannot be used in a
  // function that returns a value.
  json stopAndRead(ChildProcess& process) {
    process.sendSignal(SIGTERM);
    EXPECT_EQ(process.waitForExit(), 0);
    return backend::parseJson(readFile(dataPath())).value();
  }
};

TEST_F(NoteWindows, WindowManagersSeeTitleRoleAndClassOfTheNote) {
  // This uuid is longer than eight characters to show that only its first group reaches the title,
  // the role and the class.
  writeData(R"({"notes":[{"uuid":"5eed1234-aaaa-4bbb-8ccc-000000000000"}]})");
  auto quillora = start();
  const std::string window = windowTitled(*quillora, "5eed1234");
  ASSERT_FALSE(window.empty());
  std::string props;
  ASSERT_TRUE(waitUntil([&] {
    props = runCommand({"xprop", "-id", window, "WM_CLASS", "WM_WINDOW_ROLE", "WM_NAME"});
    // xprop prints the instance name and then the class name, so this one search, which runs
    // across the quotes and comma between them, checks both names and their order.
    return props.find("quillora-note-5eed1234\", \"Quillora-Note-5eed1234\"") != std::string::npos;
  })) << props;
  EXPECT_NE(props.find("WM_WINDOW_ROLE(STRING) = \"quillora-note-5eed1234\""), std::string::npos);
  EXPECT_NE(props.find("\"Dirira Divad - 5eed1234\""), std::string::npos);
}

TEST_F(NoteWindows, StoredPlacesComeBackAndOthersCascade) {
  // Only the first note has a place. The other two cascade from 40,40 in steps of 30, giving 40,40
  // and 70,70, at the default size of 350x250; the placed note uses up no step.
  writeData(R"({"notes":[{"uuid":"placed00","properties":{"position":[300,200],"size":[400,300]}},)"
            R"({"uuid":"second00"},{"uuid":"third000"}]})");
  auto quillora = start();
  ASSERT_EQ(waitForNotes(*quillora, 3).size(), 3u);
  Geometry placed;
  Geometry second;
  Geometry third;
  // All three are measured again on each poll because a window can be found before it has reached
  // its place. The values stay outside the lambda for the failure message and the checks below.
  ASSERT_TRUE(waitUntil([&] {
    placed = geometryOf(windowTitled(*quillora, "placed00"));
    second = geometryOf(windowTitled(*quillora, "second00"));
    third = geometryOf(windowTitled(*quillora, "third000"));
    return placed.x == 300 && second.x == 40 && third.x == 70;
  })) << placed.x
      << " " << second.x << " " << third.x;
  EXPECT_EQ(placed.y, 200);
  EXPECT_EQ(placed.width, 400);
  EXPECT_EQ(placed.height, 300);
  EXPECT_EQ(second.y, 40);
  EXPECT_EQ(second.width, 350);
  EXPECT_EQ(second.height, 250);
  EXPECT_EQ(third.y, 70);

  // After a restart every note, cascaded ones included, is where it was.
  json saved = stopAndRead(*quillora);
  // This run reads the file that the first one wrote, where the cascaded places are now stored
  // positions.
  auto again = start();
  ASSERT_EQ(waitForNotes(*again, 3).size(), 3u);
  ASSERT_TRUE(waitUntil([&] {
    return geometryOf(windowTitled(*again, "placed00")).x == 300 &&
           geometryOf(windowTitled(*again, "second00")).x == 40 &&
           geometryOf(windowTitled(*again, "third000")).x == 70;
  }));
  EXPECT_EQ(geometryOf(windowTitled(*again, "placed00")).width, 400);
  // Index 1 is second00, as notes keep their order in the file.
  EXPECT_EQ(saved["notes"][1]["properties"]["position"], json({40.0, 40.0}));
}

TEST_F(NoteWindows, KeyboardAcceleratorsActLikeTheButtons) {
  // The note's category differs from the default one; were both c1, the test could not tell an
  // inherited category from the default.
  writeData(R"({"categories":{"c2":{"name":"Two"},"c1":{"name":"One"}},)"
            R"("properties":{"default_cat":"c1"},"notes":[{"uuid":"first000","cat":"c2"}]})");
  auto quillora = start();
  const std::string first = windowTitled(*quillora, "first000");
  ASSERT_FALSE(first.empty());
  focus(first);
  // The lock comes before the new note, so the check below also shows that a new note does not
  // inherit it.
  keys({"ctrl+l"});
  keys({"ctrl+n"});
  const auto windows = waitForNotes(*quillora, 2);
  ASSERT_EQ(windows.size(), 2u);

  // Both windows are up by now, so the stop cannot overtake the handling of Ctrl+N.
  json saved = stopAndRead(*quillora);
  ASSERT_EQ(saved["notes"].size(), 2u);
  EXPECT_EQ(saved["notes"][0]["properties"]["locked"], true);
  EXPECT_EQ(saved["notes"][1]["cat"], "c2") << "a new note takes the category of its note";
  EXPECT_EQ(saved["notes"][1]["properties"]["locked"], false);
}

// A window manager that prevents focus stealing keeps the keyboard in the clicked note unless
// the new note asks for the focus with the time of the key press.
TEST_F(NoteWindows, ControlNGivesTheKeyboardToTheNewNote) {
  writeData(R"({"notes":[{"uuid":"first000","body":"old",)"
            R"("properties":{"position":[100,100],"size":[350,250]}}]})");
  auto quillora = start();
  const std::string first = windowTitled(*quillora, "first000");
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(waitForNotes(*quillora, 1).size(), 1u);
  // Without a window manager nothing turns a click into a change of focus, so the focus is then
  // set directly.
  if (windowManagerRuns()) {
    // Into the text, as a user does: the window manager gives the note the focus.
    const Geometry g = geometryOf(first);
    // The middle of the note: at 100,100 with a size of 350x250 that is 275,225.
    xdotool({"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height / 2)});
    xdotool({"click", "1"});
  } else {
    focus(first);
  }
  // Ctrl+N must reach the first note, so the test waits until the X server names it as the focus
  // window.
  ASSERT_TRUE(waitUntil([&] { return xdotool({"getwindowfocus"}) == first; }));
  keys({"ctrl+n"});
  std::vector<std::string> windows = waitForNotes(*quillora, 2);
  ASSERT_EQ(windows.size(), 2u);
  // The list has no promised order, so the new window is the one that is not the first.
  const std::string added = windows[0] == first ? windows[1] : windows[0];
  EXPECT_TRUE(waitUntil([&] { return xdotool({"getwindowfocus"}) == added; }))
      << "the keyboard stayed in the old note";
  // No window is named here: the text goes where the keyboard is, which is the point of the test.
  xdotool({"type", "--delay", "10", "fresh"});
  // The focus leaves after the keys, in the same stream of events: the save it brings has them.
  focus(first);
  EXPECT_TRUE(waitUntil([&] {
    // The checks run in this order so that the lookup by key meets an object and index 1 exists.
    // The copy is not const because reading a missing key of a const json is undefined behaviour.
    json data = readData();
    return data.is_object() && data["notes"].size() == 2u && data["notes"][1]["body"] == "fresh";
  })) << readFile(dataPath());

  const json notes = stopAndRead(*quillora)["notes"];
  ASSERT_EQ(notes.size(), 2u);
  // None of the typed keys may have ended up in the old note.
  EXPECT_EQ(notes[0]["body"], "old");
  EXPECT_EQ(notes[1]["body"], "fresh");
}

TEST_F(NoteWindows, DeleteAsksFirstAndOnlyDeletesOnDelete) {
  writeData(R"({"notes":[{"uuid":"keep0000","body":"keep"},{"uuid":"drop0000","body":"drop"}]})");
  auto quillora = start();
  const std::string doomed = windowTitled(*quillora, "drop0000");
  ASSERT_FALSE(doomed.empty());
  ASSERT_EQ(waitForNotes(*quillora, 2).size(), 2u);

  // Focuses the doomed note, presses Ctrl+W and returns the id of the question's window, or an
  // empty string if none came in time.
  const auto ask = [&] {
    focus(doomed);
    keys({"ctrl+w"});
    std::string question;
    waitUntil([&] {
      question = findWindow(quillora->pid(), "");
      return !question.empty();
    });
    return question;
  };
  std::string question = ask();
  ASSERT_FALSE(question.empty()) << "no confirmation appeared";
  focus(question);
  keys({"Escape"});
  // The first question must be gone before ask() runs again, or the second call would find the old
  // window and take it for a new one.
  ASSERT_TRUE(waitUntil([&] { return findWindow(quillora->pid(), "").empty(); }));
  EXPECT_EQ(waitForNotes(*quillora, 2).size(), 2u) << "Cancel deletes nothing";

  question = ask();
  ASSERT_FALSE(question.empty());
  focus(question);
  // Tab leaves the button that has the focus at first and Return presses the next one, which
  // deletes.
  keys({"Tab", "Return"});
  ASSERT_EQ(waitForNotes(*quillora, 1).size(), 1u);
  // Checked while the program still runs, so a write made on exit cannot be mistaken for this one.
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"].size() == 1u; }))
      << "deleting writes the data file at once";
  EXPECT_EQ(readData()["notes"][0]["body"], "keep");
  EXPECT_EQ(stopAndRead(*quillora)["notes"].size(), 1u);
}

TEST_F(NoteWindows, TypedTextIsSavedWhenTheNoteLosesFocus) {
  writeData(R"({"notes":[{"uuid":"typed000"},{"uuid":"other000"}]})");
  auto quillora = start();
  const std::string typed = windowTitled(*quillora, "typed000");
  const std::string other = windowTitled(*quillora, "other000");
  ASSERT_FALSE(typed.empty());
  ASSERT_FALSE(other.empty());
  focus(typed);
  // The characters <, > and & are there to show that they come through typing and saving as plain
  // text.
  xdotool({"type", "--delay", "10", "Buy milk <2L> & eggs"});
  focus(other);
  ASSERT_TRUE(waitUntil([&] {
    json data = readData();
    return data.is_object() && data["notes"].size() == 2u &&
           data["notes"][0]["body"] == "Buy milk <2L> & eggs";
  })) << readFile(dataPath());
  EXPECT_NE(readFile(dataPath()).find("Buy milk \\u003c2L\\u003e \\u0026 eggs"), std::string::npos);
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(NoteWindows, UndoneAndRedoneWordsReachTheDataFileWhenTheNoteLosesFocus) {
  writeData(R"({"notes":[{"uuid":"typed000","body":"List:"},{"uuid":"other000"}]})");
  auto quillora = start();
  const std::string typed = windowTitled(*quillora, "typed000");
  const std::string other = windowTitled(*quillora, "other000");
  ASSERT_FALSE(typed.empty());
  ASSERT_FALSE(other.empty());
  // Each expected body below differs from the one saved before it, so a file left over from the
  // previous step cannot satisfy the wait.
  const auto savedBody = [&](const std::string& body) {
    return waitUntil([&] {
      json data = readData();
      return data.is_object() && data["notes"].size() == 2u && data["notes"][0]["body"] == body;
    });
  };
  focus(typed);
  // Puts the cursor behind the loaded "List:", so the typed words are appended to it.
  keys({"ctrl+End"});
  xdotool({"type", "--delay", "10", " milk eggs"});
  // Undo goes word by word: one step turns "List: milk eggs" into "List: milk".
  keys({"ctrl+z"});
  focus(other);
  EXPECT_TRUE(savedBody("List: milk")) << readFile(dataPath());
  focus(typed);
  keys({"ctrl+shift+z"});
  focus(other);
  EXPECT_TRUE(savedBody("List: milk eggs")) << readFile(dataPath());
  focus(typed);
  // One undo more than the two typed words. The third finds nothing left to undo and must not
  // empty the note.
  keys({"ctrl+z", "ctrl+z", "ctrl+z"});
  focus(other);
  EXPECT_TRUE(savedBody("List:")) << "the loaded text stays: " << readFile(dataPath());
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(NoteWindows, DraggingWritesTheDataFileOnceAfterTheDragEnds) {
  writeData(
      R"({"notes":[{"uuid":"dragged0","properties":{"position":[100,100],"size":[350,250]}}]})");
  // Watching begins before the start so that the write of the start-up is seen, and can be waited
  // for, before the drag.
  DataFileWrites writes(home.file(".config"), "quillora");
  const auto newWrites = [&] { return writes.count(); };
  auto quillora = start();
  const std::string window = windowTitled(*quillora, "dragged0");
  ASSERT_FALSE(window.empty());
  // Let the start-up settle: the window's first configure event schedules a write of its own.
  ASSERT_TRUE(waitUntil([&] { return newWrites() > 0; }, 5000ms));

  // Press on the top drag area and move in steps for about two seconds.
  xdotool({"mousemove", "260", "115"});
  // The press is 160 pixels right of and 15 below the note's corner at 100,100. The 40 steps of 5
  // and 3 pixels end at 460,235, a move of 200,120, and with 50 ms each take two seconds.
  xdotool({"mousedown", "1"});
  for (int step = 1; step <= 40; ++step) {
    xdotool({"mousemove", std::to_string(260 + 5 * step), std::to_string(115 + 3 * step)});
    usleep(50000);
  }
  xdotool({"mouseup", "1"});
  const auto released = std::chrono::steady_clock::now();
  int seen = 0;
  // The counts of successive polls are added up. A write made during the drag would show at the
  // first poll, almost no time after the release, and so fail the 400 ms check below.
  ASSERT_TRUE(waitUntil([&] { return (seen += newWrites()) >= 1; }, 5000ms));
  const auto firstWrite = std::chrono::steady_clock::now();
  EXPECT_EQ(seen, 1);
  EXPECT_GE(firstWrite - released, 400ms) << "the write waits for the pause after the drag";
  // Keeps adding for another 1.5 seconds; a second write in that time makes the sum 2 and fails
  // the test.
  EXPECT_FALSE(waitUntil([&] { return (seen += newWrites()) > 1; }, 1500ms))
      << "a drag writes the data file once";

  const json position = readData()["notes"][0]["properties"]["position"];
  // The start at 100,100 plus the move of 200,120.
  EXPECT_EQ(position, json({300.0, 220.0}));
}

TEST_F(NoteWindows, NoteShowsItsCategoryColours) {
  // The body is three full-block characters in a large bold font, so the text fills whole areas
  // with its colour and does not consist mainly of blended edges.
  writeData(R"({"categories":{"red":{"name":"Red text","bgcolor_hsv":[0.6,0.8,1.0],)"
            R"("textcolor":[1,0,0],"font":"Sans Bold 40"}},"properties":{"default_cat":"red"},)"
            R"("notes":[{"uuid":"colour00","body":"\u2588\u2588\u2588",)"
            R"("properties":{"position":[50,50],"size":[350,250]}}]})");
  auto quillora = start();
  const std::string window = windowTitled(*quillora, "colour00");
  ASSERT_FALSE(window.empty());
  std::vector<std::string> corner;
  ASSERT_TRUE(waitUntil([&] {
    // A single pixel at 300,200, near the lower right corner of the 350x250 note and away from the
    // text.
    corner = pixelsOf(window, "1x1+300+200");
    // Hue 0.6, saturation 0.8 and value 1.0 give red 0.2, green 0.52 and blue 1.0. Of 255 that is
    // about 51, 132.6 and 255; the screen shows 50, 132 and 255, which is #3284FF.
    return corner.size() == 1 && corner[0] == "#3284FF";
  })) << (corner.empty() ? "no pixel" : corner[0]);
  const auto text = pixelsOf(window, "350x120+0+30");
  EXPECT_GT(std::count(text.begin(), text.end(), "#FF0000"), 100) << "the text is drawn in red";
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

}  // namespace
}  // namespace quillora::testing

namespace quillora::testing {
namespace {

TEST_F(NoteWindows, ANoteStoredOffScreenIsShownOnScreenAndOthersStayPut) {
  writeData(
      R"({"notes":[{"uuid":"far00000","properties":{"position":[5000,4000],"size":[300,200]}},)"
      R"({"uuid":"near0000","properties":{"position":[100,100],"size":[300,200]}}]})");
  // The expected place depends on the screen the test runs on, so it is measured and not assumed.
  const Geometry screen = screenSize();
  const int width = screen.width;
  const int height = screen.height;
  ASSERT_GT(width, 300);
  auto quillora = start();
  Geometry far;
  Geometry near;
  ASSERT_TRUE(waitUntil([&] {
    far = geometryOf(windowTitled(*quillora, "far00000"));
    near = geometryOf(windowTitled(*quillora, "near0000"));
    // The far note is moved just far enough to be wholly visible, its far edges on those of the
    // screen: on 1280x1024 a 300x200 note would come to 980,824.
    return far.x == width - 300 && far.y == height - 200 && near.x == 100;
  })) << far.x
      << "," << far.y << " on " << width << "x" << height;
  EXPECT_EQ(near.y, 100);
  const json notes = stopAndRead(*quillora)["notes"];
  // The corrected place is what gets saved, not the stored 5000,4000.
  EXPECT_EQ(notes[0]["properties"]["position"], json({width - 300.0, height - 200.0}));
  EXPECT_EQ(notes[1]["properties"]["position"], json({100.0, 100.0}));
}

TEST_F(NoteWindows, AClickOnTheDragStripDoesNotHoldBackTheNextSave) {
  writeData(R"({"notes":[{"uuid":"clicked0","properties":{"position":[100,100],"size":[350,250]}},)"
            R"({"uuid":"other000","properties":{"position":[600,100],"size":[350,250]}}]})");
  DataFileWrites writes(home.file(".config"), "quillora");
  auto quillora = start();
  const std::string clicked = windowTitled(*quillora, "clicked0");
  const std::string other = windowTitled(*quillora, "other000");
  ASSERT_FALSE(clicked.empty());
  ASSERT_FALSE(other.empty());
  // The pointer positions below are screen coordinates, so the note has to be in its place first.
  ASSERT_TRUE(waitUntil([&] { return geometryOf(clicked).x == 100; }));
  const bool windowManager = windowManagerRuns();
  const auto giveFocus = [&](const std::string& window) {
    // Under a window manager the window is activated through it; windowactivate needs one that
    // supports this, so otherwise the focus is set directly.
    xdotool({windowManager ? "windowactivate" : "windowfocus", "--sync", window});
  };
  giveFocus(clicked);
  // Press and release on the top drag area, without moving.
  xdotool({"mousemove", "260", "115"});
  // A press and a release with no motion between them start no drag, so no end of a drag follows
  // that could write the file.
  xdotool({"mousedown", "1"});
  xdotool({"mouseup", "1"});
  // Whatever the click and the start-up wrote has been written; from here on only leaving the
  // note can write the text.
  ASSERT_TRUE(writes.waitForQuiet());
  giveFocus(clicked);
  xdotool({"type", "--delay", "10", "after the click"});
  const auto saved = [&] { return readData()["notes"][0]["body"] == "after the click"; };
  if (windowManager) {
    // The user leaves with a press on the other note, whose button is still down when the
    // focus goes.
    xdotool({"mousemove", "775", "225"});
    // The pointer is at the middle of the other note: 600 + 350/2 is 775 and 100 + 250/2 is 225.
    // The button stays down until the save has been checked, so the release cannot be what brings
    // it.
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getwindowfocus"}) == other; }));
    EXPECT_TRUE(waitUntil(saved, 3000ms)) << "the press did not save: " << readFile(dataPath());
    xdotool({"mouseup", "1"});
  } else {
    giveFocus(other);
    EXPECT_TRUE(waitUntil(saved, 3000ms)) << "the focus change did not save";
  }
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(NoteWindows, AltF4UnderAWindowManagerHidesTheNoteAndKeepsIt) {
  if (!windowManagerRuns()) GTEST_SKIP() << "Alt+F4 belongs to a window manager";
  writeData(R"({"notes":[{"uuid":"closed00","properties":{"position":[100,100],"size":[350,250]}},)"
            R"({"uuid":"other000","properties":{"position":[600,100],"size":[350,250]}}]})");
  auto quillora = start();
  ASSERT_EQ(waitForNotes(*quillora, 2).size(), 2u);
  const std::string closed = windowTitled(*quillora, "closed00");
  xdotool({"windowactivate", "--sync", closed});
  // Typed right before the close and never followed by a change of focus from the test, so hiding
  // has to keep the text too.
  xdotool({"type", "--delay", "10", "not lost"});
  keys({"alt+F4"});
  ASSERT_EQ(waitForNotes(*quillora, 1).size(), 1u) << "Alt+F4 did not close the window";
  EXPECT_TRUE(findWindow(quillora->pid(), "Dirira Divad - closed00").empty());
  // Closing a note's window must not end the program.
  EXPECT_TRUE(running(*quillora));
  const json notes = stopAndRead(*quillora)["notes"];
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["uuid"], "closed00");
  EXPECT_EQ(notes[0]["body"], "not lost");
  EXPECT_EQ(notes[0]["properties"]["hidden"], true);
  EXPECT_EQ(notes[0]["properties"]["position"], json({100.0, 100.0}));
}

// The file says "hidden" as soon as the note is hidden: a kill before any later save must not
// bring the note back.
TEST_F(NoteWindows, AHiddenNoteStaysHiddenWhenTheProgramIsKilled) {
  struct Way {
    const char* name;
    bool needsWindowManager;
    // Gets the id of the note's window. The close by Alt+F4 ignores it, as its keys go to the note
    // that has the focus.
    std::function<void(const std::string&)> hide;
  };
  const std::vector<Way> ways = {
      {"the note menu's Hide", false,
       [&](const std::string& window) {
         openContextMenu(window);
         // Always on top, then Hide.
         keys({"Down", "Down", "Return"});
       }},
      {"a close from the window manager", true, [&](const std::string&) { keys({"alt+F4"}); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (way.needsWindowManager && !windowManagerRuns()) continue;
    // Each round writes the file anew, so the "hidden" saved by the round before does not carry
    // over.
    writeData(
        R"({"notes":[{"uuid":"hidden00","properties":{"position":[100,100],"size":[350,250]}},)"
        R"({"uuid":"other000","properties":{"position":[600,100],"size":[350,250]}}]})");
    auto quillora = start();
    ASSERT_EQ(waitForNotes(*quillora, 2).size(), 2u);
    const std::string window = windowTitled(*quillora, "hidden00");
    if (windowManagerRuns()) {
      xdotool({"windowactivate", "--sync", window});
    } else {
      focus(window);
    }
    xdotool({"type", "--delay", "10", "typed"});
    if (!windowManagerRuns()) {
      // Without a window manager the hidden note would lose the keyboard, and save for that,
      // after the hide; the keyboard goes elsewhere first, as a window manager's click does.
      focus(windowTitled(*quillora, "other000"));
    }
    // No save of the start or of the focus changes may come after the hide.
    DataFileWrites writes(home.file(".config"), "quillora");
    // Were a save still pending here, it could write "hidden" after the hide and let the test pass
    // without the hide saving anything itself.
    ASSERT_TRUE(writes.waitForQuiet());
    way.hide(window);
    ASSERT_EQ(waitForNotes(*quillora, 1).size(), 1u) << "the note was not hidden";
    EXPECT_TRUE(waitUntil([&] {
      // Not const: a key the file does not hold yet reads as null.
      json data = readData();
      return data.is_object() && data["notes"][0]["properties"]["hidden"] == true;
    })) << readFile(dataPath());
    // SIGKILL cannot be caught, so nothing is saved on the way out and the file stays as the hide
    // left it.
    quillora->sendSignal(SIGKILL);
    // A death by signal is reported as 128 plus its number, here 128 + 9 = 137.
    ASSERT_EQ(quillora->waitForExit(), 128 + SIGKILL);

    const json notes = readData()["notes"];
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]["body"], "typed");
    EXPECT_EQ(notes[0]["properties"]["position"], json({100.0, 100.0}));
    auto again = start();
    // The other note is waited for first: once it shows, the new run has come to showing notes,
    // and the missing window below means something.
    ASSERT_FALSE(windowTitled(*again, "other000").empty());
    ASSERT_TRUE(waitUntil([&] { return running(*again); }));
    EXPECT_TRUE(findWindow(again->pid(), "Dirira Divad - hidden00").empty())
        << "the hidden note came back shown";
    EXPECT_EQ(stopAndRead(*again)["notes"][0]["properties"]["hidden"], true);
  }
}

TEST_F(NoteWindows, ContextMenuMovesTheNoteToAnotherCategory) {
  writeData(
      R"({"categories":{"a":{"name":"Alpha","bgcolor_hsv":[0.6,0.8,1.0]},)"
      R"("b":{"name":"Beta","bgcolor_hsv":[0.1,0.9,1.0]}},)"
      R"("notes":[{"uuid":"menu0000","cat":"a","properties":{"position":[100,100],"size":[350,250]}}]})");
  auto quillora = start();
  const std::string window = windowTitled(*quillora, "menu0000");
  ASSERT_FALSE(window.empty());
  // The first colour must be on screen before the change, so that the second one is known to come
  // from the menu.
  ASSERT_TRUE(waitUntil(
      [&] { return pixelsOf(window, "1x1+200+150") == std::vector<std::string>{"#3284FF"}; }));
  // The keys below count only items that can be selected: three Downs reach Settings, the fourth
  // Alpha and the fifth Beta. An item added above the categories changes that number.
  openContextMenu(window);
  // Always on top, Hide, Settings, then the categories in name order: Alpha, Beta.
  keys({"Down", "Down", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][0]["cat"] == "b"; }))
      << readFile(dataPath());
  // Beta's hue 0.1, saturation 0.9 and value 1.0 give 1.0, 0.64 and 0.1, which of 255 are 255, 163
  // and 25, or #FFA319.
  EXPECT_TRUE(waitUntil(
      [&] { return pixelsOf(window, "1x1+200+150") == std::vector<std::string>{"#FFA319"}; }));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(NoteWindows, AlwaysOnTopIsKeptAndReachesTheWindowManager) {
  writeData(
      R"({"notes":[{"uuid":"above000","properties":{"position":[100,100],"size":[350,250]}}]})");
  auto quillora = start();
  const std::string window = windowTitled(*quillora, "above000");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitUntil([&] { return readData().is_object(); }));
  openContextMenu(window);
  // One Down selects the first item, Always on top.
  keys({"Down", "Return"});
  ASSERT_TRUE(waitUntil([&] {
    return readData()["notes"][0]["properties"]["always_on_top"] == true;
  })) << readFile(dataPath());
  // Without a window manager nobody maintains _NET_WM_STATE, so only the saved property can be
  // checked then.
  if (windowManagerRuns()) {
    EXPECT_TRUE(waitUntil([&] {
      return runCommand({"xprop", "-id", window, "_NET_WM_STATE"}).find("_NET_WM_STATE_ABOVE") !=
             std::string::npos;
    }));
  }
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
  // Read once more after the exit, as the program may write the file again while ending.
  EXPECT_EQ(readData()["notes"][0]["properties"]["always_on_top"], true);
}

}  // namespace
}  // namespace quillora::testing
