// The built program on Wayland with the window extension (a stand-in speaking its D-Bus
// interface): places read from it and sent back to it, and a hanging extension that costs one
// bounded wait and never a note.
#include <csignal>
#include <memory>

#include "support/accessibility.h"
#include "support/window_calls_standin.h"
#include "wayland/wayland_program.h"

namespace quillora::testing {
namespace {

constexpr std::uint32_t kFirstWindow = 11;
constexpr std::uint32_t kSecondWindow = 12;

class WaylandExtensionTest : public WaylandProgramTest {
 protected:
  void SetUp() override {
    WaylandProgramTest::SetUp();
    standIn_ = std::make_unique<WindowCallsStandIn>();
    ASSERT_TRUE(standIn_->ok());
    // The program's two note windows, wherever the compositor put them, and a window of another
    // program that happens to carry the same title.
    standIn_->setWindows({window(kFirstWindow, "one00000", 50, 60, 320, 210),
                          window(kSecondWindow, "two00000", 90, 80, 300, 200),
                          stranger(13, "one00000")});
  }

  static StandInWindow window(std::uint32_t id, const std::string& uuid, int x, int y, int width,
                              int height) {
    StandInWindow made;
    made.id = id;
    made.ownedByCaller = true;
    made.title = "Dirira Divad - " + uuid;
    made.wmClass = "quillora";
    made.x = x;
    made.y = y;
    made.width = width;
    made.height = height;
    return made;
  }

  static StandInWindow stranger(std::uint32_t id, const std::string& uuid) {
    StandInWindow made = window(id, uuid, 0, 0, 100, 100);
    made.ownedByCaller = false;
    made.pid = 1;
    return made;
  }

  // The user (or the shell) puts a window somewhere else.
  void placeWindow(std::uint32_t id, int x, int y, int width, int height) {
    auto windows = standIn_->windows();
    for (auto& each : windows) {
      if (each.id == id) {
        each.x = x;
        each.y = y;
        each.width = width;
        each.height = height;
      }
    }
    standIn_->setWindows(windows);
  }

  // The Move calls received from the `from`-th call on, as (id, x, y).
  std::vector<std::vector<long long>> movesSince(std::size_t from) const {
    std::vector<std::vector<long long>> moves;
    const auto calls = standIn_->calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].method == "Move") moves.push_back(calls[i].arguments);
    }
    return moves;
  }

  bool moved(std::size_t from, const std::vector<long long>& move) const {
    const auto moves = movesSince(from);
    return std::find(moves.begin(), moves.end(), move) != moves.end();
  }

  // A Move as in `moved`, and after it the program read the window's place back, which settles
  // its placement: a later change of place is the user's or the shell's.
  bool placedThere(std::size_t from, const std::vector<long long>& move) const {
    const auto calls = standIn_->calls();
    bool movedThere = false;
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].method == "Move" && calls[i].arguments == move) movedThere = true;
      if (movedThere && calls[i].method == "Details" && !calls[i].arguments.empty() &&
          calls[i].arguments[0] == move[0]) {
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<WindowCallsStandIn> standIn_;
};

