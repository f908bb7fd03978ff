#include "main/note_search.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "main/note_list_labels.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/utf8.h"

namespace quillora::app {
namespace {

using GlibText = std::unique_ptr<gchar, decltype(&g_free)>;

// How much of a line a row shows, in characters; the list cuts it to its width.
constexpr int kShownChars = 120;
// A match further into its line than this is shown with a little of what comes before it.
constexpr std::size_t kMatchLead = 30;
constexpr std::size_t kMatchContext = 12;
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // …
constexpr const char* kLineBreaks = "\r\n";

// Decomposed (compatibility forms too), without its combining marks.
std::string withoutMarks(const char* text, gssize length) {
  std::string kept;
  const GlibText decomposed(g_utf8_normalize(text, length, G_NORMALIZE_ALL), &g_free);
  if (!decomposed) return kept;
  for (const char* p = decomposed.get(); *p != '\0';) {
    const char* next = g_utf8_next_char(p);
    if (!g_unichar_ismark(g_utf8_get_char(p))) kept.append(p, next);
    p = next;
  }
  return kept;
}

std::string foldCharacter(const char* character, std::size_t length) {
  // Decomposing may bring capitals ("ℌ" is "H"), and case folding marks ("İ" folds to "i̇"): the
  // marks go again after the folding.
  const std::string bare = withoutMarks(character, static_cast<gssize>(length));
  const GlibText folded(g_utf8_casefold(bare.data(), static_cast<gssize>(bare.size())), &g_free);
  return withoutMarks(folded.get(), -1);
}

// Calls `visit(pointer, length)` for each character of a well-formed UTF-8 text.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit&& visit) {
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    const char* next = std::min<const char*>(g_utf8_next_char(p), end);
    visit(p, static_cast<std::size_t>(next - p));
    p = next;
  }
}

std::size_t characterCount(std::string_view text) {
  return text.empty() ? 0 : static_cast<std::size_t>(g_utf8_strlen(text.data(), text.size()));
}

// Characters up to the end of the first line that holds anything but white space.
std::size_t endOfFirstLine(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return characterCount(text);
  return characterCount(text.substr(0, text.find_first_of(kLineBreaks, start)));
}

// The line holding character `character` of `text`, from a little before that character when
// it lies far into the line.
std::string lineAround(const std::string& text, std::size_t character) {
  const auto at = static_cast<std::size_t>(
      g_utf8_offset_to_pointer(text.c_str(), static_cast<glong>(character)) - text.c_str());
  const std::size_t lineBreak =
      at == 0 ? std::string::npos : text.find_last_of(kLineBreaks, at - 1);
  std::size_t from = lineBreak == std::string::npos ? 0 : lineBreak + 1;
  std::string shown;
  if (const std::size_t lead = characterCount(std::string_view(text).substr(from, at - from));
      lead > kMatchLead) {
    from = static_cast<std::size_t>(
        g_utf8_offset_to_pointer(text.c_str() + from, static_cast<glong>(lead - kMatchContext)) -
        text.c_str());
    shown = kEllipsis;
  }
  // The match is no white space: the line shown starts at or before it.
  from = text.find_first_not_of(" \t", from);
  const std::size_t lineEnd = std::min(text.find_first_of(kLineBreaks, from), text.size());
  // No more bytes than the characters shown can take, however long the line.
  const std::size_t most = std::min<std::size_t>(lineEnd - from, kShownChars * 4);
  const std::string line = getFirstNonBlankChars(text.substr(from, most), kShownChars);
  shown += line;
  if (from + line.size() < lineEnd) shown += kEllipsis;
  return shown;
}

std::string matchedLine(const SearchableNote& note, const std::vector<std::string>& words) {
  if (words.empty()) return "";
  const auto match = note.folded.firstMatch(words, note.firstLineEnd);
  return match ? lineAround(note.text, match->start) : "";
}

}  // namespace

void SearchFolding::append(std::string& out, const char* character, std::size_t length) {
  if (static_cast<unsigned char>(*character) < 0x80) {
    out += g_ascii_tolower(*character);
    return;
  }
  const auto [entry, added] = folded_.try_emplace(g_utf8_get_char(character));
  if (added) entry->second = foldCharacter(character, length);
  out += entry->second;
}

std::string SearchFolding::fold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCharacter(text, [&](const char* p, std::size_t length) { append(out, p, length); });
  return out;
}

