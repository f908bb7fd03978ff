// The Find Note window's search over a set of notes: every word in any order, case and accents
// ignored, hidden notes included, most recently changed first, with the line that matched.
#include <gtest/gtest.h>

#include "main/note_search.h"
#include "quillora/backend/note_set.h"

namespace quillora::app {

void PrintTo(const CharRange& range, std::ostream* out) {
  *out << "[" << range.start << ", " << range.end << ")";
}

namespace {

constexpr const char* kNotes = R"({"notes":[
  {"uuid":"shopping","body":"Shopping list\nmilk\nbread","last_modified":"2024-03-01T09:00:00"},
  {"uuid":"delivery","body":"  \nMilk delivery\nMonday","last_modified":"2024-03-02T09:00:00"},
  {"uuid":"garden","body":"Garden\n\n  plant the TOMATOES by the fence",
   "last_modified":"2024-03-03T09:00:00","properties":{"hidden":true}},
  {"uuid":"river","body":"\u00dcber den Fluss\nF\u00e4hre um acht","last_modified":"2024-03-05T09:00:00"},
  {"uuid":"school","body":"Cafe\u0301 meeting\n\u00c9cole primaire","last_modified":"2024-02-01T09:00:00"},
  {"uuid":"long","body":"Long\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa needle tail",
   "last_modified":"2024-01-02T09:00:00"},
  {"uuid":"empty","body":"","last_modified":"2024-01-01T09:00:00"},
  {"uuid":"sameSecond","body":"Second note of March 1\nbread","last_modified":"2024-03-01T09:00:00"}
]})";

struct Match {
  std::string uuid;
  std::string matchedLine;
  bool operator==(const Match&) const = default;
};

void PrintTo(const Match& match, std::ostream* out) {
  *out << match.uuid << " \"" << match.matchedLine << "\"";
}

struct Case {
  const char* query;
  std::vector<Match> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << "\"" << c.query << "\""; }

class NoteSearchTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(set.Loads(kNotes));
    search.update(set);
  }

  std::vector<Match> find(const std::string& query) {
    std::vector<Match> found;
    for (const NoteMatch& match : search.find(query)) {
      found.push_back({match.note->uuid, match.matchedLine});
    }
    return found;
  }

  backend::NoteSet set{"", nullptr};
  NoteSearch search;
};

TEST_P(NoteSearchTest, ListsTheNotesHoldingEveryWord) {
  EXPECT_EQ(find(GetParam().query), GetParam().expected) << GetParam().query;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoteSearchTest,
    ::testing::Values(
        // No words: every note, the last changed first; same second, the set's order.
        Case{"",
             {{"river", ""},
              {"garden", ""},
              {"delivery", ""},
              {"shopping", ""},
              {"sameSecond", ""},
              {"school", ""},
              {"long", ""},
              {"empty", ""}}},
        Case{" \t ",
             {{"river", ""},
              {"garden", ""},
              {"delivery", ""},
              {"shopping", ""},
              {"sameSecond", ""},
              {"school", ""},
              {"long", ""},
              {"empty", ""}}},
        // A match in the first line with text shows no line of its own.
        Case{"milk", {{"delivery", ""}, {"shopping", "milk"}}},
        Case{"MILK shopping", {{"shopping", "milk"}}},
        Case{"shopping milk", {{"shopping", "milk"}}},
        Case{"  bread\tLIST ", {{"shopping", "bread"}}},
        Case{"bread", {{"shopping", "bread"}, {"sameSecond", "bread"}}},
        // Hidden notes too; the line shown without its indentation.
        Case{"tomatoes", {{"garden", "plant the TOMATOES by the fence"}}},
        Case{"Tomat fence", {{"garden", "plant the TOMATOES by the fence"}}},
        // Accents either way, composed or not.
        Case{"uber", {{"river", ""}}}, Case{"fahre", {{"river", "F\u00e4hre um acht"}}},
        Case{"F\u00c4HRE \u00fcber", {{"river", "F\u00e4hre um acht"}}},
        Case{"ecole caf\u00e9", {{"school", "\u00c9cole primaire"}}},
        // A match far into a long line is shown with a little of what comes before it.
        Case{"needle", {{"long", "\u2026aaaaaaaaaaa needle tail"}}},
        // Nothing holds every word.
        Case{"tomatoes milk", {}}, Case{"zebra", {}}));

TEST(NoteSearch, FollowsTheNotesWhenTheyChange) {
  backend::NoteSet set("", nullptr);
  ASSERT_FALSE(set.Loads(kNotes));
  NoteSearch search;
  search.update(set);
  ASSERT_EQ(search.size(), 8u);
  // Edited now: it holds the new word and comes first.
  set.Notes[0]->Update("Shopping list\nmilk\noat drink");
  set.Notes.pop_back();
  search.update(set);
  EXPECT_EQ(search.size(), 7u);
  const auto found = search.find("drink");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].note->uuid, "shopping");
  EXPECT_EQ(found[0].matchedLine, "oat drink");
  EXPECT_EQ(search.find("")[0].note->uuid, "shopping");
  EXPECT_TRUE(search.find("bread").empty()) << "the old text and the removed note are gone";
}

TEST(NoteSearch, ShowsTheStartOfALongMatchedLine) {
  backend::NoteSet set("", nullptr);
  ASSERT_FALSE(set.Loads(R"({"notes":[{"uuid":"a","body":"Title\nneedle )" + std::string(150, 'b') +
                         R"("}]})"));
  NoteSearch search;
  search.update(set);
  const auto found = search.find("needle");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].matchedLine, "needle " + std::string(113, 'b') + "\u2026");
}

// Where the note window selects: the first match of any word, in characters of the text.
struct MatchCase {
  const char* text;
  const char* query;
  std::optional<CharRange> expected;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << "\"" << c.query << "\" in \"" << c.text << "\"";
}

class FirstMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FirstMatch, IsARangeOfTheTextsCharacters) {
  EXPECT_EQ(firstMatchIn(GetParam().text, GetParam().query), GetParam().expected)
      << GetParam().text << " / " << GetParam().query;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstMatch,
    ::testing::Values(MatchCase{"Garden\n\nplant the TOMATOES", "tomatoes", CharRange{18, 26}},
                      // The earliest of the words, whatever their order.
                      MatchCase{"milk and bread", "bread milk", CharRange{0, 4}},
                      // Characters, not bytes; a decomposed accent goes with its letter.
                      MatchCase{"\u00dcber caf\u00e9", "CAFE", CharRange{5, 9}},
                      MatchCase{"Cafe\u0301 au lait", "cafe", CharRange{0, 5}},
                      MatchCase{"\uac00\ub098 \ub2e4\ub77c", "\ub2e4", CharRange{3, 4}},
                      // A ligature matched in part is selected whole.
                      MatchCase{"a \ufb01le", "ile", CharRange{2, 5}},
                      MatchCase{"milk", "", std::nullopt},
                      MatchCase{"milk", "bread", std::nullopt}));

}  // namespace
}  // namespace quillora::app
