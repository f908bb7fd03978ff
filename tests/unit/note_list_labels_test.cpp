// The tray note list's labels: the first characters of a note's first line with text; the same
// for the recently deleted notes, with when they went.
#include <gtest/gtest.h>

#include "main/note_list_labels.h"

namespace quillora::app {
namespace {

struct Case {
  const char* body;
  int n;
  const char* expected;
};

class FirstNonBlankChars : public ::testing::TestWithParam<Case> {};

TEST_P(FirstNonBlankChars, CountsCharactersNotBytes) {
  EXPECT_EQ(getFirstNonBlankChars(GetParam().body, GetParam().n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstNonBlankChars,
    ::testing::Values(Case{"", 15, ""}, Case{" \t\r\n ", 15, ""},
                      Case{"  \nabcdefghijklmnopqrstuvwxyzABC", 15, "abcdefghijklmno"},
                      Case{"shopping\nmilk", 15, "shopping"},
                      Case{"carriage\rreturn", 15, "carriage"}, Case{"a  \tb", 15, "a  \tb"},
                      Case{"가나다라마바사아자차카타파하가나다라마바", 15,
                           "가나다라마바사아자차카타파하가"},
                      Case{"\xF0\x9F\x93\x9D note", 3, "\xF0\x9F\x93\x9D n"},
                      Case{"ab\xFF"
                           "cd",
                           3, "ab\xFF"}));

TEST(NoteListLabel, MarksHiddenNotesAndEmptyOnes) {
  EXPECT_EQ(noteListLabel("Buy milk", false), "\xF0\x9F\x97\x92\xEF\xB8\x8F Buy milk");
  EXPECT_EQ(noteListLabel("Buy milk", true), "\xF0\x9F\x95\xB6\xEF\xB8\x8F Buy milk");
  EXPECT_EQ(noteListLabel(" \n ", false), "\xF0\x9F\x97\x92\xEF\xB8\x8F (empty)");
  // A hidden note keeps its stored text, NUL and all; the menu label must not end there.
  EXPECT_EQ(noteListLabel(std::string("\0milk", 5), true),
            "\xF0\x9F\x95\xB6\xEF\xB8\x8F \xEF\xBF\xBDmilk");
}

// The tray's recently deleted notes: the first line and the time of the deletion, to the minute.
TEST(RecentlyDeletedLabel, ShowsTheFirstLineAndWhenItWasDeleted) {
  const backend::WallClock deleted{2026, 3, 1, 9, 5, 42};
  EXPECT_EQ(recentlyDeletedLabel("\n  Buy milk and bread and butter\nthen", deleted),
            "Buy milk and bread a \xE2\x80\x94 2026-03-01 09:05");
  EXPECT_EQ(recentlyDeletedLabel(" \t ", deleted), "(empty) \xE2\x80\x94 2026-03-01 09:05");
}

}  // namespace
}  // namespace quillora::app
