// Changes made to the data file outside the program, merged three ways into the running set.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "quillora/backend/conflict_copies.h"
#include "quillora/backend/data_file.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/three_way_merge.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

// The three times lie a day apart, and their order is what decides which side's version is the
// later one.
constexpr const char* kEarly = "2025-01-01T10:00:00";
constexpr const char* kMiddle = "2025-01-02T10:00:00";
constexpr const char* kLate = "2025-01-03T10:00:00";

// The default time is the earliest, so a note built without one reads as untouched. Tests that
// want an edit usually pass a later time along with the new text.
json note(const std::string& uuid, const std::string& body, const std::string& time = kEarly,
          json properties = json::object(), const std::string& category = "c1") {
  return {{"uuid", uuid},
          {"body", body},
          {"cat", category},
          {"last_modified", time},
          {"properties", std::move(properties)}};
}

json document(json notes, json categories = {{"c1", {{"name", "Work"}}}},
              json properties = {{"default_cat", "c1"}}) {
  return {{"notes", std::move(notes)},
          {"categories", std::move(categories)},
          {"properties", std::move(properties)}};
}

// The size is fixed, so two results with different arguments differ in the position alone.
json at(int x, int y) { return {{"position", {x, y}}, {"size", {200, 150}}}; }

// One row of the merge table: three versions of the same document and what the set must hold after
// merging them.
struct MergeCase {
  const char* name;
  // The last state both sides had in common. A side counts as changed where it differs from this,
  // so the same two texts can be a plain update or a conflict depending on the base.
  json base;
  json here;
  // In a data file, a note missing here was deleted, and the deletion is followed if the note is
  // unchanged in memory; an edited one stays. In a conflict copy a missing note means nothing.
  json outside;
  // The notes afterwards, in order, as "uuid:body"; "new" stands for a uuid made by the merge.
  std::vector<std::string> expected;
  // Whether the result had to be written back because the file lacks part of it.
  bool writtenBack;
  // Rows that do not name a kind test the data file itself.
  OutsideKind kind = OutsideKind::DataFile;
};

// The test library finds this by argument look-up and prints the short name for a failing row.
// Without it the message would hold the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

// Holds a set whose data file lies in a temporary folder, so that a test can rewrite the file
// behind the set's back and then ask it to merge.
class OutsideMergeTest : public ::testing::TestWithParam<MergeCase> {
 protected:
  OutsideMergeTest() {
    // Member initializers run before this body, so the path is already known although it is
    // declared further down.
    set_.DataFile = path_;
    set_.makeWindow = nullptr;  // the store alone, without a display
  }

  // The set as it stands in memory, descended from `base` as read from the file.
  void start(const json& base, const json& here) {
    testing::writeFile(path_, base.dump());
    // Opening the file is what makes the set remember this content as the base of later merges.
    // Filling the set from the text directly would leave it without one.
    ASSERT_FALSE(set_.Open());
    // The notes are swapped in memory without a save. The file and the remembered base stay as
    // they were, so the differences count as edits made here.
    set_.Notes.clear();
    for (const auto& object : here["notes"]) set_.Notes.push_back(NewNote(&object, set_, ""));
    set_.Categories = here["categories"];
    set_.Properties = here["properties"];
  }

  // Uuids made during a merge cannot be written into the table beforehand, so a uuid outside the
  // known ones is shown as "new". The order of the notes is kept, as it is part of the
  // expectation.
  std::vector<std::string> notes(const std::set<std::string>& known) const {
    std::vector<std::string> shown;
    for (const auto& note : set_.Notes) {
      shown.push_back((known.count(note->UUID) != 0 ? note->UUID : "new") + ":" + note->Body);
    }
    return shown;
  }

  const Note* find(const std::string& uuid) const {
    for (const auto& note : set_.Notes) {
      if (note->UUID == uuid) return note.get();
    }
    return nullptr;
  }

  testing::TempDir dir_;
  std::string path_ = dir_.file("notes.json");
  NoteSet set_{"", nullptr};
};

// Gathers the uuids of all given documents, so that what remains unknown after a merge must have
// been created by it.
std::set<std::string> uuidsOf(std::initializer_list<const json*> documents) {
  std::set<std::string> uuids;
  for (const json* doc : documents) {
    for (const auto& object : (*doc)["notes"]) uuids.insert(object["uuid"].get<std::string>());
  }
  return uuids;
}

