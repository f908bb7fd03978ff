/*
 * Walks bytes to find where well-formed UTF-8 sequences lie: showableText asks
 * validUtf8SequenceLength at each position, then copies that many bytes, or writes one replacement
 * and steps forward a single byte.
 */
#include "quillora/backend/utf8.h"

namespace quillora::backend {

std::size_t validUtf8SequenceLength(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(pos);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could begin only overlong forms of ASCII, so two-byte leads start at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // A second byte below A0 would make an overlong form here: E0 80 80 is refused, E0 A0 80
    // (U+0800) is the first accepted.
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text gives 0 before a byte past the end is read.
  if (pos + length > s.size()) return 0;
  const unsigned char second = byte(pos + 1);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

std::string showableText(std::string_view text) {
  std::string showable;
  showable.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // U+0000 is valid UTF-8 of length 1, so it has to be singled out before the check.
    const std::size_t length = text[i] == '\0' ? 0 : validUtf8SequenceLength(text, i);
    if (length == 0) {
      showable += kReplacementCharacter;
      ++i;
    } else {
      showable.append(text.substr(i, length));
      i += length;
    }
  }
  return showable;
}

}  // namespace quillora::backend
