/*
 * Cuts a note's text to a one-line label: both label functions take its start through startOfText,
 * then add a mark in front or a time behind.
 */
#include "main/note_list_labels.h"

#include "quillora/info/translation.h"

#include <glib.h>

#include "quillora/backend/utf8.h"

namespace quillora::app {

std::string getFirstNonBlankChars(const std::string& text, int n) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                 text[start] == '\r')) {
    ++start;
  }
  std::string copy;
  int copied = 0;
  const char* p = text.c_str() + start;
  const char* end = text.c_str() + text.size();
  // Stopping at a line break keeps the result on one line; an `n` of zero or less gives an empty
  // string.
  while (p < end && copied < n && *p != '\n' && *p != '\r') {
    // One code point; an invalid byte counts as one character.
    const char* next = g_utf8_find_next_char(p, end);
    // GLib returns null once it reaches `end`, as after the last character, whose bytes then run
    // up to `end`.
    if (next == nullptr) next = end;
    if (!g_utf8_validate(p, next - p, nullptr)) next = p + 1;
    copy.append(p, next);
    p = next;
    ++copied;
  }
  return copy;
}

namespace {

std::string startOfText(const std::string& body, int n) {
  std::string text = getFirstNonBlankChars(backend::showableText(body), n);
  // A body of nothing but blanks, such as two spaces and a newline, gets the placeholder.
  return text.empty() ? _("(empty)") : text;
}

}  // namespace

std::string noteListLabel(const std::string& body, bool hidden) {
  return (hidden ? "\xF0\x9F\x95\xB6\xEF\xB8\x8F " : "\xF0\x9F\x97\x92\xEF\xB8\x8F ") +
         startOfText(body, 15);
}

std::string recentlyDeletedLabel(const std::string& body, const backend::WallClock& deleted) {
  // "YYYY-MM-DD HH:MM" of the stored "YYYY-MM-DDTHH:MM:SS".
  std::string when = deleted.format().substr(0, 16);
  // Index 10 is the "T": "2024-05-01T09:30" becomes "2024-05-01 09:30".
  when[10] = ' ';
  return startOfText(body, 20) + " \xE2\x80\x94 " + when;
}

}  // namespace quillora::app