// Runs one row from start to end: set up base and memory, bring in the outside version by the
// route its kind takes, compare the notes, then check that the file agrees with the set.
TEST_P(OutsideMergeTest, MergesNoteByNote) {
  const MergeCase& c = GetParam();
  start(c.base, c.here);
  const std::string outsideText = c.outside.dump();
  if (c.kind == OutsideKind::DataFile) {
    // The outside version replaces the data file itself, as another program would do it, and the
    // set is then told to look.
    testing::writeFile(path_, outsideText);
    set_.takeOutsideChanges();
  } else {
    const std::string copy = dir_.file("notes.sync-conflict-20251216-101010-ABCDEFG.json");
    testing::writeFile(copy, outsideText);
    // A conflict copy lies beside the data file, which still holds the base. Once taken it is
    // moved into the backups folder, so its content is not lost and it is not found again at the
    // old place.
    ASSERT_TRUE(set_.takeConflictCopy(copy));
    EXPECT_FALSE(testing::fileExists(copy));
    EXPECT_TRUE(testing::fileExists(
        dir_.file("notes.json.backups/notes.sync-conflict-20251216-101010-ABCDEFG.json")));
  }
  EXPECT_EQ(notes(uuidsOf({&c.base, &c.here, &c.outside})), c.expected);

  const std::string after = testing::readFile(path_);
  if (c.kind == OutsideKind::DataFile) {
    // When the outside file already holds the merged result it must stay untouched, since a
    // needless write would look like a new change to the other computer. A difference therefore
    // has to appear exactly in the rows that expect one. Copies are left out because their text
    // was never put into this file by the test.
    EXPECT_EQ(after != outsideText, c.writtenBack) << after;
  }
  if (after != outsideText) {
    // What was written is the union the set now holds.
    NoteSet reread{path_, nullptr};
    // A second set reads the file afresh, so the comparison sees what is on disk and not what the
    // first set remembers.
    reread.makeWindow = nullptr;
    ASSERT_FALSE(reread.Open());
    std::vector<std::string> written;
    for (const auto& note : reread.Notes) written.push_back(note->UUID + ":" + note->Body);
    std::vector<std::string> held;
    for (const auto& note : set_.Notes) held.push_back(note->UUID + ":" + note->Body);
    // Full uuids are compared here, the generated ones included: memory and file must agree on
    // them, or the next merge would see two different notes.
    EXPECT_EQ(written, held);
  }
}

// Both notes have the earliest time and no properties, so each row below shows its change against
// a plain background.
const json kBase = document({note("n1", "one"), note("n2", "two")});

