// The data file changed by someone else while the program runs (a sync engine bringing the
// other computer's notes, a backup copied back, an editor): merged into the open windows and
// never written over.
#include <signal.h>

#include <array>
#include <filesystem>
#include <set>

#include "e2e/quillora_fixture.h"
#include "e2e/window_geometry.h"
#include "support/accessibility.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// title() takes just the first eight characters of a uuid, so these have to differ there. Two
// notes sharing them would have the same window title and count as one in the set that windows()
// returns.
const std::string kKept = "11111111-0000-4000-8000-000000000001";
const std::string kChanged = "22222222-0000-4000-8000-000000000002";
const std::string kDeleted = "33333333-0000-4000-8000-000000000003";
const std::string kAdded = "44444444-0000-4000-8000-000000000004";

// `place` puts the notes side by side: 0 gives x 40, 1 gives 260, 3 gives 700, so the default
// width of 200 leaves a gap of 20. The stamp is the same for a changed note as for an unchanged
// one, so no file made here marks its change by a later time.
json note(const std::string& uuid, const std::string& body, int place,
          std::array<int, 2> size = {200, 160}) {
  return {{"uuid", uuid},
          {"body", body},
          {"cat", ""},
          {"last_modified", "2025-06-01T10:00:00"},
          {"properties", {{"position", {40 + 220 * place, 40}}, {"size", size}}}};
}

// Categories and default are the same in each file built here, so two such files differ in their
// notes alone.
json document(json notes) {
  return {{"notes", std::move(notes)},
          {"categories", {{"c1", {{"name", "Work"}}}}},
          {"properties", {{"default_cat", "c1"}}}};
}

std::string title(const std::string& uuid) { return "Dirira Divad - " + uuid.substr(0, 8); }

class OutsideChangeTest : public QuilloraRun {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home.file(".config"));
    const std::string initial =
        document({note(kKept, "kept as it is", 0), note(kChanged, "before the change", 1),
                  note(kDeleted, "deleted elsewhere", 2)})
            .dump();
    writeFile(dataPath(), initial);
    // The notes' text is read as a screen reader reads it.
    extraEnvironment["NO_AT_BRIDGE"] = "";
    // The environment is handed over at the launch, so the data file and the override above must
    // be in place by now.
    program = start();
    ASSERT_TRUE(waitUntil([&] { return running(*program) && windows().size() == 3; }))
        << program->standardError();
    // The windows' first placement is saved a moment later: what comes after it is the watch's.
    ASSERT_TRUE(waitUntil([&] { return readFile(dataPath()) != initial; }));
  }

  // Titles are asked for one by one after the search, so a window closing in between may leave an
  // empty title in the set. While windows come and go, compare the result inside waitUntil.
  std::set<std::string> windows() const {
    std::set<std::string> titles;
    for (const auto& id : visibleNoteWindows(*program))
      titles.insert(xdotool({"getwindowname", id}));
    return titles;
  }

  // The text a note's window shows.
  std::string shownText(const std::string& uuid) const {
    // A missing window and an empty note both give "", so compare with a text that is not empty.
    const Accessible window = Accessible::application(program->pid()).waitFor(title(uuid));
    return window ? window.waitForRole("text").text() : "";
  }

  // What another computer's copy brings: one note changed, one deleted, one added.
  static std::string otherComputersFile() {
    // The deletion shows only as the absence of kDeleted. kKept is the same as in the initial
    // file, and the new size of kChanged lets a test see that more than the text is taken over.
    return document({note(kKept, "kept as it is", 0),
                     note(kChanged, "changed on the other computer", 1, {300, 240}),
                     note(kAdded, "added on the other computer", 3)})
        .dump();
  }

  // The program has merged the other computer's file into its windows.
  void expectMerged() {
    // The whole set is compared, so a deleted note that stays or a surplus copy of a changed one
    // fails as well as a missing one.
    EXPECT_TRUE(waitUntil([&] {
      return windows() == std::set<std::string>{title(kKept), title(kChanged), title(kAdded)};
    })) << program->standardError();
    // The window of kChanged was there before the merge, so its title proves nothing about its
    // text, which needs a wait of its own.
    EXPECT_TRUE(waitUntil([&] { return shownText(kChanged) == "changed on the other computer"; }));
    EXPECT_EQ(shownText(kAdded), "added on the other computer");
  }

  // After the program has ended, the notes of the data file by uuid.
  std::map<std::string, std::string> savedNotes() {
    // This ends the program, so it comes last in a test: no window can be looked at afterwards.
    // Reading after the exit means that the last save is in the file.
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(), 0);
    std::map<std::string, std::string> notes;
    const json saved = readData();
    EXPECT_TRUE(saved.contains("notes")) << readFile(dataPath());
    for (const auto& object : saved["notes"]) notes[object["uuid"]] = object["body"];
    return notes;
  }

  // Replaces the data file as sync engines do: a new file renamed over it.
  void renameOver(const std::string& content) {
    // The new file is written in the data file's own folder, so the rename stays within one file
    // system and replaces the data file in a single step: a reader finds the old content or the
    // new, never half of it.
    const std::string incoming = home.file(".config/.incoming");
    writeFile(incoming, content);
    std::filesystem::rename(incoming, dataPath());
  }

  // As a member of the derived class it is destroyed before the fixture's `home`, the folder the
  // program runs in.
  std::unique_ptr<ChildProcess> program;
};

