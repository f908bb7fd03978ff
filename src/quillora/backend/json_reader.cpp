#include "quillora/backend/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillora/backend/byte_runs.h"
#include "quillora/backend/utf8.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

std::optional<unsigned> hexQuad(std::string_view text, std::size_t pos) {
  if (pos + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

bool isHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The text for the parser, and the long plain string values taken out of it.
struct RepairedText {
  std::string text;
  // Each with the number of the string value it is, counting the string values of the
  // document in order (keys are not values); in the text it stands as "".
  std::vector<std::pair<std::size_t, std::string>> longStrings;
};

// A string value at least this long, of printable ASCII only (picture data), is handed to the
// parser as "" and put back afterwards: the parser's own reading of strings, byte by byte, is
// what made reading pictures slow.
constexpr std::size_t kLongString = 256;

bool isPlainAscii(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; }

bool wordMayEndPlainAscii(std::uint64_t word) {
  using namespace word_bytes;
  return (belowOrHigh(word, 0x20) | equals(word, 0x7f) | equals(word, '"') | equals(word, '\\')) !=
         0;
}

// Bytes copied as they are inside a string.
bool isCopiedAsIs(unsigned char c) { return c != '"' && c != '\\' && c < 0x80; }

bool wordMayEndCopy(std::uint64_t word) {
  using namespace word_bytes;
  return ((word & kHighs) | equals(word, '"') | equals(word, '\\')) != 0;
}

// Whether the string that ended just before `from` is a key: the next thing is a colon.
bool endsAKey(std::string_view text, std::size_t from) {
  while (from < text.size() &&
         (text[from] == ' ' || text[from] == '\t' || text[from] == '\n' || text[from] == '\r')) {
    ++from;
  }
  return from < text.size() && text[from] == ':';
}

// The shortest texts of the largest and the lowest real.
constexpr std::string_view kHighestReal = "1.7976931348623157e+308";
constexpr std::string_view kLowestReal = "-1.7976931348623157e+308";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the JSON number that starts at text[from], or `from` when none starts there.
std::size_t numberEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return from;
  }
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return from;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return from;
  }
  return i;
}

// Whether a JSON number is too large in magnitude for a real. One that is merely too small
// reads as zero, as the parser reads it.
bool beyondAReal(std::string_view number) {
  // Without an exponent it takes over 300 digits.
  if (number.size() < 300 && number.find_first_of("eE") == std::string_view::npos) return false;
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec !=
      std::errc::result_out_of_range) {
    return false;
  }
  // Out of range either way: the power of ten of the first significant digit tells which.
  long long place = 0;
  std::size_t i = number[0] == '-' ? 1 : 0;
  if (number[i] != '0') {
    const std::size_t integer = i;
    while (i < number.size() && isDigit(number[i])) ++i;
    place = static_cast<long long>(i - integer) - 1;
  } else {
    // "0." and a fraction with a significant digit: an all-zero number is never out of range.
    const std::size_t fraction = i + 2;
    for (i = fraction; number[i] == '0'; ++i) {
    }
    place = -static_cast<long long>(i - fraction) - 1;
  }
  while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  long long exponent = 0;
  if (i < number.size()) {
    const bool negative = number[i + 1] == '-';
    i += number[i + 1] == '+' || negative ? 2 : 1;
    // Past the number's length the exponent alone decides: no need to read on.
    const auto decisive = static_cast<long long>(number.size());
    for (; i < number.size() && exponent <= decisive; ++i) {
      exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return place + exponent > 0;
}

// Rewrites what the strict parser would refuse inside strings into U+FFFD; everything else is
// copied unchanged, so genuinely malformed JSON still fails to parse. A number too large for a
// real becomes the largest real of its sign: one odd value must not make the whole file
// unreadable, and the written file stays valid JSON. Refuses nesting deeper than
// kMaxNestingDepth: every later walk over the values (writing, logging, copying) is recursive.
// With `takeLongStrings`, long plain string values are taken out (see kLongString).
Expected<RepairedText> repairStrings(std::string_view text, bool takeLongStrings) {
  RepairedText repaired;
  std::string& out = repaired.text;
  out.reserve(takeLongStrings ? 4096 : text.size());
  std::size_t stringValues = 0;
  bool inString = false;
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!inString) {
      if (c == '"' && takeLongStrings) {
        const std::size_t end = plainRunEnd(text, i + 1, wordMayEndPlainAscii, isPlainAscii);
        if (end < text.size() && text[end] == '"' && end - i - 1 >= kLongString &&
            !endsAKey(text, end + 1)) {
          repaired.longStrings.emplace_back(stringValues++,
                                            std::string(text.substr(i + 1, end - i - 1)));
          out += "\"\"";
          i = end + 1;
          continue;
        }
      }
      if (c == '-' || isDigit(c)) {
        const std::size_t end = numberEnd(text, i);
        if (end > i) {
          const std::string_view number = text.substr(i, end - i);
          if (beyondAReal(number)) {
            out += number[0] == '-' ? kLowestReal : kHighestReal;
          } else {
            out.append(number);
          }
          i = end;
          continue;
        }
      }
      if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (++depth > kMaxNestingDepth) {
          return Error("json: values nested deeper than " + std::to_string(kMaxNestingDepth) +
                       " levels");
        }
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      }
      out += c;
      ++i;
      continue;
    }
    // Plain ASCII inside a string is copied as a run: picture data is all such bytes.
    const std::size_t run = plainRunEnd(text, i, wordMayEndCopy, isCopiedAsIs);
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    if (c == '"') {
      inString = false;
      if (!endsAKey(text, i + 1)) ++stringValues;
      out += c;
      ++i;
    } else if (c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == 'u') {
        const auto unit = hexQuad(text, i + 2);
        if (unit && isHighSurrogate(*unit)) {
          const bool paired = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                              hexQuad(text, i + 8) && isLowSurrogate(*hexQuad(text, i + 8));
          if (paired) {
            out.append(text.substr(i, 12));
            i += 12;
          } else {
            out += "\\ufffd";
            i += 6;
          }
          continue;
        }
        if (unit && isLowSurrogate(*unit)) {
          out += "\\ufffd";
          i += 6;
          continue;
        }
      }
      // Any other escape: copy the backslash and the escaped character as they are.
      out += c;
      if (i + 1 < text.size()) out += text[i + 1];
      i += 2;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
      ++i;
    } else {
      const std::size_t length = validUtf8SequenceLength(text, i);
      if (length == 0) {
        out += kReplacementCharacter;
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    }
  }
  return repaired;
}