// Take both_changed_outside_later: n1 was "one", became "here" on the second day and "there" on
// the third. The later text keeps the uuid n1, the other one goes right behind it under a new
// uuid, and the file is written because it lacks "here". The next row swaps the times and the
// roles with them. Equal edits give no second note. Position and flags do not split a note either:
// in places_and_flags_never_conflict the later side simply wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideMergeTest,
    ::testing::Values(
        MergeCase{"changed_outside_only",
                  kBase,
                  kBase,
                  document({note("n1", "one, edited there", kMiddle), note("n2", "two")}),
                  {"n1:one, edited there", "n2:two"},
                  false},
        MergeCase{"changed_here_only",
                  kBase,
                  document({note("n1", "one, edited here", kMiddle), note("n2", "two")}),
                  document({note("n1", "one"), note("n2", "two, there", kMiddle)}),
                  {"n1:one, edited here", "n2:two, there"},
                  true},
        MergeCase{"both_changed_outside_later",
                  kBase,
                  document({note("n1", "here", kMiddle), note("n2", "two")}),
                  document({note("n1", "there", kLate), note("n2", "two")}),
                  {"n1:there", "new:here", "n2:two"},
                  true},
        MergeCase{"both_changed_here_later",
                  kBase,
                  document({note("n1", "here", kLate), note("n2", "two")}),
                  document({note("n1", "there", kMiddle), note("n2", "two")}),
                  {"n1:here", "new:there", "n2:two"},
                  true},
        MergeCase{"both_changed_alike",
                  kBase,
                  document({note("n1", "same", kMiddle), note("n2", "two")}),
                  document({note("n1", "same", kMiddle), note("n2", "two")}),
                  {"n1:same", "n2:two"},
                  false},
        MergeCase{
            "places_and_flags_never_conflict",
            document({note("n1", "one", kEarly, at(10, 10))}),
            document({note("n1", "one", kMiddle, at(20, 20))}),
            document({note("n1", "one", kLate,
                           {{"position", {30, 30}}, {"size", {200, 150}}, {"locked", true}})}),
            {"n1:one"},
            false},
        MergeCase{"added_outside",
                  kBase,
                  kBase,
                  document({note("n1", "one"), note("n3", "three"), note("n2", "two")}),
                  {"n1:one", "n3:three", "n2:two"},
                  false},
        MergeCase{"deleted_outside_unchanged_here",
                  kBase,
                  kBase,
                  document({note("n2", "two")}),
                  {"n2:two"},
                  false},
        MergeCase{"deleted_outside_edited_here",
                  kBase,
                  document({note("n1", "one, kept", kMiddle), note("n2", "two")}),
                  document({note("n2", "two")}),
                  {"n1:one, kept", "n2:two"},
                  true},
        MergeCase{"deleted_here_unchanged_outside",
                  kBase,
                  document({note("n2", "two")}),
                  document({note("n1", "one"), note("n2", "two, there", kMiddle)}),
                  {"n2:two, there"},
                  true},
        MergeCase{"deleted_here_edited_outside",
                  kBase,
                  document({note("n2", "two")}),
                  document({note("n1", "one, edited there", kMiddle), note("n2", "two")}),
                  {"n2:two", "n1:one, edited there"},
                  false},
        MergeCase{"added_on_both_sides",
                  kBase,
                  document({note("n1", "one"), note("n2", "two"), note("h1", "mine")}),
                  document({note("n1", "one"), note("n2", "two"), note("o1", "theirs")}),
                  {"n1:one", "n2:two", "o1:theirs", "h1:mine"},
                  true},
        MergeCase{"conflict_copy_lacking_notes_deletes_nothing",
                  kBase,
                  kBase,
                  document({note("n1", "one"), note("c9", "only in the copy")}),
                  {"n1:one", "c9:only in the copy", "n2:two"},
                  true,
                  OutsideKind::ConflictCopy},
        MergeCase{"conflict_copy_changes_a_note_not_edited_here",
                  kBase,
                  kBase,
                  document({note("n1", "one, changed in the copy", kLate), note("n2", "two")}),
                  {"n1:one, changed in the copy", "n2:two"},
                  true,
                  OutsideKind::ConflictCopy},
        MergeCase{"conflict_copy_and_an_edit_here_keep_both",
                  kBase,
                  document({note("n1", "one, edited here", kMiddle), note("n2", "two")}),
                  document({note("n1", "one, changed in the copy", kLate), note("n2", "two")}),
                  {"n1:one, changed in the copy", "new:one, edited here", "n2:two"},
                  true,
                  OutsideKind::ConflictCopy},
        MergeCase{"conflict_copy_of_an_older_version_adds_nothing",
                  kBase,
                  document({note("n1", "one, edited since", kMiddle), note("n2", "two")}),
                  kBase,
                  {"n1:one, edited since", "n2:two"},
                  true,
                  OutsideKind::ConflictCopy}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(OutsideMergeTest, PlacesAndFlagsFollowTheLaterSideKeyByKey) {
  json base = at(10, 10);
  base["workspace"] = 1;
  start(document({note("n1", "one", kEarly, base)}),
        document({note("n1", "one", kLate,
                       {{"position", {20, 20}}, {"size", {300, 300}}, {"workspace", 1}})}));
  testing::writeFile(path_, document({note("n1", "one", kMiddle,
                                           {{"position", {30, 30}},
                                            {"size", {200, 150}},
                                            {"locked", true},
                                            {"hidden", true},
                                            {"workspace", 3}})})
                                .dump());
  set_.takeOutsideChanges();
  ASSERT_EQ(set_.Notes.size(), 1u);
  const json& properties = set_.Notes[0]->Properties;
  // Both moved it: here is later. Only the outside locked, hid it and moved it to another
  // workspace: taken.
  EXPECT_EQ(properties["position"], json({20, 20}));
  EXPECT_EQ(properties["size"], json({300, 300}));
  EXPECT_EQ(properties["locked"], true);
  EXPECT_EQ(properties["hidden"], true);
  EXPECT_EQ(properties["workspace"], 3);
}

// A workspace no window can take (a string, a negative or fractional number, one past the
// window manager's range) is a value of the file like any other: a text taken from outside
// keeps it as the file holds it.
TEST_F(OutsideMergeTest, ATextTakenFromOutsideKeepsAnOddWorkspaceAsStored) {
  for (const json& odd : {json("2"), json(-1), json(1.5), json(4294967296.0)}) {
    json placement = at(10, 10);
    placement["workspace"] = odd;
    start(document({note("n1", "one", kEarly, placement)}),
          document({note("n1", "one", kEarly, placement)}));
    testing::writeFile(path_,
                       document({note("n1", "one, edited there", kMiddle, placement)}).dump());
    set_.takeOutsideChanges();
    ASSERT_EQ(set_.Notes.size(), 1u);
    EXPECT_EQ(set_.Notes[0]->Body, "one, edited there");
    const json& properties = set_.Notes[0]->Properties;
    EXPECT_TRUE(properties.contains("workspace") && properties["workspace"] == odd)
        << odd << " became " << properties.dump();
    set_.Notes.clear();
  }
}

// Categories have no time of their own, so there is no later side to prefer. Where both sides
// changed the same key, the value in memory wins.
TEST_F(OutsideMergeTest, CategoriesAndSetPropertiesMergeKeyByKeyThisSideWinning) {
  const json categories = {{"c1", {{"name", "Work"}, {"font", "Sans 12"}}},
                           {"c2", {{"name", "Home"}}},
                           {"c3", {{"name", "Old"}}}};
  const json properties = {{"default_cat", "c1"}, {"icon_set", "default"}};
  start(document({note("n1", "one")}, categories, properties),
        document({note("n1", "one")},
                 {{"c1", {{"name", "Work, here"}, {"font", "Sans 12"}}},
                  {"c2", {{"name", "Home, here"}}},
                  {"c3", {{"name", "Old"}}}},
                 {{"default_cat", "c2"}, {"icon_set", "default"}}));
  testing::writeFile(path_, document({note("n1", "one")},
                                     {{"c1", {{"name", "Work"}, {"font", "Serif 10"}}},
                                      {"c2", {{"name", "Home, there"}}},
                                      {"c4", {{"name", "New there"}}}},
                                     {{"default_cat", "c1"}, {"icon_set", "set-1"}})
                                .dump());
  set_.takeOutsideChanges();
  // In c1 the name changed here and the font there, so the result has both. In c2 both renamed it
  // and this side wins. c3 was removed outside and is unchanged here, so it goes, and c4 is new
  // and comes in.
  EXPECT_EQ(set_.Categories, (json{{"c1", {{"name", "Work, here"}, {"font", "Serif 10"}}},
                                   {"c2", {{"name", "Home, here"}}},
                                   {"c4", {{"name", "New there"}}}}));
  // Each side changed a different key, so both changes are kept.
  EXPECT_EQ(set_.Properties, (json{{"default_cat", "c2"}, {"icon_set", "set-1"}}));
}

TEST_F(OutsideMergeTest, UnreadableOutsideFileKeepsTheNotesAndIsKeptAsideAtTheNextSave) {
  start(kBase, kBase);
  testing::writeFile(path_, "{\"notes\": [ half a file");
  // A file that cannot be parsed may be half written by a sync still in progress. It must neither
  // empty the set nor be overwritten at this point.
  set_.takeOutsideChanges();
  EXPECT_EQ(set_.Notes.size(), 2u);
  EXPECT_EQ(testing::readFile(path_), "{\"notes\": [ half a file");

  // A good file after it is merged as usual.
  testing::writeFile(path_,
                     document({note("n1", "one"), note("n2", "two"), note("n3", "three")}).dump());
  set_.takeOutsideChanges();
  EXPECT_EQ(set_.Notes.size(), 3u);

  // One still broken when the program must save is moved aside first, never written over.
  testing::writeFile(path_, "not json");
  set_.takeOutsideChanges();
  // The save itself succeeds: the broken file is renamed first, and the notes are then written
  // under the usual name.
  ASSERT_FALSE(set_.Save());
  NoteSet reread{path_, nullptr};
  reread.makeWindow = nullptr;
  ASSERT_FALSE(reread.Open());
  // The third note came from the good file in between, so the merge before the failure was kept.
  EXPECT_EQ(reread.Notes.size(), 3u);
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // The rest of the name is not fixed, so the file is recognised by its beginning and then by
    // its content.
    if (entry.path().filename().string().rfind("notes.json.unreadable-", 0) == 0) {
      kept = testing::readFile(entry.path().string()) == "not json";
    }
  }
  EXPECT_TRUE(kept);
}

