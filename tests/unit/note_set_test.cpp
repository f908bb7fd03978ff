// The note set: reading and writing its data file form, category look-ups, new and deleted notes,
// the fresh start and the data file location.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "quillora/backend/data_file.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/path_rules.h"
#include "quillora/gui/resource_lookup.h"
#include "resources/embedded_resources.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using nlohmann::json;
using testing::readFile;
using testing::TempDir;

// Counts what the note package asks of the application.
class RecordingIndicator : public IndicatorHooks {
 public:
  void RefreshNoteListSubmenu() override { ++refreshes; }
  void RefreshRecentlyDeleted() override { ++deletedRefreshes; }
  void ShowSettings() override {}
  int refreshes = 0;
  int deletedRefreshes = 0;
};

// Each test gets its own HOME and the built-in files.
class NoteSetTest : public ::testing::Test {
 protected:
  // The set was built with its "~" path before this runs, yet its file lands in the temporary
  // home, because the path is expanded when it is used and not when the set is constructed.
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    if (home != nullptr) savedHome_ = home;
    setenv("HOME", home_.path().c_str(), 1);
    set_.makeWindow = nullptr;  // the store alone, without a display
    gui::SetResourceGetter(resources::embeddedResourceGetter());
  }
  void TearDown() override {
    // The getter is process-wide, so it is cleared here rather than left for later tests.
    gui::SetResourceGetter(nullptr);
    if (savedHome_) {
      setenv("HOME", savedHome_->c_str(), 1);
    } else {
      // An absent HOME is removed again instead of being set to an empty string, so the
      // environment ends as it began.
      unsetenv("HOME");
    }
  }
  std::string dataPath() const { return home_.file(".config/quillora"); }

  TempDir home_;
  RecordingIndicator indicator_;
  // The set calls the indicator through this pointer. Members are destroyed in reverse order, so
  // the indicator declared above outlives the set.
  NoteSet set_{"~/.config/quillora", &indicator_};

 private:
  std::optional<std::string> savedHome_;
};

TEST_F(NoteSetTest, DumpsOfAnEmptySetHasItsThreeMembersInOrder) {
  EXPECT_EQ(set_.Dumps(), R"({"categories":{},"notes":[],"properties":{}})");
}

TEST_F(NoteSetTest, LoadsAndDumpsKeepTheDataFileForm) {
  const std::string text =
      R"({"categories":{"c1":{"bgcolor_hsv":[0.6,0.8,1],"font":"","name":"Work","textcolor":[0,0,0],"x":"kept"}},)"
      R"("notes":[{"body":"\u003cb\u003e line\nnext","cat":"c1","last_modified":"2024-03-01T09:05:00",)"
      R"("properties":{"position":[12.5,40],"unknown":true},"uuid":"abc"}],)"
      R"("properties":{"all_visible":true,"default_cat":"c1"}})";
  ASSERT_FALSE(set_.Loads(text));
  ASSERT_EQ(set_.Notes.size(), 1u);
  EXPECT_EQ(set_.Notes[0]->Body, "<b> line\nnext");
  EXPECT_EQ(set_.Dumps(), text);
}

TEST_F(NoteSetTest, LoadsSkipsMembersOfTheWrongShape) {
  // Four entries are given, but the number, the string and the null are no objects, so one note
  // remains. The category that is a number is dropped the same way.
  ASSERT_FALSE(set_.Loads(R"({"notes":[1,"text",{"body":"only"},null],)"
                          R"("categories":{"good":{"name":"G"},"bad":3},"extra":1})"));
  ASSERT_EQ(set_.Notes.size(), 1u);
  EXPECT_EQ(set_.Notes[0]->Body, "only");
  EXPECT_EQ(set_.Categories, (json{{"good", {{"name", "G"}}}}));
  // Unknown top-level members are not written back.
  EXPECT_EQ(set_.Dumps().find("extra"), std::string::npos);
}