std::vector<std::string> searchWords(std::string_view query, SearchFolding& folding) {
  // Folding may make spaces of other characters (a no-break space): the split comes after it.
  const std::string folded = folding.fold(backend::showableText(query));
  std::vector<std::string> words;
  std::string word;
  forEachCharacter(folded, [&](const char* p, std::size_t length) {
    if (!g_unichar_isspace(g_utf8_get_char(p))) {
      word.append(p, length);
    } else if (!word.empty()) {
      words.push_back(std::exchange(word, {}));
    }
  });
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

FoldedText::FoldedText(std::string_view text, SearchFolding& folding) {
  folded_.reserve(text.size());
  starts_.reserve(text.size() + 1);
  forEachCharacter(text, [&](const char* p, std::size_t length) {
    starts_.push_back(static_cast<std::uint32_t>(folded_.size()));
    folding.append(folded_, p, length);
  });
  starts_.push_back(static_cast<std::uint32_t>(folded_.size()));
}

std::size_t FoldedText::characterAt(std::size_t foldedOffset) const {
  // The last character whose folded form begins at or before the offset: those that fold to
  // nothing (marks) begin where the next one does.
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), foldedOffset) -
                                  starts_.begin() - 1);
}

std::optional<CharRange> FoldedText::find(std::string_view word, std::size_t from) const {
  const std::size_t characters = starts_.size() - 1;
  if (word.empty() || from >= characters) return std::nullopt;
  const std::size_t at = std::string_view(folded_).find(word, starts_[from]);
  if (at == std::string_view::npos) return std::nullopt;
  CharRange range{characterAt(at), characterAt(at + word.size() - 1) + 1};
  while (range.end < characters && starts_[range.end] == starts_[range.end + 1]) ++range.end;
  return range;
}

std::optional<CharRange> FoldedText::firstMatch(const std::vector<std::string>& words,
                                                std::size_t from) const {
  std::optional<CharRange> first;
  for (const std::string& word : words) {
    const auto match = find(word, from);
    if (match && (!first || match->start < first->start)) first = match;
  }
  return first;
}

bool FoldedText::holdsAll(const std::vector<std::string>& words) const {
  return std::all_of(words.begin(), words.end(), [this](const std::string& word) {
    return std::string_view(folded_).find(word) != std::string_view::npos;
  });
}

std::optional<CharRange> firstMatchIn(std::string_view text, std::string_view query) {
  SearchFolding folding;
  const auto words = searchWords(query, folding);
  if (words.empty()) return std::nullopt;
  return FoldedText(text, folding).firstMatch(words);
}

SearchableNote::SearchableNote(std::string uuid, std::string category,
                               backend::WallClock lastModified, std::string text,
                               SearchFolding& folding)
    : uuid(std::move(uuid)),
      category(std::move(category)),
      lastModified(lastModified),
      text(std::move(text)),
      firstLine(getFirstNonBlankChars(this->text, kShownChars)),
      firstLineEnd(endOfFirstLine(this->text)),
      folded(this->text, folding) {}

void NoteSearch::update(const backend::NoteSet& set) {
  std::unordered_map<std::string_view, const std::shared_ptr<const SearchableNote>*> previous;
  for (const auto& note : notes_) previous.emplace(note->uuid, &note);
  std::vector<std::shared_ptr<const SearchableNote>> notes;
  notes.reserve(set.Notes.size());
  for (const auto& note : set.Notes) {
    std::string text = backend::showableText(note->Body);
    const auto kept = previous.find(note->UUID);
    if (kept != previous.end()) {
      const SearchableNote& old = **kept->second;
      if (old.text == text && old.category == note->Category &&
          old.lastModified == note->LastModified) {
        notes.push_back(*kept->second);
        continue;
      }
    }
    notes.push_back(std::make_shared<const SearchableNote>(
        note->UUID, note->Category, note->LastModified, std::move(text), folding_));
  }
  // Most recently changed first; notes changed in the same second keep the set's order.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const auto& a, const auto& b) { return a->lastModified > b->lastModified; });
  notes_ = std::move(notes);
}

std::vector<NoteMatch> NoteSearch::find(std::string_view query) const {
  SearchFolding folding;
  const auto words = searchWords(query, folding);
  std::vector<NoteMatch> matches;
  for (const auto& note : notes_) {
    if (note->folded.holdsAll(words)) matches.push_back({note.get(), matchedLine(*note, words)});
  }
  return matches;
}

}  // namespace quillora::app
