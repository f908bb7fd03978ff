// The copies of deleted notes: written privately as a save writes, listed newest first, gone after
// thirty days, safe from uuids that would make a path, and tolerant of damaged files; through the
// note set, a deletion keeps one and a note comes back from it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "quillora/backend/deleted_notes.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/note_set.h"
#include "resources/embedded_resources.h"
#include "support/occurrences.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using nlohmann::json;
using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Keeps the nine permission bits and drops the file type: 0100600 gives 0600. A path that cannot
// be examined gives 0, which matches neither 0600 nor 0700, so a missing file fails the check.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The text must have the form the copies store, such as 2026-04-10T12:00:00, because the parsed
// value is taken without a check.
std::time_t localSeconds(const char* text) { return WallClock::parse(text).value().seconds(); }

// Only the uuid and the body vary. The other fields are fixed so that a test can spell out the
// exact text of a copy.
json noteObject(const std::string& uuid, const std::string& body) {
  return {{"uuid", uuid},
          {"body", body},
          {"cat", "c1"},
          {"last_modified", "2026-02-27T08:00:00"},
          {"properties", {{"position", {10, 20}}, {"size", {300, 200}}}}};
}

// The members are built in the order they are declared, each from the one before, so they must
// keep this order.
class DeletedNotesTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // No test of this fixture writes the data file itself; its path only decides where the folder of
  // copies goes.
  std::string data_ = dir_.file("quillora");
  DeletedNotes store_{DeletedNotes::folderFor(data_)};
};

TEST_F(DeletedNotesTest, ACopyIsWrittenPrivatelyInTheDataFilesFormAndReplacedWhole) {
  EXPECT_EQ(store_.folder(), data_ + ".backups/deleted");
  // The result is true on failure, so ASSERT_FALSE asks for success. Nothing made the folder
  // beforehand: keep has to create both levels.
  ASSERT_FALSE(store_.keep(noteObject("abc-123", "milk <2L>"), {2026, 3, 1, 9, 5, 0}));
  const std::string copy = store_.folder() + "/abc-123.json";
  EXPECT_EQ(readFile(copy),
            R"({"deleted":"2026-03-01T09:05:00","note":{"body":"milk \u003c2L\u003e","cat":"c1",)"
            R"("last_modified":"2026-02-27T08:00:00","properties":{"position":[10,20],)"
            R"("size":[300,200]},"uuid":"abc-123"}})");
  EXPECT_EQ(modeOf(copy), 0600u);
  EXPECT_EQ(modeOf(store_.folder()), 0700u);
  // The folder above must be private as well, since the same call made it.
  EXPECT_EQ(modeOf(data_ + ".backups"), 0700u);

  // The same note deleted again: one copy, the later one, and no temporary file beside it.
  ASSERT_FALSE(store_.keep(noteObject("abc-123", "milk"), {2026, 3, 2, 10, 0, 0}));
  EXPECT_EQ(testing::entriesOf(store_.folder()), std::vector<std::string>{"abc-123.json"});
  EXPECT_EQ(store_.note("abc-123.json").value()["body"], "milk");

  // A write that cannot be put in place fails, leaves nothing behind and touches no other copy.
  std::filesystem::create_directory(store_.folder() + "/in-the-way.json");
  // A directory already has the name in-the-way.json, so the finished file cannot take its place.
  EXPECT_TRUE(store_.keep(noteObject("in-the-way", "lost?"), {2026, 3, 2, 10, 0, 0}));
  EXPECT_EQ(testing::entriesOf(store_.folder()),
            (std::vector<std::string>{"abc-123.json", "in-the-way.json"}));
  EXPECT_EQ(store_.note("abc-123.json").value()["body"], "milk");
  // A missing uuid is refused, as there is nothing to name the file by. An empty uuid is another
  // matter and is kept, as a later test shows.
  EXPECT_TRUE(store_.keep(json{{"body", "no uuid"}}, {2026, 3, 2, 10, 0, 0}));
}