TEST_F(NoteSetTest, LoadsOfEmptyOrNullChangesNothingAndBadTextFails) {
  ASSERT_FALSE(
      set_.Loads(R"({"notes":[{"uuid":"a"}],"properties":{"p":1},"categories":{"c":{}}})"));
  const std::string before = set_.Dumps();
  EXPECT_FALSE(set_.Loads("{}"));
  EXPECT_FALSE(set_.Loads("null"));
  // Members of the wrong shape are skipped one by one, so this object loads without an error and
  // leaves the old values. Only the top level decides failure: an array there is an error, null is
  // not.
  EXPECT_FALSE(set_.Loads(R"({"notes":{},"properties":[],"categories":"x"})"));
  EXPECT_TRUE(set_.Loads("[]"));
  EXPECT_TRUE(set_.Loads("not json"));
  EXPECT_EQ(set_.Dumps(), before);
}

TEST_F(NoteSetTest, GetCategoryPropertyFallsBackAsDocumented) {
  ASSERT_FALSE(set_.Loads(R"({"categories":{"work":{"font":"","bgcolor_hsv":[0.6,0.8,1]},)"
                          R"("other":{"font":"Serif 9"}}})"));
  const json defaultBackground = {0.13333333333333333, 1.0, 1.0};
  // No default category yet: the built-in table answers.
  EXPECT_EQ(set_.GetCategoryProperty("", "bgcolor_hsv"), defaultBackground);
  // From here an empty category id stands for the default category, so the same look-up as above
  // now gives the colour stored under work.
  set_.Properties["default_cat"] = "work";
  EXPECT_EQ(set_.GetCategoryProperty("", "bgcolor_hsv"), json({0.6, 0.8, 1.0}));
  // The empty font is stored in the category and is returned as it is. The built-in table answers
  // for a missing key, not for an empty value.
  EXPECT_EQ(set_.GetCategoryProperty("", "font"), json(""));
  EXPECT_EQ(set_.GetCategoryProperty("other", "font"), json("Serif 9"));
  // A missing key of an existing category, or a category that is gone, use the table.
  EXPECT_EQ(set_.GetCategoryProperty("other", "bgcolor_hsv"), defaultBackground);
  EXPECT_EQ(set_.GetCategoryProperty("deleted", "bgcolor_hsv"), defaultBackground);
  EXPECT_EQ(set_.GetCategoryProperty("deleted", "shadow"), json(60));
  // Neither the category nor the built-in table knows this key, so there is no value at all, which
  // differs from a JSON null.
  EXPECT_EQ(set_.GetCategoryProperty("work", "nothing"), std::nullopt);
  EXPECT_TRUE(set_.HasCategory("work"));
  EXPECT_FALSE(set_.HasCategory("deleted"));

  auto& note = set_.New();
  note.Category = "other";
  EXPECT_EQ(note.CatProp("font"), json("Serif 9"));
}

TEST_F(NoteSetTest, NewNoteTakesTheDefaultCategoryAndAsksForARefresh) {
  // No category called work exists in this set. A new note copies the default id without looking
  // it up.
  set_.Properties["default_cat"] = "work";
  Note& note = set_.New();
  EXPECT_EQ(note.Category, "work");
  EXPECT_EQ(note.Body, "");
  // The set owns its notes through pointers, so the returned reference stays good when the list
  // grows later.
  EXPECT_EQ(set_.Notes.back().get(), &note);
  EXPECT_EQ(indicator_.refreshes, 1);
  // New does not save.
  EXPECT_FALSE(testing::fileExists(dataPath()));
}

