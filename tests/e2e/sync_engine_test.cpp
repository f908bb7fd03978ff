// Two computers that keep their data files in step through a real sync engine: two Syncthing
// instances over 127.0.0.1, and the built program running on each side with its data file in that
// side's copy of the shared folder.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>

#include "e2e/quillora_fixture.h"
#include "support/accessibility.h"
#include "support/syncthing_pair.h"

namespace quillora::testing {
namespace {

using nlohmann::json;
constexpr SyncthingPair::Side A = SyncthingPair::A;
constexpr SyncthingPair::Side B = SyncthingPair::B;

// What crosses between the computers takes a watcher's delay, a scan and a pull on each hop, and a
// loaded machine may stretch each of them.
constexpr auto kCrossing = 60000ms;
constexpr auto kConvergence = 120000ms;

// The names in a folder that Syncthing gave the conflict copies of `stem`.`extension`.
std::vector<std::string> conflictCopies(const std::string& folder, const std::string& stem,
                                        const std::string& extension) {
  const std::regex copy("^" + stem + R"(\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}\.)" +
                        extension + "$");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, copy)) names.push_back(name);
  }
  return names;
}

TEST(SyncthingPairTest, FilesCrossAndChangesOnBothSidesWhileApartLeaveAConflictCopy) {
  TempDir root;
  SyncthingPair pair(root.path());
  ASSERT_TRUE(pair.waitUntilConnected());

  // The program's temporary, lock and backups stay on their computer.
  const std::vector<std::string> ownFiles = {".notes.json.tmp-abcdefghij", ".notes.json.lock",
                                             "notes.json.backups/notes.json-2024-01-02"};
  std::filesystem::create_directories(pair.file(A, "notes.json.backups"));
  for (const auto& name : ownFiles) writeFile(pair.file(A, name), "own");
  writeFile(pair.file(A, "shared.txt"), "from a");
  ASSERT_TRUE(pair.waitForContent(B, "shared.txt", "from a"));
  ASSERT_TRUE(pair.rescan(A));
  ASSERT_TRUE(pair.waitUntilInSync());
  for (const auto& name : ownFiles) EXPECT_FALSE(fileExists(pair.file(B, name))) << name;

  ASSERT_TRUE(pair.pause());
  // Of different sizes: Syncthing takes files of equal size and time as equal, and the two writes
  // may get the same time on a file system with a coarse clock.
  writeFile(pair.file(A, "shared.txt"), "changed on a");
  writeFile(pair.file(B, "shared.txt"), "changed on side b");
  ASSERT_TRUE(pair.rescan(A));
  ASSERT_TRUE(pair.rescan(B));
  EXPECT_EQ(readFile(pair.file(B, "shared.txt")), "changed on side b")
      << "the pause let a change by";
  ASSERT_TRUE(pair.resume());

  // Each side ends with both versions: one in the file, the other in a conflict copy.
  for (const auto side : {A, B}) {
    SCOPED_TRACE(side == A ? "side a" : "side b");
    std::multiset<std::string> versions;
    EXPECT_TRUE(waitUntil(
        [&] {
          versions = {readFile(pair.file(side, "shared.txt"))};
          for (const auto& copy : conflictCopies(pair.folder(side), "shared", "txt")) {
            versions.insert(readFile(pair.file(side, copy)));
          }
          return versions == std::multiset<std::string>{"changed on a", "changed on side b"};
        },
        kCrossing))
        << versions.size() << " versions";
  }
}

// Three notes side by side: one both computers edit, one deleted, one to take the focus. Dated,
// as every note the program writes is.
constexpr char kNotes[] =
    R"({"notes":[{"uuid":"shared01","body":"one","last_modified":"2026-01-02T03:04:05",)"
    R"("properties":{"position":[40,40],"size":[300,200]}},)"
    R"({"uuid":"doomed02","body":"two","last_modified":"2026-01-02T03:04:05",)"
    R"("properties":{"position":[360,40],"size":[300,200]}},)"
    R"({"uuid":"parked03","body":"three","last_modified":"2026-01-02T03:04:05",)"
    R"("properties":{"position":[680,40],"size":[300,200]}}]})";

