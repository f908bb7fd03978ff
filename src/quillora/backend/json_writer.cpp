#include "quillora/backend/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "quillora/backend/utf8.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

// ASCII that is written as it is, as a table: picture data makes this the hottest loop.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

bool isPlainByte(unsigned char c) { return kPlainBytes[c]; }

void appendEscapedString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no escaping in one go: picture data is all such bytes.
    std::size_t run = i;
    while (run < text.size() && isPlainByte(static_cast<unsigned char>(text[run]))) ++run;
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
          out += "\\u003c";
          break;
        case '>':
          out += "\\u003e";
          break;
        case '&':
          out += "\\u0026";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t length = validUtf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    const std::string_view sequence = text.substr(i, length);
    if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out += sequence;
    }
    i += length;
  }
  out += '"';
}

Status appendValue(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      out += "null";
      return std::nullopt;
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return std::nullopt;
    case json::value_t::number_integer:
      out += std::to_string(value.get<json::number_integer_t>());
      return std::nullopt;
    case json::value_t::number_unsigned:
      out += std::to_string(value.get<json::number_unsigned_t>());
      return std::nullopt;
    case json::value_t::number_float: {
      const double real = value.get<double>();
      if (!std::isfinite(real)) {
        return Error("json: unsupported value: " + std::string(std::isnan(real) ? "NaN" : "Inf"));
      }
      out += formatReal(real);
      return std::nullopt;
    }
    case json::value_t::string:
      appendEscapedString(out, value.get_ref<const std::string&>());
      return std::nullopt;
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        if (auto error = appendValue(out, element)) return error;
      }
      out += ']';
      return std::nullopt;
    }
    case json::value_t::object: {
      // The object type is a std::map, so members already come in byte order of their keys.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        appendEscapedString(out, key);
        out += ':';
        if (auto error = appendValue(out, member)) return error;
      }
      out += '}';
      return std::nullopt;
    }
    default:
      return Error("json: unsupported type");
  }
}

}  // namespace

std::string formatReal(double value) {
  if (value == 0) return "0";
  // Shortest round-trip digits and exponent, e.g. "1.2345e+02".
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  const bool negative = sci.front() == '-';
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                  exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point relative to the digits

  std::string out = negative ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += n - 1 < 0 ? '-' : '+';
    out += std::to_string(n - 1 < 0 ? 1 - n : n - 1);
  }
  return out;
}

std::string quoteJsonString(const std::string& text) {
  std::string out;
  appendEscapedString(out, text);
  return out;
}

Expected<std::string> encodeJson(const json& value) {
  std::string out;
  if (auto error = appendValue(out, value)) return *error;
  return out;
}

}  // namespace quillora::backend