TEST_F(OutsideMergeTest, ASaveMergesWhatChangedOutsideBeforeItWrites) {
  start(kBase, kBase);
  // The text is changed in memory only, and nothing calls takeOutsideChanges below. Save has to
  // notice the new file content by itself, or it would write over n3.
  set_.Notes[1]->Body = "two, edited here";
  testing::writeFile(path_,
                     document({note("n1", "one"), note("n2", "two"), note("n3", "three")}).dump());
  ASSERT_FALSE(set_.Save());
  NoteSet reread{path_, nullptr};
  reread.makeWindow = nullptr;
  ASSERT_FALSE(reread.Open());
  std::vector<std::string> written;
  for (const auto& note : reread.Notes) written.push_back(note->UUID + ":" + note->Body);
  // The edit of n2 did not touch its time. It is still kept, because the outside text equals the
  // base and there is nothing to weigh it against.
  EXPECT_EQ(written, (std::vector<std::string>{"n1:one", "n2:two, edited here", "n3:three"}));
}

TEST_F(OutsideMergeTest, OwnSavesAreNotTakenForOutsideChanges) {
  start(kBase, kBase);
  set_.Notes[0]->Body = "edited here";
  ASSERT_FALSE(set_.Save());
  // The file as saved, seen again, changes nothing; even after a sync engine's identical copy.
  const std::string saved = testing::readFile(path_);
  testing::writeFile(path_, saved);
  // The rewritten file has the same content but may differ in its file times, so the set must go
  // by what it holds. Taking it for a change would be harmless here only by luck.
  set_.takeOutsideChanges();
  EXPECT_EQ(set_.Notes.size(), 2u);
  EXPECT_EQ(set_.Notes[0]->Body, "edited here");
  EXPECT_EQ(testing::readFile(path_), saved);
}