TEST_F(OutsideChangeTest, AFileRenamedOverTheDataFileIsMergedIntoTheWindows) {
  renameOver(otherComputersFile());
  expectMerged();
  EXPECT_EQ(shownText(kKept), "kept as it is");
  // Resized on the other computer: so is its window here.
  EXPECT_TRUE(waitUntil([&] {
    // The window starts from the stored 200 x 160, so 300 x 240 can only come from the merged
    // file.
    const Geometry changed = geometryOf(findWindow(program->pid(), title(kChanged)));
    return changed.width == 300 && changed.height == 240;
  }));
  EXPECT_EQ(savedNotes(),
            (std::map<std::string, std::string>{{kKept, "kept as it is"},
                                                {kChanged, "changed on the other computer"},
                                                {kAdded, "added on the other computer"}}));
}

TEST_F(OutsideChangeTest, AFileWrittenInPlaceIsMergedAndWhatWasTypedHereStays) {
  // Typed here, and saved as the focus leaves the note.
  const Accessible text =
      Accessible::application(program->pid()).waitFor(title(kKept)).waitForRole("text");
  ASSERT_TRUE(text.setText("typed here"));
  // The note is given the focus first so that it has one to lose on the next line, which is what
  // saves it.
  xdotool({"windowfocus", "--sync", findWindow(program->pid(), title(kKept))});
  xdotool({"windowfocus", "--sync", findWindow(program->pid(), title(kChanged))});
  // The edit must have reached the file before it is overwritten. The incoming file has the text
  // of kKept from before the edit, so only this side has changed that note.
  ASSERT_TRUE(waitUntil([&] { return readData()["notes"][0]["body"] == "typed here"; }));

  writeFile(dataPath(), otherComputersFile());  // an editor writing over the file in place
  expectMerged();
  EXPECT_EQ(shownText(kKept), "typed here") << program->standardError();
  // The other computer's file lacks this side's edit: the union is written back at once.
  EXPECT_TRUE(waitUntil([&] {
    // A read in the middle of a write may give null instead of the notes; is_array() turns that
    // into another try.
    const json notes = readData()["notes"];
    return notes.is_array() && notes.size() == 3 && notes[0]["body"] == "typed here";
  }));
  EXPECT_EQ(savedNotes(),
            (std::map<std::string, std::string>{{kKept, "typed here"},
                                                {kChanged, "changed on the other computer"},
                                                {kAdded, "added on the other computer"}}));
}

// Both sides change the same note here, and the focus stays in it, unlike in the test before.
TEST_F(OutsideChangeTest, TextBeingTypedStaysAndTheOtherVersionComesBesideIt) {
  const std::string window = findWindow(program->pid(), title(kChanged));
  xdotool({"windowfocus", "--sync", window});
  xdotool({"key", "ctrl+End"});
  xdotool({"type", " and typed here"});
  // Keys arrive one at a time; without this wait the file could be replaced halfway through the
  // typing.
  ASSERT_TRUE(waitUntil([&] { return shownText(kChanged) == "before the change and typed here"; }));

  renameOver(otherComputersFile());
  std::set<std::string> shown;
  EXPECT_TRUE(waitUntil([&] {
    shown = windows();
    // The count alone would not do: the three old windows plus the added one also make four,
    // before the merge is complete. The four expected are kKept, kChanged, kAdded and the other
    // version of kChanged.
    return shown.size() == 4 && shown.count(title(kDeleted)) == 0 &&
           shown.count(title(kAdded)) == 1;
  })) << program->standardError();
  EXPECT_EQ(shownText(kChanged), "before the change and typed here");
  // The note made for the other version has a uuid this test cannot know, so its window is found
  // by ruling out the known titles.
  std::string beside;
  for (const auto& name : shown) {
    if (name != title(kKept) && name != title(kChanged) && name != title(kAdded)) beside = name;
  }
  ASSERT_FALSE(beside.empty());
  EXPECT_EQ(Accessible::application(program->pid()).waitFor(beside).waitForRole("text").text(),
            "changed on the other computer");

  const auto saved = savedNotes();
  EXPECT_EQ(saved.at(kChanged), "before the change and typed here");
  EXPECT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved.count(kDeleted), 0u);
}

