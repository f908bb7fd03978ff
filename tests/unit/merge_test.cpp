// Merging an imported data file into the running set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "quillora/backend/json_reader.h"
#include "quillora/backend/note_set.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

// The two notes are loaded from text rather than from disk, so the data file does not exist until
// the set saves. Tests use this to tell whether a merge wrote anything.
class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataFile_ = dir_.file("notes.json");
    set_.DataFile = dataFile_;
    set_.makeWindow = nullptr;  // the store alone, without a display
    // A returned status converts to true when it holds an error, so ASSERT_FALSE means the call
    // succeeded.
    ASSERT_FALSE(set_.Loads(
        R"({"categories":{"c1":{"name":"Work"},"c2":{"name":"Home"}},"properties":{"default_cat":"c1"},)"
        R"("notes":[{"uuid":"n1","body":"one","cat":"c1","last_modified":"2024-01-01T10:00:00",)"
        R"("properties":{"position":[10,20]}},{"uuid":"n2","body":"two","cat":"c2"}]})"));
  }
  // The pointer is borrowed from the set, which still owns the note, and is null when no note has
  // the uuid.
  Note* find(const std::string& uuid) {
    for (const auto& note : set_.Notes) {
      if (note->UUID == uuid) return note.get();
    }
    return nullptr;
  }

  testing::TempDir dir_;
  std::string dataFile_;
  NoteSet set_{"", nullptr};
};

TEST_F(MergeTest, UpdatesKnownNotesAndAddsNewOnes) {
  // The category that is a number and the bare 5 among the notes are skipped without failing the
  // merge, which leaves two known notes and one new.
  ASSERT_FALSE(set_.Merge(
      R"({"categories":{"c2":{"name":"House"},"c3":{"name":"New"},"bad":1},)"
      R"("properties":{"default_cat":"c3"},)"
      R"("notes":[{"uuid":"n1","body":"one, edited","cat":"c2","properties":{"locked":true},)"
      R"("last_modified":"2030-01-01T00:00:00"},{"body":"brand new"},5]})"));
  ASSERT_EQ(set_.Notes.size(), 3u);
  Note* edited = find("n1");
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->Body, "one, edited");
  EXPECT_EQ(edited->Category, "c2");
  // The imported properties replace the old ones as a whole, so position is gone. The false under
  // hidden comes from showing every note at the end of the merge.
  EXPECT_EQ(edited->Properties, (json{{"locked", true}, {"hidden", false}}));
  // The note keeps its own time even though the imported one is later.
  EXPECT_EQ(edited->LastModified.format(), "2024-01-01T10:00:00");
  EXPECT_EQ(find("n2")->Body, "two");
  const Note* added = set_.Notes.back().get();
  EXPECT_EQ(added->Body, "brand new");
  EXPECT_EQ(added->UUID.size(), 36u);

  EXPECT_EQ(set_.Categories["c2"]["name"], "House");
  EXPECT_EQ(set_.Categories["c3"]["name"], "New");
  EXPECT_EQ(set_.Categories["c1"]["name"], "Work");
  EXPECT_FALSE(set_.Categories.contains("bad"));
  // The imported set properties are ignored; every note ends up shown.
  EXPECT_EQ(set_.Properties["default_cat"], "c1");
  EXPECT_EQ(set_.Properties["all_visible"], true);
  for (const auto& note : set_.Notes) EXPECT_FALSE(note->IsHidden()) << note->UUID;
}

TEST_F(MergeTest, AnEmptyCategoryReplacesTheNotesCategory) {
  // An empty category that is present counts as a value, while the absent body leaves the text
  // alone.
  ASSERT_FALSE(set_.Merge(R"({"notes":[{"uuid":"n2","cat":""}]})"));
  EXPECT_EQ(find("n2")->Category, "");
  EXPECT_EQ(find("n2")->Body, "two");
}

TEST_F(MergeTest, TwoNewNotesWithOneUuidAddOnlyOne) {
  ASSERT_FALSE(
      set_.Merge(R"({"notes":[{"uuid":"dup","body":"first"},{"uuid":"dup","body":"second"}]})"));
  // The second entry finds the note that the first one just added and updates it, giving 2 + 1
  // notes rather than 4.
  ASSERT_EQ(set_.Notes.size(), 3u);
  EXPECT_EQ(find("dup")->Body, "second");
}

TEST_F(MergeTest, MergingTheSameFileKeepsTheNumberOfNotes) {
  const std::string exported = set_.Dumps();
  ASSERT_FALSE(set_.Merge(exported));
  EXPECT_EQ(set_.Notes.size(), 2u);
}

TEST_F(MergeTest, HidingBeforeTheMergeWritesTheDataFile) {
  // Even a merge that brings no notes hides the present ones first, and that step saves the set.
  ASSERT_FALSE(set_.Merge(R"({"notes":[]})"));
  auto written = parseJson(testing::readFile(dataFile_));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value()["notes"].size(), 2u);
  // The marks set by the hiding come after that write.
  EXPECT_FALSE(written.value()["notes"][0]["properties"].contains("hidden"));
}

TEST_F(MergeTest, TextThatIsNotADataObjectChangesNothing) {
  const std::string before = set_.Dumps();
  // A property nested 50,000 deep would overflow the stack at the next save.
  const std::string deep = R"({"notes":[{"uuid":"d","properties":{"x":)" + std::string(50000, '[') +
                           std::string(50000, ']') + "}}]}";
  for (const std::string& text :
       {std::string("not json"), std::string("[]"), std::string("{\"notes\":"), deep}) {
    EXPECT_TRUE(set_.Merge(text)) << text.substr(0, 40);
  }
  EXPECT_EQ(set_.Dumps(), before);
  // The text is rejected before the hiding step, which would have created the file.
  EXPECT_FALSE(testing::fileExists(dataFile_));
}

}  // namespace
}  // namespace quillora::backend