TEST_F(NoteSetTest, DeleteRemovesExactlyThatNoteAndSaves) {
  ASSERT_FALSE(set_.Loads(R"({"notes":[{"uuid":"a"},{"uuid":"b"},{"uuid":"c"}]})"));
  auto removed = set_.Notes[1]->Delete();
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->UUID, "b");
  ASSERT_EQ(set_.Notes.size(), 2u);
  EXPECT_EQ(set_.Notes[0]->UUID, "a");
  EXPECT_EQ(set_.Notes[1]->UUID, "c");
  EXPECT_EQ(indicator_.refreshes, 1);
  EXPECT_EQ(indicator_.deletedRefreshes, 1);
  auto saved = parseJson(readFile(dataPath()));
  ASSERT_TRUE(saved.ok());
  ASSERT_EQ(saved.value()["notes"].size(), 2u);
  EXPECT_EQ(saved.value()["notes"][1]["uuid"], "c");
  // A note no longer in the set is not found again.
  EXPECT_EQ(set_.remove(*removed), nullptr);
}

TEST_F(NoteSetTest, FreshStartWritesTheDefaultCategoriesAndAddsOneNote) {
  // The file is written before the first note is added. Straight after this call the file
  // therefore has no notes while the set has one, which reaches the disk at the next save.
  set_.LoadFresh();
  auto written = parseJson(readFile(dataPath()));
  ASSERT_TRUE(written.ok());
  const json& file = written.value();
  ASSERT_EQ(file["categories"].size(), 4u);
  EXPECT_TRUE(file["notes"].empty());
  // The category ids are generated, so the default one is found through default_cat rather than by
  // a fixed key.
  const std::string defaultId = file["properties"]["default_cat"];
  EXPECT_EQ(defaultId.size(), 36u);
  EXPECT_EQ(file["categories"][defaultId]["name"], "Work");
  std::vector<std::string> names;
  for (const auto& [id, category] : file["categories"].items()) names.push_back(category["name"]);
  // The categories come out in the order of their generated ids, which differs from run to run, so
  // the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ideas", "Personal", "Tasks", "Work"}));
  EXPECT_EQ(file["categories"][defaultId]["bgcolor_hsv"], json({0.6, 0.8, 1.0}));

  ASSERT_EQ(set_.Notes.size(), 1u);
  EXPECT_EQ(set_.Notes[0]->Category, defaultId);
  ASSERT_FALSE(set_.Save());
  auto next = parseJson(readFile(dataPath()));
  ASSERT_EQ(next.value()["notes"].size(), 1u);
  EXPECT_EQ(next.value()["notes"][0]["cat"], defaultId);
  // The parsed comparison above treats 1 and 1.0 as equal, so the written number form has to be
  // checked in the raw text.
  EXPECT_NE(readFile(dataPath()).find(R"("bgcolor_hsv":[0.6,0.8,1])"), std::string::npos);
}

TEST_F(NoteSetTest, FreshStartKeepsCategoriesItAlreadyHas) {
  // One existing category is enough to stop the defaults from being added. The first note is still
  // created.
  ASSERT_FALSE(set_.Loads(R"({"categories":{"mine":{"name":"Mine"}}})"));
  set_.LoadFresh();
  EXPECT_EQ(set_.Categories.size(), 1u);
  EXPECT_EQ(set_.Notes.size(), 1u);
}

TEST_F(NoteSetTest, WithoutBuiltInOrDiskCategoriesTheSetStaysWithoutCategories) {
  // With no getter there is no source for the default categories. The set must then leave
  // default_cat unset rather than point it at a category that does not exist, and it writes no
  // file.
  gui::SetResourceGetter(nullptr);
  set_.initializeDefaultCategories();
  EXPECT_TRUE(set_.Categories.empty());
  EXPECT_FALSE(set_.Properties.contains("default_cat"));
  EXPECT_FALSE(testing::fileExists(dataPath()));
}