// A file from before this side's last save (a backup copied back, a computer that had not yet
// received it) holds texts this side replaced since: they are no change.
TEST_F(OutsideMergeTest, AnOlderTextThisSideHadIsNoChange) {
  start(kBase, kBase);
  // Update also sets the time to now, so the file written next holds an older text with an older
  // time.
  set_.Notes[0]->Update("edited here");
  ASSERT_FALSE(set_.Save());
  testing::writeFile(path_, document({note("n1", "one"), note("n2", "two, there", kLate)}).dump());
  set_.takeOutsideChanges();
  // The old text of n1 is recognised as one this side has already replaced, so it does not undo
  // the edit. The text of n2 was never held here and is taken.
  EXPECT_EQ(notes({"n1", "n2"}), (std::vector<std::string>{"n1:edited here", "n2:two, there"}));

  // The same text made again on the other computer later is a change: a revert.
  testing::writeFile(
      path_,
      document({note("n1", "one", "2099-01-01T00:00:00"), note("n2", "two, there", kLate)}).dump());
  // The text "one" is known as before, but its time now lies after the edit made here. That makes
  // it a deliberate return to the old text instead of a stale file.
  set_.takeOutsideChanges();
  EXPECT_EQ(notes({"n1", "n2"}), (std::vector<std::string>{"n1:one", "n2:two, there"}));
}

// Files that are no list of notes, or none of these notes, never delete them.
TEST_F(OutsideMergeTest, AFileWithoutTheseNotesDeletesNone) {
  start(kBase, kBase);
  // These parse as JSON but have no list of notes. Reading them as an empty list would delete both
  // notes, which are unchanged here and so would follow a deletion.
  for (const char* text : {"{}", "null", R"({"notes":{}})", R"({"notes":"none"})"}) {
    testing::writeFile(path_, text);
    set_.takeOutsideChanges();
    EXPECT_EQ(set_.Notes.size(), 2u) << text;
  }
  // Another computer's first start: its notes are added, none of these goes.
  testing::writeFile(path_,
                     document({note("x1", "a fresh start")}, {{"d1", {{"name", "New"}}}}).dump());
  set_.takeOutsideChanges();
  // The file shares no note with this set, so the absence of n1 and n2 is not read as a deletion,
  // unlike in the table row where one of the two is still present.
  EXPECT_EQ(notes({"n1", "n2", "x1"}),
            (std::vector<std::string>{"n1:one", "n2:two", "x1:a fresh start"}));
  EXPECT_TRUE(set_.Categories.contains("c1"));
}

