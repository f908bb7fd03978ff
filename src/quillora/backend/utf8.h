#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillora::backend {

// Length of the well-formed UTF-8 sequence starting at s[pos], or 0 when the byte there does not
// start one (each such byte counts as one invalid byte).
std::size_t validUtf8SequenceLength(std::string_view s, std::size_t pos);

// The UTF-8 bytes of U+FFFD, the replacement for each invalid byte.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// `text` as a GTK text can hold it: each U+0000 and each invalid byte as U+FFFD. GTK refuses a
// whole text for one of them, and what it then shows (nothing) would be saved over the note.
std::string showableText(std::string_view text);

}  // namespace quillora::backend