TEST_F(WaylandExtensionTest, PlacesAreReadFromTheExtensionAndSentBackThroughMove) {
  writeTwoPlacedNotes();
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  EXPECT_TRUE(waitUntil([&] {
    return printed(*quillora, "[WindowCalls] Extension is available and enabled");
  })) << quillora->standardOutput();

  // Revealed at their stored places, each through its own window's id.
  ASSERT_TRUE(waitUntil([&] {
    return placedThere(0, {kFirstWindow, 400, 300}) && placedThere(0, {kSecondWindow, 700, 120});
  })) << standIn_->callCount("Move");
  EXPECT_FALSE(moved(0, {13, 400, 300})) << "a window of another program was moved";

  // The user moves the first note; hiding it stores the place the extension reports.
  placeWindow(kFirstWindow, 520, 260, 320, 210);
  click(labels::kHideAll);
  ASSERT_TRUE(waitUntil([&] { return storedPosition("one00000") == json::parse("[520,260]"); }));
  EXPECT_EQ(storedPosition("two00000"), json::parse("[700,120]"));

  // Shown again, it is found anew and sent back to where it was hidden.
  const std::size_t beforeShow = standIn_->calls().size();
  click(labels::kShowAll);
  ASSERT_TRUE(waitUntil([&] {
    return placedThere(beforeShow, {kFirstWindow, 520, 260}) &&
           placedThere(beforeShow, {kSecondWindow, 700, 120});
  }));

  // The shell moves the second note; quitting stores that place.
  placeWindow(kSecondWindow, 610, 330, 300, 200);
  terminate(*quillora);
  EXPECT_EQ(storedPosition("one00000"), json::parse("[520,260]"));
  EXPECT_EQ(storedPosition("two00000"), json::parse("[610,330]"));

  // The next start puts both back there, wherever the compositor opened them.
  placeWindow(kFirstWindow, 0, 0, 320, 210);
  placeWindow(kSecondWindow, 0, 0, 300, 200);
  const std::size_t beforeRestart = standIn_->calls().size();
  auto again = startWithTray();
  ASSERT_TRUE(waitUntil([&] {
    return moved(beforeRestart, {kFirstWindow, 520, 260}) &&
           moved(beforeRestart, {kSecondWindow, 610, 330});
  }));
  terminate(*again);
}

// At a busy login the shell lists a new window only a while after it was shown, and first puts
// it where it likes: the notes still reach their stored places, and those are what is saved.
TEST_F(WaylandExtensionTest, AtAColdStartNotesArePlacedOnceTheShellListsThem) {
  writeTwoPlacedNotes();
  auto mappedLate = [](StandInWindow made) {
    // Well after the first placement attempt, even on a slow start.
    made.mapDelay = std::chrono::seconds(3);
    return made;
  };
  standIn_->setWindows({mappedLate(window(kFirstWindow, "one00000", 0, 278, 320, 210)),
                        mappedLate(window(kSecondWindow, "two00000", 0, 524, 300, 200)),
                        stranger(13, "one00000")});
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  EXPECT_TRUE(waitUntil([&] {
    return moved(0, {kFirstWindow, 400, 300}) && moved(0, {kSecondWindow, 700, 120});
  })) << quillora->standardOutput();
  terminate(*quillora);
  EXPECT_EQ(storedPosition("one00000"), json::parse("[400,300]"));
  EXPECT_EQ(storedPosition("two00000"), json::parse("[700,120]"));
}

TEST_F(WaylandExtensionTest, AHangingExtensionCostsOneBoundedWaitAndNoNote) {
  writeTwoPlacedNotes();
  extraEnvironment["NO_AT_BRIDGE"] = "";
  // The start-up probe is answered; the first question about a window never is.
  standIn_->setBehaviour("Details", StandInBehaviour::Hang);
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  ASSERT_TRUE(waitUntil([&] {
    return printed(*quillora,
                   "[WindowCalls] Details call timed out, marking extension as unavailable");
  })) << quillora->standardOutput();
  const std::size_t callsAtTimeOut = standIn_->totalCalls();
  EXPECT_EQ(standIn_->callCount("Details"), 1u);

  // The program goes on without the extension: typing, a new note, hiding and showing all,
  // none of which asks the extension again.
  const Accessible text = Accessible::application(quillora->pid()).waitForRole("text");
  ASSERT_TRUE(text);
  ASSERT_TRUE(text.setText("typed while the extension hangs"));
  click(labels::kNewNote);
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"].size() == 3; }));
  click(labels::kHideAll);
  click(labels::kShowAll);
  terminate(*quillora);

  EXPECT_EQ(standIn_->totalCalls(), callsAtTimeOut);
  json data = readData();
  std::vector<std::string> bodies;
  for (const auto& note : data["notes"]) bodies.push_back(note.value("body", ""));
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), "typed while the extension hangs"),
            bodies.end());
  EXPECT_EQ(storedPosition("one00000"), json::parse("[400,300]"));
  EXPECT_EQ(storedPosition("two00000"), json::parse("[700,120]"));
}

}  // namespace
}  // namespace quillora::testing
