#include "quillora/backend/json_reader.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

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

// Rewrites what the strict parser would refuse inside strings into U+FFFD; everything else is
// copied unchanged, so genuinely malformed JSON still fails to parse. Refuses nesting deeper than
// kMaxNestingDepth: every later walk over the values (writing, logging, copying) is recursive.
Expected<std::string> repairStrings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!inString) {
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
    std::size_t run = i;
    while (run < text.size() && text[run] != '"' && text[run] != '\\' &&
           static_cast<unsigned char>(text[run]) < 0x80) {
      ++run;
    }
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    if (c == '"') {
      inString = false;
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
  return out;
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
  auto repaired = repairStrings(text);
  if (!repaired) return repaired.error();
  json value;
  try {
    value = json::parse(repaired.value());
  } catch (const json::exception& e) {
    return Error(e.what());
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