TEST_F(OutsideChangeTest, ANoteDeletedElsewhereWhileItsDeleteQuestionIsOpenGoesOnce) {
  xdotool({"windowfocus", "--sync", findWindow(program->pid(), title(kDeleted))});
  xdotool({"key", "ctrl+w"});
  std::string question;
  ASSERT_TRUE(waitUntil([&] {
    // An empty title makes the search pattern "^$", which matches a window without a title: the
    // question.
    question = findWindow(program->pid(), "");
    return !question.empty();
  }));
  renameOver(otherComputersFile());
  EXPECT_TRUE(waitUntil([&] { return windows().count(title(kDeleted)) == 0; }));
  // The question is answered after its note went.
  ASSERT_TRUE(pressIn(question, "Tab"));
  // pressIn() fails when its window has gone, so these asserts also require the question to
  // outlive its note.
  ASSERT_TRUE(pressIn(question, "Return"));
  EXPECT_TRUE(waitUntil([&] { return findWindow(program->pid(), "").empty(); }));
  // Comparing all the notes shows that the late answer took no other note with it.
  EXPECT_EQ(savedNotes(),
            (std::map<std::string, std::string>{{kKept, "kept as it is"},
                                                {kChanged, "changed on the other computer"},
                                                {kAdded, "added on the other computer"}}));
}

TEST_F(OutsideChangeTest, ASyncEnginesConflictCopyIsMergedAndMovedIntoTheBackups) {
  const std::string name = "quillora.sync-conflict-20261216-101010-ABCDEFG";
  writeFile(home.file(".config/" + name), otherComputersFile());
  // The copy adds and changes, but deletes nothing.
  EXPECT_TRUE(waitUntil([&] { return windows().size() == 5; })) << program->standardError();
  EXPECT_TRUE(waitUntil([&] { return fileExists(home.file(".config/quillora.backups/" + name)); }));
  EXPECT_FALSE(fileExists(home.file(".config/" + name)));
  EXPECT_EQ(readFile(home.file(".config/quillora.backups/" + name)), otherComputersFile());
  EXPECT_EQ(shownText(kAdded), "added on the other computer");
  const auto saved = savedNotes();
  EXPECT_EQ(saved.size(), 5u);
  // The fifth note's uuid is unknown, so the texts are compared without it; a multiset would also
  // show a text saved twice.
  std::multiset<std::string> texts;
  for (const auto& [uuid, body] : saved) texts.insert(body);
  EXPECT_EQ(texts, (std::multiset<std::string>{"kept as it is", "before the change",
                                               "changed on the other computer", "deleted elsewhere",
                                               "added on the other computer"}));
  EXPECT_EQ(saved.at(kDeleted), "deleted elsewhere");
}

TEST_F(OutsideChangeTest, AnUnreadableFileLosesNothingAndTheNextGoodOneIsMerged) {
  // The text breaks off inside a string, so it is not valid JSON.
  renameOver("{\"notes\": [{\"uuid\": \"half a sync");
  // Waiting for the message proves that the program has looked at the file; before that, unchanged
  // windows would mean nothing.
  EXPECT_TRUE(waitUntil(
      [&] { return program->standardError().find("cannot be read") != std::string::npos; }));
  EXPECT_EQ(windows().size(), 3u);
  EXPECT_EQ(shownText(kDeleted), "deleted elsewhere");

  renameOver(otherComputersFile());
  // kDeleted has to go here too, so the unreadable file must not have spoilt what the program
  // compares the next one with.
  expectMerged();
  EXPECT_EQ(savedNotes(),
            (std::map<std::string, std::string>{{kKept, "kept as it is"},
                                                {kChanged, "changed on the other computer"},
                                                {kAdded, "added on the other computer"}}));
}

}  // namespace
}  // namespace quillora::testing