class SyncEngine : public ::testing::Test {
 protected:
  // One computer: its own HOME and the program, with its data file in its copy of the folder.
  struct Computer {
    SyncthingPair::Side side;
    TempDir home;
    TempDir output;
    std::unique_ptr<ChildProcess> quillora;
    Accessible program;
  };

  void TearDown() override {
    if (!HasFailure()) return;
    for (const Computer* computer : {&a, &b}) {
      if (computer->quillora) {
        std::cerr << "--- quillora " << (computer == &a ? "a" : "b") << " ---\n"
                  << computer->quillora->standardError();
      }
    }
  }

  std::string dataFile(const Computer& computer) const {
    return pair.file(computer.side, "notes.json");
  }

  // The same notes on both sides, and each program showing them.
  void startBoth() {
    ASSERT_TRUE(pair.waitUntilConnected());
    writeFile(dataFile(a), kNotes);
    ASSERT_TRUE(pair.waitForContent(B, "notes.json", kNotes));
    for (Computer* computer : {&a, &b}) {
      computer->quillora =
          startQuillora(computer->home.path(), computer->output.path(),
                        {"-debug", "--data-file", dataFile(*computer)}, {{"NO_AT_BRIDGE", ""}});
    }
    for (Computer* computer : {&a, &b}) {
      for (const char* note : {"shared01", "doomed02", "parked03"}) {
        // A program that ended (on an option it does not know, say) shows nothing.
        ASSERT_TRUE(waitUntil(
            [&] {
              return !window(*computer, note).empty() || computer->quillora->waitForExit(0ms);
            },
            kCrossing));
        ASSERT_FALSE(window(*computer, note).empty()) << note << " did not appear";
      }
      computer->program = Accessible::application(computer->quillora->pid());
      ASSERT_TRUE(computer->program);
    }
    // Whatever the programs wrote at their start has crossed before the test goes on.
    ASSERT_TRUE(waitUntil([&] { return notes(a).size() == 3 && notes(a) == notes(b); }, kCrossing));
    ASSERT_TRUE(pair.rescan(A));
    ASSERT_TRUE(pair.rescan(B));
    ASSERT_TRUE(pair.waitUntilInSync());
  }

  // The notes in the computer's data file, body by uuid; empty when it cannot be read.
  std::map<std::string, std::string> notes(const Computer& computer) const {
    std::map<std::string, std::string> bodies;
    const auto parsed = backend::parseJson(readFile(dataFile(computer)));
    if (!parsed.ok()) return bodies;
    const json& data = parsed.value();
    if (!data.is_object() || !data.contains("notes") || !data["notes"].is_array()) return bodies;
    for (const auto& note : data["notes"]) {
      if (note.is_object()) bodies[note.value("uuid", "")] = note.value("body", "");
    }
    return bodies;
  }

  static std::multiset<std::string> bodies(const std::map<std::string, std::string>& notes) {
    std::multiset<std::string> texts;
    for (const auto& [uuid, body] : notes) texts.insert(body);
    return texts;
  }

  static std::string window(const Computer& computer, const std::string& shortId) {
    return findWindow(computer.quillora->pid(), "Dirira Divad - " + shortId);
  }

  // The text a note's window shows, as a screen reader reads it.
  static std::string windowText(const Computer& computer, const std::string& shortId) {
    const Accessible frame = computer.program.find("Dirira Divad - " + shortId);
    if (!frame) return "";
    const auto texts =
        frame.findAll([](const Accessible& object) { return object.roleName() == "text"; });
    return texts.empty() ? "" : texts.front().text();
  }

  static bool focus(const std::string& window) {
    xdotool({"windowfocus", "--sync", window});
    return waitUntil([&] { return xdotool({"getwindowfocus"}) == window; });
  }

  // Types at the end of a note, then gives the focus to another note: leaving the note saves.
  void typeInto(const Computer& computer, const std::string& note, const std::string& text,
                const std::string& leaveFor) {
    const std::string typed = window(computer, note);
    ASSERT_FALSE(typed.empty()) << note;
    ASSERT_TRUE(focus(typed));
    xdotool({"key", "ctrl+End"});
    xdotool({"type", "--delay", "10", text});
    ASSERT_TRUE(focus(window(computer, leaveFor)));
  }

