#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillora/backend/wall_clock.h"

namespace quillora::backend {
class NoteSet;
}

namespace quillora::app {

// Folds text for the search, character by character: case folded, compatibility forms
// decomposed and combining marks dropped, so that "Über" reads as "uber" and "É" as "e". Each
// character's folding is made once.
class SearchFolding {
 public:
  // Appends the folded form of the well-formed UTF-8 character at `character` (`length` bytes).
  void append(std::string& out, const char* character, std::size_t length);
  // A whole well-formed UTF-8 text, folded.
  std::string fold(std::string_view text);

 private:
  std::unordered_map<std::uint32_t, std::string> folded_;
};

// The folded words of a query: split on white space, empty ones dropped.
std::vector<std::string> searchWords(std::string_view query, SearchFolding& folding);

// A range of characters (code points) of a text: [start, end).
struct CharRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const CharRange&) const = default;
};

// A well-formed UTF-8 text folded once, with the place of each of its characters in the folded
// text, so that a match found there is a range of the text's own characters.
class FoldedText {
 public:
  FoldedText(std::string_view text, SearchFolding& folding);

  // Where the folded `word` first occurs at or after character `from`; a match takes in the
  // whole characters it touches and the marks that follow them.
  std::optional<CharRange> find(std::string_view word, std::size_t from = 0) const;
  // The first match of any of `words` at or after character `from`.
  std::optional<CharRange> firstMatch(const std::vector<std::string>& words,
                                      std::size_t from = 0) const;
  bool holdsAll(const std::vector<std::string>& words) const;

 private:
  std::size_t characterAt(std::size_t foldedOffset) const;

  std::string folded_;
  // Where each character's folded form begins, then the folded text's end.
  std::vector<std::uint32_t> starts_;
};

// The first match of any word of `query` in `text` (well-formed UTF-8); none for an empty query.
std::optional<CharRange> firstMatchIn(std::string_view text, std::string_view query);

// A note as the search lists it.
struct SearchableNote {
  SearchableNote(std::string uuid, std::string category, backend::WallClock lastModified,
                 std::string text, SearchFolding& folding);

  std::string uuid;
  std::string category;
  backend::WallClock lastModified;
  std::string text;  // the note's text as its window shows it
  // The start of its first line with text; empty when it has none.
  std::string firstLine;
  // Characters up to the end of that line: matches beyond it are in other lines.
  std::size_t firstLineEnd = 0;
  FoldedText folded;
};

struct NoteMatch {
  const SearchableNote* note;
  // The start of the line of the first match beyond the first line, around the match; empty
  // when every match is in the first line, or for an empty query.
  std::string matchedLine;
};

// Every note of a set, hidden ones too, most recently changed first, with its text folded once:
// a search is then a pass over the folded texts.
class NoteSearch {
 public:
  // Takes the notes as they are now; a note whose text has not changed keeps its folded text.
  void update(const backend::NoteSet& set);
  // The notes that hold every word of `query`, in the search's order; all of them for a query
  // without words. Valid until the next update.
  std::vector<NoteMatch> find(std::string_view query) const;
  std::size_t size() const { return notes_.size(); }

 private:
  std::vector<std::shared_ptr<const SearchableNote>> notes_;
  // Each character of the notes is folded once, whatever the number of updates.
  SearchFolding folding_;
};

}  // namespace quillora::app