// An update this side received is no conflict: a copy that still holds the text before it
// adds nothing.
TEST_F(OutsideMergeTest, ACopyHoldingTheTextBeforeAnUpdateReceivedAddsNothing) {
  start(kBase, kBase);
  testing::writeFile(
      path_, document({note("n1", "one, edited there", kMiddle), note("n2", "two")}).dump());
  // The set now holds the new text because it received it, not because anyone edited the note
  // here. The copy below must be judged with that difference in mind.
  set_.takeOutsideChanges();
  const std::string copy = dir_.file("notes.sync-conflict-20251216-101010-ABCDEFG.json");
  testing::writeFile(copy, kBase.dump());
  ASSERT_TRUE(set_.takeConflictCopy(copy));
  // The copy's "one" is the text that the update replaced, so it is neither taken back nor kept as
  // an extra note.
  EXPECT_EQ(notes({"n1", "n2"}), (std::vector<std::string>{"n1:one, edited there", "n2:two"}));
}

// A sync engine that saw both sides change the file keeps the other side's as the file and this
// side's as a copy: the copy brings back this side's text, though the program once held it.
TEST_F(OutsideMergeTest, TheOtherSidesFileFirstThenTheCopyKeepingThisSidesText) {
  start(kBase, kBase);
  set_.Notes[0]->Body = "mine";
  // The time is set by hand, as Update would use the present and make this edit later than the
  // other side's.
  set_.Notes[0]->LastModified = *WallClock::parse(kMiddle);
  ASSERT_FALSE(set_.Save());
  // The saved file is kept as text, because it later comes back as the conflict copy.
  const std::string mine = testing::readFile(path_);

  testing::writeFile(path_, document({note("n1", "theirs", kLate), note("n2", "two")}).dump());
  // The other side's text is the later version, so it replaces "mine" under n1 without a second
  // note at this point.
  set_.takeOutsideChanges();
  const std::string copy = dir_.file("notes (conflicted copy 2025-01-03 100000).json");
  testing::writeFile(copy, mine);
  ASSERT_TRUE(set_.takeConflictCopy(copy));
  // The copy holds a text this side wrote itself and then lost to the other side's version.
  // Although it is both older and already known, it is restored as a separate note right behind
  // n1.
  EXPECT_EQ(notes({"n1", "n2"}), (std::vector<std::string>{"n1:theirs", "new:mine", "n2:two"}));

  // Seen again, the same copy adds nothing more.
  testing::writeFile(copy, mine);
  // The first take moved the copy away, so it had to be written again to be seen a second time.
  ASSERT_TRUE(set_.takeConflictCopy(copy));
  EXPECT_EQ(set_.Notes.size(), 3u);
}

// This side's own edit, come back in the other side's file, is still this side's: a copy with
// the other side's edit of the same note then keeps both.
TEST_F(OutsideMergeTest, AnEditOfThisSideThatCameBackStaysItsOwn) {
  start(kBase, kBase);
  set_.Notes[0]->Body = "mine";
  set_.Notes[0]->LastModified = *WallClock::parse(kMiddle);
  ASSERT_FALSE(set_.Save());
  testing::writeFile(path_,
                     document({note("n1", "mine", kMiddle), note("n2", "two, there")}).dump());
  // The file holds the same text and time for n1 as memory does. Having read it from outside must
  // not turn this side's own edit into a received one, since a received text may be replaced
  // without keeping it.
  set_.takeOutsideChanges();
  ASSERT_EQ(notes({"n1", "n2"}), (std::vector<std::string>{"n1:mine", "n2:two, there"}));

  const std::string copy = dir_.file("notes.sync-conflict-20251216-101010-ABCDEFG.json");
  testing::writeFile(copy, document({note("n1", "theirs", kLate), note("n2", "two")}).dump());
  ASSERT_TRUE(set_.takeConflictCopy(copy));
  // The later text gets the uuid n1 and this side's edit stays as a new note. The copy's "two" is
  // the older text of n2, so it does not undo the change taken before.
  EXPECT_EQ(notes({"n1", "n2"}),
            (std::vector<std::string>{"n1:theirs", "new:mine", "n2:two, there"}));
}