TEST_F(NoteSetTest, OpenTellsAMissingFileFromAnUnreadableOne) {
  Status missing = set_.Open();
  ASSERT_TRUE(missing);
  // The error kind is what lets a caller treat a first start differently from a file that exists
  // but cannot be used.
  EXPECT_TRUE(missing->is(Error::Kind::NotFound));

  // This save also creates the .config folder that the writes below go into.
  ASSERT_FALSE(set_.Save());
  testing::writeFile(dataPath(), "[]");
  Status notObject = set_.Open();
  ASSERT_TRUE(notObject);
  EXPECT_FALSE(notObject->is(Error::Kind::NotFound));

  testing::writeFile(dataPath(), R"({"notes":[{"uuid":"x","body":"kept"}]})");
  EXPECT_FALSE(set_.Open());
  EXPECT_EQ(set_.Notes.at(0)->Body, "kept");

  // Too deep to write back safely: unreadable, and the set stays as it was.
  testing::writeFile(dataPath(), R"({"notes":[{"uuid":"y","properties":{"x":)" +
                                     std::string(50000, '[') + std::string(50000, ']') + "}}]}");
  Status tooDeep = set_.Open();
  ASSERT_TRUE(tooDeep);
  EXPECT_FALSE(tooDeep->is(Error::Kind::NotFound));
  ASSERT_EQ(set_.Notes.size(), 1u);
  EXPECT_EQ(set_.Notes.at(0)->UUID, "x");
}

TEST_F(NoteSetTest, ASetThatMustNotSaveWritesNothing) {
  // The folder is made by hand because this set will refuse to save and so would not create it.
  mkdir(home_.file(".config").c_str(), 0700);
  testing::writeFile(dataPath(), "unreadable bytes");
  // The given text is kept and comes back as the message of the error from Save. Notes can still
  // be added in memory.
  set_.refuseSaving("kept for the user");
  set_.New();
  const Status refused = set_.Save();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "kept for the user");
  EXPECT_EQ(readFile(dataPath()), "unreadable bytes");
}