  // Deletes a note as a user does: Control+W, then Delete in the question.
  void deleteNote(const Computer& computer, const std::string& note) {
    ASSERT_TRUE(focus(window(computer, note)));
    xdotool({"key", "ctrl+w"});
    std::string question;
    ASSERT_TRUE(waitUntil([&] {
      question = findWindow(computer.quillora->pid(), "");
      return !question.empty();
    })) << "no confirmation appeared";
    ASSERT_TRUE(focus(question));
    xdotool({"key", "--delay", "20", "Tab", "Return"});
    ASSERT_TRUE(waitUntil([&] { return window(computer, note).empty(); }));
  }

  static void stop(Computer& computer) {
    computer.quillora->sendSignal(SIGTERM);
    EXPECT_EQ(computer.quillora->waitForExit(), 0);
  }

  TempDir root;
  SyncthingPair pair{root.path()};
  Computer a{A, {}, {}, {}, {}};
  Computer b{B, {}, {}, {}, {}};
};

TEST_F(SyncEngine, TypedTextAndDeletionsReachTheOtherComputer) {
  ASSERT_NO_FATAL_FAILURE(startBoth());

  typeInto(a, "shared01", " typed on a", "parked03");
  EXPECT_TRUE(waitUntil([&] { return notes(b)["shared01"] == "one typed on a"; }, kCrossing))
      << readFile(dataFile(b));
  EXPECT_TRUE(waitUntil([&] { return windowText(b, "shared01") == "one typed on a"; }, kCrossing))
      << "the other computer's window shows \"" << windowText(b, "shared01") << "\"";

  deleteNote(b, "doomed02");
  EXPECT_TRUE(waitUntil([&] { return window(a, "doomed02").empty(); }, kCrossing))
      << "the deleted note's window stayed on the other computer";
  EXPECT_TRUE(waitUntil([&] { return notes(a).count("doomed02") == 0; }, kCrossing))
      << readFile(dataFile(a));

  stop(a);
  stop(b);
  const std::map<std::string, std::string> expected = {{"shared01", "one typed on a"},
                                                       {"parked03", "three"}};
  EXPECT_EQ(notes(a), expected);
  EXPECT_EQ(notes(b), expected);
}

TEST_F(SyncEngine, EditsOfOneNoteOnBothSidesWhileApartAreBothKept) {
  ASSERT_NO_FATAL_FAILURE(startBoth());
  ASSERT_TRUE(pair.pause());

  typeInto(a, "shared01", " edited on a", "parked03");
  typeInto(a, "parked03", " and more on a", "shared01");
  typeInto(b, "shared01", " edited on b", "parked03");
  ASSERT_TRUE(waitUntil([&] {
    return notes(a)["shared01"] == "one edited on a" &&
           notes(a)["parked03"] == "three and more on a";
  })) << readFile(dataFile(a));
  ASSERT_TRUE(waitUntil([&] { return notes(b)["shared01"] == "one edited on b"; }))
      << readFile(dataFile(b));
  ASSERT_TRUE(pair.rescan(A));
  ASSERT_TRUE(pair.rescan(B));
  ASSERT_TRUE(pair.resume());

  // Every text typed on either side is there once, on both sides: the edit that came later keeps
  // the note, the other is a note of its own.
  const std::multiset<std::string> expected = {"one edited on a", "one edited on b", "two",
                                               "three and more on a"};
  const auto converged = [&] {
    const auto here = notes(a);
    return here == notes(b) && bodies(here) == expected;
  };
  EXPECT_TRUE(waitUntil(converged, kConvergence))
      << "a: " << readFile(dataFile(a)) << "\nb: " << readFile(dataFile(b));
  for (const Computer* computer : {&a, &b}) {
    EXPECT_TRUE(
        waitUntil([&] { return visibleNoteWindows(*computer->quillora).size() == expected.size(); },
                  kCrossing))
        << "every note has its window";
    const std::string shown = notes(*computer)["shared01"];
    EXPECT_TRUE(waitUntil([&] { return windowText(*computer, "shared01") == shown; }, kCrossing))
        << "the window shows \"" << windowText(*computer, "shared01") << "\", the file \"" << shown
        << "\"";
  }

  // Their last saves lose nothing either.
  stop(a);
  stop(b);
  EXPECT_EQ(bodies(notes(a)), expected);
  EXPECT_EQ(notes(a), notes(b));
}

}  // namespace
}  // namespace quillora::testing