TEST(ThreeWayMerge, AWindowWithUnsavedEditsKeepsItsNoteWhateverTheTimes) {
  MergeBase base;
  // The origin records whether a version was read from the file or written by this side. The merge
  // uses it to tell a text that was merely received from one that was edited here.
  base.remember(documentVersion(document({note("n1", "one")})), MergeBase::Origin::Read);
  HereDocument here;
  here.document = documentVersion(document({note("n1", "typing", kEarly)}));
  // The uuid marks a note whose window holds text that has not been saved, which the merge must
  // not replace under the user's hands.
  here.unsavedEdits.insert("n1");
  // The plan only describes the work: takes replaces notes with the outside version, keepHereAs
  // moves a text from here to a new uuid, and adds brings in further notes. By time alone the
  // outside text would win here, since it is two days later.
  MergePlan plan =
      mergeThreeWays(base, document({note("n1", "there", kLate)}), here, OutsideKind::DataFile);
  EXPECT_TRUE(plan.takes.empty());
  EXPECT_TRUE(plan.keepHereAs.empty());
  ASSERT_EQ(plan.adds.size(), 1u);
  EXPECT_EQ(plan.adds[0].note["body"], "there");
  // The outside text is placed behind the note it belongs to, under a uuid of its own, so the
  // window keeps n1.
  EXPECT_EQ(plan.adds[0].after, "n1");
  EXPECT_NE(plan.adds[0].note["uuid"], "n1");
  // The merged result holds a text the outside file lacks, so the file has to be written.
  EXPECT_TRUE(plan.differsFromOutside);

  // Unsaved edits count as a change even when the text is back to what the base had.
  here.document = documentVersion(document({note("n1", "one", kEarly)}));
  // Compared by text alone, this side would look unchanged and the outside version would simply be
  // taken.
  plan = mergeThreeWays(base, document({note("n1", "there", kLate)}), here, OutsideKind::DataFile);
  EXPECT_TRUE(plan.takes.empty());
  ASSERT_EQ(plan.adds.size(), 1u);
}

TEST(ThreeWayMerge, BothComputersPickTheSameVersionToKeepTheNote) {
  MergeBase base;
  base.remember(documentVersion(document({note("n1", "one")})), MergeBase::Origin::Read);
  // The same second on both sides: each computer, merging the other's file, keeps the same one.
  const json mine = document({note("n1", "mine", kMiddle)});
  const json theirs = document({note("n1", "theirs", kMiddle)});
  HereDocument here;
  here.document = documentVersion(mine);
  // The two calls play two computers that share a base and receive each other's file. With equal
  // times the choice has to depend on something both can see, not on which side is "here".
  const MergePlan onMine = mergeThreeWays(base, theirs, here, OutsideKind::DataFile);
  here.document = documentVersion(theirs);
  const MergePlan onTheirs = mergeThreeWays(base, mine, here, OutsideKind::DataFile);
  // One side keeps its own text under n1 and adds the other's; the other side takes it.
  EXPECT_NE(onMine.adds.empty(), onTheirs.adds.empty());
  EXPECT_NE(onMine.takes.empty(), onTheirs.takes.empty());
  const MergePlan& adding = onMine.adds.empty() ? onTheirs : onMine;
  const MergePlan& taking = onMine.adds.empty() ? onMine : onTheirs;
  ASSERT_EQ(taking.keepHereAs.size(), 1u);
  ASSERT_EQ(adding.adds.size(), 1u);
  // Both computers give the losing text the same new uuid, so when their files meet again it is
  // one note and not two.
  EXPECT_EQ(adding.adds[0].note["uuid"], taking.keepHereAs[0].newUuid);
}

// Times count whole seconds: a conflict copy holding a text of the same second as the one this
// side received cannot be told from a text written beside it, and both stay; a later one is the
// other side's next edit, and is taken.
TEST(ThreeWayMerge, AConflictCopyOfTheSameSecondKeepsBothTexts) {
  const json received = document({note("n1", "one", kMiddle)});
  MergeBase base;
  base.remember(documentVersion(received), MergeBase::Origin::Read);
  HereDocument here;
  // Memory equals the base, so this side has made no edit of its own. Even so, the equal second
  // below is enough to keep both texts.
  here.document = documentVersion(received);
  MergePlan plan = mergeThreeWays(base, document({note("n1", "one typed", kMiddle)}), here,
                                  OutsideKind::ConflictCopy);
  // Which text keeps n1 is left open: the other one shows up either in keepHereAs or in adds, so
  // the sum must be one.
  EXPECT_EQ(plan.keepHereAs.size() + plan.adds.size(), 1u) << "both texts stay";

  plan = mergeThreeWays(base, document({note("n1", "one typed", kLate)}), here,
                        OutsideKind::ConflictCopy);
  // A day later there is no doubt about the order, and as nothing was edited here the new text
  // replaces the old one without a second note.
  ASSERT_EQ(plan.takes.size(), 1u);
  EXPECT_TRUE(plan.keepHereAs.empty());
  EXPECT_TRUE(plan.adds.empty());
}