TEST_F(NoteSetTest, SaveCreatesAMissingConfigDirectoryPrivately) {
  ASSERT_FALSE(set_.Save());
  struct stat info {};
  ASSERT_EQ(stat(home_.file(".config").c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions: access for the owner and none for
  // group or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(readFile(dataPath()), R"({"categories":{},"notes":[],"properties":{}})");
}

// Moves and resizes ask for a save soon; any save meanwhile has written them already.
TEST_F(NoteSetTest, ASaveTakesThePendingOneWithIt) {
  // The addresses of the two elements serve as two distinct windows, and their contents do not
  // matter. One save must clear both requests.
  const int windows[2] = {};
  set_.saveSoon(&windows[0]);
  set_.saveSoon(&windows[1]);
  ASSERT_TRUE(set_.saveSoonPending());
  ASSERT_FALSE(set_.Save());
  EXPECT_FALSE(set_.saveSoonPending());
}

// A save is written to the file as it is encoded, not built in memory first: what reaches the
// file must be exactly Dumps, however many pieces it went out in.
TEST_F(NoteSetTest, SaveWritesExactlyWhatDumpsGives) {
  ASSERT_FALSE(
      set_.Loads(R"({"categories":{"c1":{"name":"Work"}},"properties":{"default_cat":"c1"}})"));
  // Notes 0, 100 and 200 carry this picture, so the file grows past 600 KiB and a single small
  // buffer cannot hold it.
  const std::string picture(200 * 1024, 'Q');
  for (int i = 0; i < 300; ++i) {
    Note& note = set_.New();
    // The body mixes angle brackets, quotes, a line break and a character outside ASCII, so
    // escaping is exercised across the whole file.
    note.Body = "note <" + std::to_string(i) + "> \"quoted\"\n✓";
    if (i % 100 == 0) note.Properties = {{"has_image", true}, {"image", picture}};
  }
  ASSERT_FALSE(set_.Save());
  const std::string written = readFile(dataPath());
  EXPECT_EQ(written, set_.Dumps());
  const auto parsed = parseJson(written);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value()["notes"].size(), 300u);
  EXPECT_EQ(parsed.value()["notes"][200]["properties"]["image"], picture);
  EXPECT_EQ(parsed.value()["notes"][7], set_.Notes[7]->Extract());
}

TEST_F(NoteSetTest, NotesThatCannotBeEncodedLeaveTheDataFileAsItWas) {
  ASSERT_FALSE(set_.Save());
  const std::string before = readFile(dataPath());
  // JSON has no form for NaN, so this one position makes the encoding of the whole set fail.
  set_.New().Properties["position"] = {std::nan(""), 3};
  ::testing::internal::CaptureStderr();
  const Status failed = set_.Save();
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(failed);
  EXPECT_EQ(readFile(dataPath()), before);
  // Dumps has no way to return an error, so it gives an empty object in this case.
  EXPECT_EQ(set_.Dumps(), "{}");
  // A save goes to a temporary file beside the data file, which is why the old content survived.
  // This loop checks that the failed attempt left no such file behind.
  for (const auto& entry : std::filesystem::directory_iterator(home_.file(".config"))) {
    EXPECT_FALSE(isTemporaryFileName(entry.path().filename().string(), "quillora"))
        << "the unfinished file is removed";
  }
}

TEST_F(NoteSetTest, AFailedSaveIsReportedAndKeepsTheSetForTheNextTry) {
  // A plain file where the path needs a folder makes the save fail for root as well, which missing
  // permissions would not do.
  testing::writeFile(home_.file("blocker"), "a file where a folder should be");
  set_.DataFile = "~/blocker/quillora";
  set_.New();
  ::testing::internal::CaptureStderr();
  const Status failed = set_.Save();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(failed);
  EXPECT_NE(said.find("quillora: could not save the notes: "), std::string::npos) << said;
  EXPECT_EQ(set_.Notes.size(), 1u);
  // Pointing the set at a usable path is all the retry needs, since the failed save dropped
  // nothing from memory.
  set_.DataFile = "~/.config/quillora";
  EXPECT_FALSE(set_.Save());
  EXPECT_EQ(parseJson(readFile(dataPath())).value()["notes"].size(), 1u);
}

struct PathCase {
  const char* path;
  // No value means HOME is not known, which is not the same as an empty path.
  std::optional<std::string> home;
  const char* expanded;
};

class DataFilePathRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(DataFilePathRule, ExpandsTheHomeDirectory) {
  EXPECT_EQ(expandDataFilePath(GetParam().path, GetParam().home), GetParam().expanded);
}

// Only a leading "~" is expanded, and doubled slashes are then collapsed: "~//.config//quillora"
// under "/home//u" gives "/home/u/.config/quillora". Without a home the result is relative to the
// working directory. Other paths come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, DataFilePathRule,
    ::testing::Values(PathCase{"~/.config/quillora", "/home/u", "/home/u/.config/quillora"},
                      PathCase{"~/.quillora-debug", "/home/u/", "/home/u/.quillora-debug"},
                      PathCase{"~//.config//quillora", "/home//u", "/home/u/.config/quillora"},
                      PathCase{"~/.config/quillora", std::nullopt, ".config/quillora"},
                      PathCase{"/etc/notes", "/home/u", "/etc/notes"},
                      PathCase{"relative/file", "/home/u", "relative/file"}));

TEST(DataFileHome, UnsetOrEmptyHomeIsNotKnown) {
  const char* saved = std::getenv("HOME");
  // The text is copied before HOME is removed, since the pointer from getenv may not outlive that.
  const std::string savedValue = saved != nullptr ? saved : "";
  unsetenv("HOME");
  EXPECT_EQ(homeFromEnvironment(), std::nullopt);
  NoteSet set("~/.config/quillora", nullptr);
  set.makeWindow = nullptr;
  EXPECT_EQ(set.expandedDataFile(), ".config/quillora");
  // An empty HOME has to count as unknown, or "~/.config/quillora" would turn into a path at the
  // root of the file system.
  setenv("HOME", "", 1);
  EXPECT_EQ(homeFromEnvironment(), std::nullopt);
  if (saved != nullptr) setenv("HOME", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace quillora::backend