TEST_F(DeletedNotesTest, TheListIsNewestFirstAndHoldsTwentyAtMost) {
  // Written in an order that is neither their time's nor their names'.
  for (int i = 0; i < 25; ++i) {
    // As 7 and 25 share no factor, the 25 steps reach each minute from 0 to 24 once, in the order
    // 0, 7, 14, 21, 3 and so on.
    const int minute = (i * 7) % 25;
    // Names run against time: minute 24 is n76 and minute 0 is n100. As text n100 sorts before
    // n76, so a list sorted by name would begin with the oldest copy and fail.
    const std::string uuid = "n" + std::to_string(100 - minute);
    ASSERT_FALSE(store_.keep(noteObject(uuid, "note of minute " + std::to_string(minute)),
                             {2026, 3, 1, 9, minute, 0}));
  }
  const std::vector<DeletedNote> listed = store_.list();
  ASSERT_EQ(listed.size(), DeletedNotes::kListed);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // The newest copy, minute 24, comes first, and each further entry is one minute older.
    const int minute = 24 - static_cast<int>(i);
    EXPECT_EQ(listed[i].deleted, (WallClock{2026, 3, 1, 9, minute, 0}));
    EXPECT_EQ(listed[i].uuid, "n" + std::to_string(100 - minute));
    EXPECT_EQ(listed[i].fileName, listed[i].uuid + ".json");
    EXPECT_EQ(listed[i].body, "note of minute " + std::to_string(minute));
  }
  // A larger limit brings back the older copies too: the default limit shortens the list and
  // deletes nothing.
  EXPECT_EQ(store_.list(100).size(), 25u);
  EXPECT_EQ(store_.fileNames().size(), 25u);
}

TEST_F(DeletedNotesTest, CopiesOlderThanThirtyDaysGoAndAnInterruptedWriteWithThem) {
  struct Case {
    const char* deleted;
    bool kept;
  };
  // Hours apart from the limit, so that a change to summer time between changes nothing.
  const Case cases[] = {
      {"2026-01-01T00:00:00", false}, {"2026-03-11T09:00:00", false}, {"2026-03-11T15:00:00", true},
      {"2026-04-10T11:59:59", true},  {"2026-05-01T00:00:00", true},  // from a clock once set ahead
  };
  // Thirty days before this is 2026-03-11T12:00:00. The copy of 09:00 that day is three hours too
  // old and goes; the one of 15:00 has three hours left and stays.
  const std::time_t now = localSeconds("2026-04-10T12:00:00");
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string uuid = "copy-" + std::to_string(i);
    // Writing a copy does not clear out old ones: both expired copies must still be there for
    // removeExpired to count.
    ASSERT_FALSE(store_.keep(noteObject(uuid, uuid), WallClock::parse(cases[i].deleted).value()));
    if (cases[i].kept) expected.push_back(uuid + ".json");
  }
  writeFile(store_.folder() + "/damaged.json", "{\"deleted\":");
  writeFile(store_.folder() + "/notes.txt", "mine");
  // This name is a dot, the file name of a copy, ".tmp-" and ten characters, so it counts as an
  // interrupted write and goes. The next one has no .json name in it and stays.
  writeFile(store_.folder() + "/.copy-2.json.tmp-abcde12345", "half a copy");
  writeFile(store_.folder() + "/.other.tmp-abcde12345", "not ours");
  expected.insert(expected.end(), {".other.tmp-abcde12345", "damaged.json", "notes.txt"});
  std::sort(expected.begin(), expected.end());

  // Two are the expired copies; the interrupted write is removed as well but not counted.
  EXPECT_EQ(store_.removeExpired(now), 2);
  EXPECT_EQ(testing::entriesOf(store_.folder()), expected);
  // No folder yet is nothing to do, and makes none.
  DeletedNotes none(dir_.file("elsewhere.backups/deleted"));
  EXPECT_EQ(none.removeExpired(now), 0);
  EXPECT_FALSE(fileExists(dir_.file("elsewhere.backups")));
}

// The data file comes from outside: its uuids are never trusted to make a file name.
TEST_F(DeletedNotesTest, AUuidThatCouldMakeAPathIsNeverUsedAsAFileName) {
  // Each entry would break a plain "uuid plus .json" name or might clash with another entry. The
  // 300 letters exceed the 255 bytes a file name may have, and the explicit length 8 keeps the
  // bytes after the NUL, where a plain literal would end at "nul".
  const std::string uuids[] = {"../../escape",
                               "a/b",
                               "..",
                               ".",
                               "",
                               "/etc/passwd",
                               "Upper-and-lower",
                               "upper-and-lower",
                               std::string(300, 'x'),
                               std::string("nul\0byte", 8),
                               "with space.json",
                               "~0123",
                               "5eed1234-aaaa-4bbb-8ccc-000000000000"};
  std::set<std::string> names;
  for (const std::string& uuid : uuids) {
    SCOPED_TRACE(json(uuid).dump());
    const std::string name = DeletedNotes::fileNameFor(uuid);
    EXPECT_EQ(name.find('/'), std::string::npos);
    // A leading dot would hide the copy and make it look like a temporary file.
    EXPECT_NE(name[0], '.');
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(names.insert(name).second) << "two uuids, one file: " << name;
    ASSERT_FALSE(store_.keep(noteObject(uuid, "body of " + uuid), {2026, 3, 1, 9, 0, 0}));
    // The copy holds the uuid as it was given, even when the file name had to differ, so a
    // restored note gets its own uuid back.
    EXPECT_EQ(store_.note(name).value()["uuid"], uuid);
  }
  EXPECT_EQ(DeletedNotes::fileNameFor("5eed1234-aaaa-4bbb-8ccc-000000000000"),
            "5eed1234-aaaa-4bbb-8ccc-000000000000.json")
      << "a uuid the program makes is its own name";
  // One leading character, 64 more and the five of ".json": 70 in all, however long the uuid is.
  EXPECT_EQ(DeletedNotes::fileNameFor("a/b").size(), 1 + 64 + 5u);
  EXPECT_EQ(testing::entriesOf(store_.folder()),
            std::vector<std::string>(names.begin(), names.end()));
  // From the deleted folder, "../../escape" would land exactly here, beside quillora.backups, so
  // the listing must show nothing else.
  EXPECT_EQ(testing::entriesOf(dir_.path()), std::vector<std::string>{"quillora.backups"});
  EXPECT_EQ(testing::entriesOf(data_ + ".backups"), std::vector<std::string>{"deleted"});
  // Every copy has the same time, so their order says nothing; a set compares only which uuids
  // came back.
  std::set<std::string> listed;
  for (const auto& copy : store_.list(100)) listed.insert(copy.uuid);
  EXPECT_EQ(listed, std::set<std::string>(std::begin(uuids), std::end(uuids)));
}

