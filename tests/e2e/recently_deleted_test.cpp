// Recently deleted notes as a user meets them: a note deleted with its button or Ctrl+W and the
// question comes back from the tray's "Recently Deleted" submenu with its text, category and
// place, also after a restart; copies older than thirty days are gone after a start; and Empty
// asks before it removes them all.
#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "e2e/tray_fixture.h"
#include "e2e/window_geometry.h"
#include "main/note_list_labels.h"

namespace quillora::testing {
namespace {

const std::string kNotes =
    R"({"categories":{"c1":{"name":"Work"},"c2":{"name":"Ideas","bgcolor_hsv":[0.15,0.8,1]}},)"
    R"("properties":{"default_cat":"c1"},"notes":[)"
    R"({"uuid":"keep0000","body":"stays","properties":{"position":[700,500],"size":[300,220]}},)"
    R"({"uuid":"gone0000","body":"Buy milk\nand eggs","cat":"c2",)"
    R"("properties":{"position":[200,150],"size":[320,240]}}]})";

// A copy as the program keeps one, deleted at `deleted` ("YYYY-MM-DDTHH:MM:SS").
std::string copyText(const std::string& uuid, const std::string& body, const std::string& deleted) {
  return json{{"deleted", deleted},
              {"note",
               {{"uuid", uuid},
                {"body", body},
                {"cat", ""},
                {"last_modified", "2026-01-01T10:00:00"},
                {"properties", {{"position", {300, 300}}, {"size", {300, 200}}}}}}}
      .dump();
}

// The local time `days` before now, as a copy stores it.
std::string daysAgo(int days) {
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 24 * 60 * 60;
  std::tm local{};
  localtime_r(&then, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class RecentlyDeletedTest : public TrayTest {
 protected:
  std::string deletedFolder() const { return home.file(".config/quillora.backups/deleted"); }
  std::string copyOf(const std::string& uuid) const {
    return deletedFolder() + "/" + uuid + ".json";
  }

  // The entries of the "Recently Deleted" submenu as the tray host shows them, a separator as an
  // empty label.
  std::vector<MenuEntry> deletedEntries() {
    const MenuEntry root = tray_->layout();
    const MenuEntry* submenu = TrayClient::find(root, labels::kRecentlyDeleted);
    std::vector<MenuEntry> entries = submenu ? submenu->children : std::vector<MenuEntry>{};
    for (auto& entry : entries) {
      if (entry.type == "separator") entry.label.clear();
    }
    return entries;
  }

  std::vector<std::string> deletedLabels() {
    std::vector<std::string> labels;
    for (const auto& entry : deletedEntries()) labels.push_back(entry.label);
    return labels;
  }

  // Waits until the submenu shows `expected`; says what it showed when it never did.
  ::testing::AssertionResult showsDeleted(const std::vector<std::string>& expected) {
    std::vector<std::string> seen;
    if (waitUntil([&] {
          seen = deletedLabels();
          return seen == expected;
        })) {
      return ::testing::AssertionSuccess();
    }
    std::string text;
    for (const auto& label : seen) text += "[" + label + "] ";
    return ::testing::AssertionFailure() << "the submenu shows " << text;
  }

  // The submenu's entry of a kept copy, labelled as the program labels it.
  std::string entryFor(const std::string& uuid) {
    json copy = readJson(copyOf(uuid));
    if (!copy.is_object() || !copy["note"].is_object()) return "(no copy of " + uuid + ")";
    const auto deleted = backend::WallClock::parse(copy.value("deleted", ""));
    return app::recentlyDeletedLabel(copy["note"].value("body", ""),
                                     deleted.value_or(backend::WallClock{}));
  }

  std::string noteWindow(const ChildProcess& process, const std::string& shortId) {
    std::string window;
    waitUntil([&] {
      window = findWindow(process.pid(), "Dirira Divad - " + shortId);
      return !window.empty();
    });
    return window;
  }

  static void raise(const std::string& window) {
    xdotool({windowManagerRuns() ? "windowactivate" : "windowfocus", "--sync", window});
  }

  // Answers the program's question with these keys, as a user at the keyboard does.
  static void answer(const ChildProcess& process, const std::vector<std::string>& keys) {
    std::string question;
    ASSERT_TRUE(waitUntil([&] {
      question = findWindow(process.pid(), "");
      return !question.empty();
    })) << "no question was asked";
    for (const auto& key : keys) {
      ASSERT_TRUE(waitUntil([&] { return pressIn(question, key); })) << "the question took no key";
    }
    ASSERT_TRUE(waitUntil([&] { return findWindow(process.pid(), "").empty(); }))
        << "the question stayed";
  }

  // Deletes the note of that window with its Delete button, answering Delete.
  static void deleteWithButton(const ChildProcess& process, const std::string& window) {
    raise(window);
    const Geometry g = geometryOf(window);
    xdotool({"mousemove", std::to_string(g.x + 18), std::to_string(g.y + 16)});
    xdotool({"click", "1"});
    answer(process, {"Tab", "Return"});
  }

  // The same with Ctrl+W.
  static void deleteWithKeys(const ChildProcess& process, const std::string& window) {
    raise(window);
    xdotool({"key", "ctrl+w"});
    answer(process, {"Tab", "Return"});
  }

  // The note `uuid` of the data file, or null.
  json savedNote(const std::string& uuid) const {
    const json data = readData();
    if (!data.is_object() || !data["notes"].is_array()) return json();
    for (const auto& note : data["notes"]) {
      if (note.value("uuid", "") == uuid) return note;
    }
    return json();
  }

  // Brings the note back from the submenu and checks it is as it was: shown where it was, with
  // its text and category saved at once, and its copy gone.
  void restoreAndCheck(const ChildProcess& process, const std::string& body) {
    ASSERT_TRUE(showsDeleted({entryFor("gone0000"), "", "Empty"}));
    click(entryFor("gone0000"));
    const std::string window = noteWindow(process, "gone0000");
    ASSERT_FALSE(window.empty()) << "the note did not come back";
    EXPECT_TRUE(waitUntil([&] {
      const Geometry g = geometryOf(window);
      return g.x == 200 && g.y == 150;
    })) << geometryOf(window).x
        << "," << geometryOf(window).y;
    ASSERT_TRUE(waitUntil([&] { return savedNote("gone0000").is_object(); }))
        << "not saved at once: " << readFile(dataPath());
    const json note = savedNote("gone0000");
    EXPECT_EQ(note["body"], body);
    EXPECT_EQ(note["cat"], "c2");
    EXPECT_EQ(note["properties"]["position"], json({200, 150}));
    EXPECT_EQ(note["properties"]["size"], json({320, 240}));
    EXPECT_FALSE(note["properties"].contains("hidden"));
    EXPECT_EQ(readData()["notes"].size(), 2u) << "the note came back once";
    EXPECT_TRUE(waitUntil([&] { return !fileExists(copyOf("gone0000")); }));
    EXPECT_TRUE(showsDeleted({"(none)"}));
    EXPECT_FALSE(deletedEntries().at(0).enabled);
  }
};

TEST_F(RecentlyDeletedTest, ANoteDeletedWithItsButtonComesBackFromTheTray) {
  writeData(kNotes);
  auto quillora = startWithTray();
  ASSERT_TRUE(showsDeleted({"(none)"}));
  EXPECT_FALSE(deletedEntries().at(0).enabled);
  const std::string window = noteWindow(*quillora, "gone0000");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitUntil([&] { return geometryOf(window).x == 200; }));
  // Typed just before: the copy holds the window's text.
  raise(window);
  xdotool({"key", "ctrl+End"});
  xdotool({"type", "--delay", "10", " & bread"});

  deleteWithButton(*quillora, window);
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  ASSERT_TRUE(waitUntil([&] { return fileExists(copyOf("gone0000")); }));
  EXPECT_TRUE(savedNote("gone0000").is_null()) << "deleted from the data file";
  EXPECT_EQ(modeOf(copyOf("gone0000")), 0600u);
  EXPECT_EQ(modeOf(deletedFolder()), 0700u);
  json copy = readJson(copyOf("gone0000"));
  ASSERT_TRUE(copy.is_object() && copy["note"].is_object()) << readFile(copyOf("gone0000"));
  EXPECT_EQ(copy["note"]["body"], "Buy milk\nand eggs & bread");
  EXPECT_EQ(copy["note"]["cat"], "c2");
  EXPECT_EQ(copy["note"]["properties"]["position"], json({200, 150}));
  EXPECT_EQ(copy["note"]["properties"]["size"], json({320, 240}));
  EXPECT_TRUE(backend::WallClock::parse(copy.value("deleted", ""))) << copy.dump();
  EXPECT_EQ(entryFor("gone0000").rfind("Buy milk \xE2\x80\x94 ", 0), 0u) << entryFor("gone0000");

  restoreAndCheck(*quillora, "Buy milk\nand eggs & bread");
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
  // Its window's own geometry, saved on the way out, is where it came back.
  EXPECT_EQ(savedNote("gone0000")["body"], "Buy milk\nand eggs & bread");
  EXPECT_EQ(savedNote("gone0000")["properties"]["position"], json({200, 150}));
}

TEST_F(RecentlyDeletedTest, ANoteDeletedBeforeARestartComesBackAfterIt) {
  writeData(kNotes);
  {
    auto quillora = startWithTray();
    const std::string window = noteWindow(*quillora, "gone0000");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitUntil([&] { return geometryOf(window).x == 200; }));
    deleteWithKeys(*quillora, window);
    ASSERT_TRUE(waitUntil([&] { return fileExists(copyOf("gone0000")); }));
    quillora->sendSignal(SIGTERM);
    ASSERT_EQ(quillora->waitForExit(), 0);
  }
  ASSERT_TRUE(savedNote("gone0000").is_null());
  auto quillora = startWithTray();
  ASSERT_TRUE(waitUntil([&] { return visibleNotes(*quillora) == 1; }));
  restoreAndCheck(*quillora, "Buy milk\nand eggs");
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(RecentlyDeletedTest, CopiesOlderThanThirtyDaysAreGoneAfterAStart) {
  writeData(R"({"notes":[]})");
  std::filesystem::create_directories(deletedFolder());
  writeFile(copyOf("old00000"), copyText("old00000", "from last season", daysAgo(31)));
  writeFile(copyOf("young000"), copyText("young000", "from this month", daysAgo(29)));
  writeFile(copyOf("recent00"), copyText("recent00", "from yesterday", daysAgo(1)));
  auto quillora = startWithTray();
  // Newest first.
  ASSERT_TRUE(showsDeleted({entryFor("recent00"), entryFor("young000"), "", "Empty"}));
  EXPECT_EQ(entryFor("young000").rfind("from this month \xE2\x80\x94 ", 0), 0u);
  EXPECT_FALSE(fileExists(copyOf("old00000")));
  EXPECT_TRUE(fileExists(copyOf("young000")));
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

TEST_F(RecentlyDeletedTest, EmptyAsksAndCancelKeepsThemWhileConfirmingRemovesThemAll) {
  writeData(R"({"notes":[]})");
  std::filesystem::create_directories(deletedFolder());
  writeFile(copyOf("first000"), copyText("first000", "first", daysAgo(3)));
  writeFile(copyOf("second00"), copyText("second00", "second", daysAgo(2)));
  writeFile(deletedFolder() + "/notes.txt", "not a copy");
  auto quillora = startWithTray();
  const std::vector<std::string> both = {entryFor("second00"), entryFor("first000"), "", "Empty"};
  ASSERT_TRUE(showsDeleted(both));

  click("Empty");
  answer(*quillora, {"Escape"});
  EXPECT_TRUE(fileExists(copyOf("first000")));
  EXPECT_TRUE(fileExists(copyOf("second00")));
  EXPECT_EQ(deletedLabels(), both);

  click("Empty");
  answer(*quillora, {"Tab", "Return"});
  EXPECT_TRUE(waitUntil(
      [&] { return !fileExists(copyOf("first000")) && !fileExists(copyOf("second00")); }));
  EXPECT_TRUE(showsDeleted({"(none)"}));
  EXPECT_TRUE(fileExists(deletedFolder() + "/notes.txt")) << "only copies go";
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0);
}

}  // namespace
}  // namespace quillora::testing