// Parses the repaired text, putting the long strings back where they stood.
json parseRepaired(RepairedText& repaired) {
  if (repaired.longStrings.empty()) return json::parse(repaired.text);
  std::size_t stringValues = 0;
  std::size_t next = 0;
  auto& longStrings = repaired.longStrings;
  return json::parse(repaired.text, [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::value && parsed.is_string()) {
      if (next < longStrings.size() && longStrings[next].first == stringValues) {
        parsed = std::move(longStrings[next++].second);
      }
      ++stringValues;
    }
    return true;
  });
}

// Turns every number into a real. Iterative, so deeply nested input cannot exhaust the stack.
Status normaliseNumbers(json& root) {
  std::vector<json*> pending{&root};
  while (!pending.empty()) {
    json* value = pending.back();
    pending.pop_back();
    switch (value->type()) {
      case json::value_t::number_integer:
        *value = static_cast<double>(value->get<json::number_integer_t>());
        break;
      case json::value_t::number_unsigned:
        *value = static_cast<double>(value->get<json::number_unsigned_t>());
        break;
      case json::value_t::number_float:
        if (!std::isfinite(value->get<double>())) {
          return Error("json: cannot unmarshal number out of the range of a real");
        }
        break;
      case json::value_t::array:
      case json::value_t::object:
        for (auto& child : *value) pending.push_back(&child);
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

Expected<json> parseJson(std::string_view text) {
  auto repaired = repairStrings(text, true);
  if (!repaired) return repaired.error();
  json value;
  try {
    value = parseRepaired(repaired.value());
  } catch (const json::exception&) {
    // Said as the parser says it of the whole text, with its true line and column.
    auto whole = repairStrings(text, false);
    try {
      value = parseRepaired(whole.value());
    } catch (const json::exception& e) {
      return Error(e.what());
    }
  }
  if (auto error = normaliseNumbers(value)) return *error;
  return value;
}

Expected<json> parseJsonObject(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return parsed;
  json& value = parsed.value();
  if (value.is_null()) return json::object();
  if (!value.is_object()) {
    return Error("json: cannot unmarshal " + std::string(value.type_name()) +
                 " into a data object");
  }
  return parsed;
}

}  // namespace quillora::backend