TEST_F(DeletedNotesTest, DamagedCopiesAreSkippedAndGoOnlyWhenAllAre) {
  ASSERT_FALSE(store_.keep(noteObject("good", "kept well"), {2026, 3, 1, 9, 0, 0}));
  // The damage ranges from no text at all to sound JSON with the wrong content. In other-name.json
  // the time and uuid are both good, but that uuid belongs to good.json; accepting it would list
  // one note twice. The brackets of deep.json balance, and reading 2000 levels must fail in an
  // orderly way and not exhaust the stack.
  const std::pair<std::string, std::string> damaged[] = {
      {"empty.json", ""},
      {"text.json", "not json at all"},
      {"list.json", "[1,2]"},
      {"cut.json", R"({"deleted":"2026-03-01T09:00:00","note":{"uuid":"cut","bo)"},
      {"no-note.json", R"({"deleted":"2026-03-01T09:00:00"})"},
      {"bad-time.json", R"({"deleted":"yesterday","note":{"uuid":"bad-time"}})"},
      {"no-uuid.json", R"({"deleted":"2026-03-01T09:00:00","note":{"body":"x"}})"},
      {"number.json", R"({"deleted":"2026-03-01T09:00:00","note":{"uuid":5}})"},
      {"other-name.json", R"({"deleted":"2026-03-01T09:00:00","note":{"uuid":"good"}})"},
      {"deep.json", std::string(2000, '[') + std::string(2000, ']')},
  };
  std::vector<std::string> all = {"good.json"};
  for (const auto& [name, content] : damaged) {
    writeFile(store_.folder() + "/" + name, content);
    all.push_back(name);
    // Here false means failure: note gives a result that is true when it holds a note, the reverse
    // of what keep returns.
    EXPECT_FALSE(store_.note(name)) << name;
  }
  // A folder is no copy even with a fitting name, so neither fileNames nor the removal below may
  // include it.
  std::filesystem::create_directory(store_.folder() + "/folder.json");
  writeFile(store_.folder() + "/notes.txt", "mine");

  const auto listed = store_.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].body, "kept well");
  // Of unknown age, a damaged copy outlives the expiry.
  EXPECT_EQ(store_.removeExpired(localSeconds("2030-01-01T00:00:00")), 1);
  // The good copy has just expired. It is first only while the names are unsorted, so it has to be
  // erased before the sort.
  all.erase(all.begin());
  std::sort(all.begin(), all.end());
  // fileNames goes by name and still shows the damaged copies that list leaves out; this is how
  // the removal below reaches them.
  EXPECT_EQ(store_.fileNames(), all);
  ASSERT_FALSE(store_.remove(store_.fileNames()));
  EXPECT_EQ(testing::entriesOf(store_.folder()),
            (std::vector<std::string>{"folder.json", "notes.txt"}));
}

// Through the note set, without a display: what a deletion keeps and a restore brings back.
class DeletedThroughTheSet : public ::testing::Test {
 protected:
  // The window maker is cleared before loading so that the notes get no windows. EXPECT is used
  // because a gtest ASSERT cannot stand in a function that returns a value.
  NoteSet& load(const std::string& text) {
    set_.makeWindow = nullptr;
    EXPECT_FALSE(set_.Loads(text));
    return set_;
  }
  // Reads the file on disk, not the notes in memory, so it shows what was really saved. The file
  // must exist and parse.
  json saved() const { return parseJson(readFile(data_)).value(); }