// A file whose text replaces one written here, without being the later version, may come from
// a computer that never saw this side's edit: both stay. The later version is the other
// computer's next edit, and is taken.
TEST(ThreeWayMerge, AnEditHereIsReplacedOnlyByTheLaterVersion) {
  MergeBase base;
  base.remember(documentVersion(document({note("n1", "one")})), MergeBase::Origin::Read);
  const json mine = document({note("n1", "mine", kMiddle)});
  // Remembering the text as written marks it as this side's own edit. Memory matches the latest
  // base after this, yet the text still needs protection from an outside version that is not
  // later.
  base.remember(documentVersion(mine), MergeBase::Origin::Written);
  HereDocument here;
  here.document = documentVersion(mine);

  MergePlan plan =
      mergeThreeWays(base, document({note("n1", "theirs", kEarly)}), here, OutsideKind::DataFile);
  EXPECT_TRUE(plan.takes.empty());
  ASSERT_EQ(plan.adds.size(), 1u) << "both texts stay";
  // The outside text is older than the edit here, so it becomes an extra note and n1 keeps "mine".
  EXPECT_EQ(plan.adds[0].note["body"], "theirs");

  plan = mergeThreeWays(base, document({note("n1", "theirs", kLate)}), here, OutsideKind::DataFile);
  // With the later time the outside text replaces the one written here and no extra note is made.
  ASSERT_EQ(plan.takes.size(), 1u);
  EXPECT_TRUE(plan.keepHereAs.empty());
  EXPECT_TRUE(plan.adds.empty());
}

TEST(ThreeWayMerge, TwoComputersSplittingTheSameConflictAgree) {
  // The new uuid depends on its two inputs and nothing else, such as chance or the time of day.
  // Computers that split the same conflict separately therefore arrive at the same uuid, while a
  // change in either input gives a different one.
  EXPECT_EQ(conflictUuid("n1", 42), conflictUuid("n1", 42));
  EXPECT_NE(conflictUuid("n1", 42), conflictUuid("n1", 43));
  EXPECT_NE(conflictUuid("n1", 42), conflictUuid("n2", 42));
  EXPECT_EQ(conflictUuid("n1", 42).size(), 36u);
}

TEST(ConflictCopies, NamesOfTheSyncEnginesCopiesOfTheDataFile) {
  struct Row {
    const char* name;
    const char* dataName;
    bool copy;
  };
  // The marker sits between the stem and the extension, so for notes.json the name must end in
  // .json, and one with the marker behind the extension is refused. A name that begins with a dot
  // is accepted in both readings, as stem or as extension. The date needs eight digits, the part
  // after the last hyphen may not be empty, and the stem must match the data file's. Plain copies,
  // dated names and temporary files are no conflict copies.
  for (const Row& row : std::vector<Row>{
           {"quillora.sync-conflict-20261216-101010-ABCDEFG", "quillora", true},
           {"notes.sync-conflict-20261216-101010-ABCDEFG.json", "notes.json", true},
           {".quillora-debug.sync-conflict-20261216-101010-7XQ2ZZA", ".quillora-debug", true},
           {".sync-conflict-20261216-101010-7XQ2ZZA.quillora-debug", ".quillora-debug", true},
           {"quillora (conflicted copy 2026-12-16 101010)", "quillora", true},
           {"notes (conflicted copy 2026-12-16 101010).json", "notes.json", true},
           {"notes (Ada's conflicted copy 2026-12-16).json", "notes.json", true},
           {"quillora", "quillora", false},
           {"quillora.sync-conflict-2026121-101010-ABCDEFG", "quillora", false},
           {"quillora.sync-conflict-20261216-101010-", "quillora", false},
           {"other.sync-conflict-20261216-101010-ABCDEFG", "quillora", false},
           {"notes.json.sync-conflict-20261216-101010-ABCDEFG", "notes.json", false},
           {"quillora (copy)", "quillora", false},
           {"quillora-2026-12-16", "quillora", false},
           {".quillora.tmp-abcdefghij", "quillora", false},
       }) {
    EXPECT_EQ(isConflictCopyName(row.name, row.dataName), row.copy) << row.name;
  }
}

}  // namespace
}  // namespace quillora::backend
