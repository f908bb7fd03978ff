// Building a note from its JSON object and turning it back into one.
#include <gtest/gtest.h>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/wall_clock.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

// Notes are built against a set because NewNote ties each one to it. No test here saves, so the
// path is never written.
class NoteTest : public ::testing::Test {
 protected:
  NoteTest() { set.makeWindow = nullptr; }
  NoteSet set{"~/unused", nullptr};
};

TEST_F(NoteTest, TakesEveryFieldOfAWellFormedObject) {
  const json object = {{"uuid", "abc"},
                       {"body", "hello\nworld"},
                       {"cat", "work-id"},
                       {"last_modified", "2024-03-01T09:05:00"},
                       {"properties", {{"locked", true}, {"extra", 1.0}}}};
  // The last argument is used only when the object gives no usable category, so work-id wins over
  // fallback here.
  auto note = NewNote(&object, set, "fallback");
  EXPECT_EQ(note->UUID, "abc");
  // The short form is the first eight characters, or the whole uuid when it is shorter, as with
  // these three.
  EXPECT_EQ(note->shortId(), "abc");
  EXPECT_EQ(note->Body, "hello\nworld");
  EXPECT_EQ(note->Category, "work-id");
  EXPECT_EQ(note->LastModified.format(), "2024-03-01T09:05:00");
  EXPECT_EQ(note->Properties, object["properties"]);
  EXPECT_EQ(&note->noteSet(), &set);
  // Without a window the note object comes back as it was read.
  json extracted = note->Extract();
  EXPECT_EQ(extracted, object);
}

TEST_F(NoteTest, FieldsOfTheWrongShapeAreIgnored) {
  // Each field is judged separately: a bad one gets its default and does not reject the note. The
  // empty category counts as missing here and yields the fallback.
  const json object = {{"uuid", 7.0},
                       {"body", json::array()},
                       {"cat", ""},
                       {"last_modified", "yesterday"},
                       {"properties", "none"}};
  // The time is taken first to give a lower bound. The layout has fixed widths from year down to
  // second, so comparing the texts compares the times. Both may fall in the same second, hence
  // "greater or equal".
  const WallClock before = WallClock::now();
  auto note = NewNote(&object, set, "fallback");
  EXPECT_EQ(note->UUID.size(), 36u);
  // Groups of 8 and 4 characters with their two hyphens fill positions 0 to 13, so the version
  // digit is at 14.
  EXPECT_EQ(note->UUID[14], '4');  // version 4
  EXPECT_EQ(note->shortId(), note->UUID.substr(0, 8));
  EXPECT_EQ(note->Body, "");
  EXPECT_EQ(note->Category, "fallback");
  EXPECT_EQ(note->Properties, json::object());
  EXPECT_GE(note->LastModified.format(), before.format());
}

TEST_F(NoteTest, BrandNoteGetsFreshUuidsAndTheFallbackCategory) {
  auto first = NewNote(nullptr, set, "cat");
  auto second = NewNote(nullptr, set, "cat");
  EXPECT_NE(first->UUID, second->UUID);
  EXPECT_EQ(first->Category, "cat");
  EXPECT_TRUE(first->Properties.is_object());
}

TEST_F(NoteTest, UpdateSetsBodyAndTime) {
  // A time far in the past makes the change visible at once, without waiting for the next full
  // second.
  const json object = {{"last_modified", "2001-01-01T00:00:00"}};
  auto note = NewNote(&object, set, "");
  note->Update("new text");
  EXPECT_EQ(note->Body, "new text");
  EXPECT_NE(note->LastModified.format(), "2001-01-01T00:00:00");
}

TEST_F(NoteTest, HiddenAndLockedFollowTheirBooleans) {
  auto note = NewNote(nullptr, set, "");
  EXPECT_FALSE(note->IsHidden());
  // The string "true" is not a boolean, so the note still counts as shown.
  note->Properties["hidden"] = "true";
  EXPECT_FALSE(note->IsHidden());
  note->Properties["hidden"] = true;
  EXPECT_TRUE(note->IsHidden());
  note->SetLockedState(true);
  EXPECT_EQ(note->Properties["locked"], true);
}

struct TimeCase {
  const char* text;
  const char* readAs;  // null when the text does not count as a time
};

class LastModifiedText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LastModifiedText, ReadsTheDataFileLayout) {
  const auto parsed = WallClock::parse(GetParam().text);
  if (GetParam().readAs == nullptr) {
    EXPECT_FALSE(parsed.has_value());
  } else {
    ASSERT_TRUE(parsed.has_value());
    // Comparing the formatted result also shows what parsing drops, such as the fraction of a
    // second.
    EXPECT_EQ(parsed->format(), GetParam().readAs);
  }
}

// The calendar is checked, not just the digits: 29 February passes in 2024 and fails in 2023, and
// hour 24 is refused. A fraction is accepted and cut off, but a dot without digits is not, nor is
// a zone letter, a space for the T or a two-digit year.
INSTANTIATE_TEST_SUITE_P(
    Table, LastModifiedText,
    ::testing::Values(
        TimeCase{"2024-03-01T09:05:00", "2024-03-01T09:05:00"},
        TimeCase{"2024-03-01T09:05:00.123456", "2024-03-01T09:05:00"},
        TimeCase{"2024-02-29T23:59:59", "2024-02-29T23:59:59"},
        TimeCase{"2023-02-29T10:00:00", nullptr}, TimeCase{"2024-13-01T09:05:00", nullptr},
        TimeCase{"2024-03-01T24:00:00", nullptr}, TimeCase{"2024-03-01 09:05:00", nullptr},
        TimeCase{"2024-03-01T09:05:00Z", nullptr}, TimeCase{"2024-03-01T09:05:00.", nullptr},
        TimeCase{"24-03-01T09:05:00", nullptr}, TimeCase{"", nullptr}));

}  // namespace
}  // namespace quillora::backend