  TempDir dir_;
  std::string data_ = dir_.file("notes.json");
  NoteSet set_{data_, nullptr};
  // A second view of the folder the note set writes to: the tests see what reached the disk and
  // not what the set remembers.
  DeletedNotes store_{DeletedNotes::folderFor(data_)};
};

TEST_F(DeletedThroughTheSet, ADeletedNoteComesBackAsItWasAndItsCopyGoes) {
  load(R"({"notes":[{"uuid":"keep0000","body":"stays"},)"
       R"({"uuid":"gone0000","body":"Buy milk\nand eggs","cat":"c1",)"
       R"("last_modified":"2026-02-27T08:00:00","properties":{"position":[200,150],)"
       R"("size":[300,220],"hidden":false,"has_image":true,"image":"iVBORw0K",)"
       R"("image_position":3,"image_format":"png"}}]})");
  // Taken before the deletion, because afterwards the note is no longer in the set to ask.
  const json before = set_.Notes[1]->Extract();
  ASSERT_FALSE(set_.Notes[1]->Delete() == nullptr);
  // No call to Save comes between: the deletion itself must have written the file.
  ASSERT_EQ(saved()["notes"].size(), 1u);
  const auto listed = store_.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(store_.note("gone0000.json").value(), before);

  Note* back = set_.restoreDeleted(listed[0].fileName);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->UUID, "gone0000");
  EXPECT_FALSE(back->IsHidden());
  json expected = before;
  // The note was loaded with "hidden" set to false; a restored note comes back shown and without
  // that key. The rest, image included, must be equal.
  expected["properties"].erase("hidden");
  EXPECT_EQ(back->Extract(), expected);
  // Saved at once, the copy gone.
  const json notes = saved()["notes"];
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], expected);
  EXPECT_TRUE(store_.fileNames().empty());
  EXPECT_EQ(set_.restoreDeleted(listed[0].fileName), nullptr) << "a stale entry does nothing";
  EXPECT_EQ(set_.Notes.size(), 2u);
}

TEST_F(DeletedThroughTheSet, ANoteAlreadyBackIsNotMadeTwice) {
  load(R"({"notes":[{"uuid":"twice000","body":"one"}]})");
  ASSERT_FALSE(set_.Notes[0]->Delete() == nullptr);
  // An import brings it back before the user does.
  ASSERT_FALSE(set_.Merge(R"({"notes":[{"uuid":"twice000","body":"imported"}]})"));
  // The one note here is the imported one, as the deletion had emptied the set.
  ASSERT_EQ(set_.Notes.size(), 1u);
  Note* back = set_.restoreDeleted("twice000.json");
  // The note already in the set is handed back, the same object, and its imported body wins over
  // the "one" in the copy. The copy is used up all the same.
  ASSERT_EQ(back, set_.Notes[0].get());
  EXPECT_EQ(back->Body, "imported");
  EXPECT_EQ(set_.Notes.size(), 1u);
  EXPECT_TRUE(store_.fileNames().empty());
}

TEST_F(DeletedThroughTheSet, ACopyThatCannotBeWrittenStopsNoDeletionAndIsSaidOnce) {
  load(R"({"notes":[{"uuid":"a"},{"uuid":"b"},{"uuid":"c"}]})");
  ASSERT_FALSE(set_.Save());
  // The upper folder is real, so only the deleted folder inside it is blocked.
  std::filesystem::create_directory(data_ + ".backups");
  writeFile(store_.folder(), "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  // After the first deletion "b" moves to the front, so the same index deletes it next and "c"
  // remains. The outcome goes into a variable because a failing ASSERT here would return with
  // stderr still captured.
  const bool deleted = set_.Notes[0]->Delete() != nullptr && set_.Notes[0]->Delete() != nullptr;
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(deleted);
  ASSERT_EQ(saved()["notes"].size(), 1u);
  EXPECT_EQ(saved()["notes"][0]["uuid"], "c");
  const std::string message = "quillora: could not keep a copy of the deleted note";
  // Two copies failed, yet the message may appear only once.
  EXPECT_EQ(testing::occurrences(said, message), 1) << said;
}

TEST(DeletedNotesHelp, TheHelpSaysWhereDeletedNotesGoAndForHowLong) {
  const auto help = resources::GetEmbeddedHelp();
  ASSERT_TRUE(help.ok());
  // The folder is worked out from the text of the path alone, so the tilde form gives
  // ~/.config/quillora.backups/deleted, as the help must print it.
  EXPECT_NE(help.value().find(DeletedNotes::folderFor("~/.config/quillora")), std::string::npos);
  // Built from the constant, so changing the number of days without the help text fails here.
  EXPECT_NE(help.value().find(std::to_string(DeletedNotes::kDaysKept) + " days"),
            std::string::npos);
}

}  // namespace
}  // namespace quillora::backend
