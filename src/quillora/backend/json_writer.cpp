/*
 * Turns a json value into text by walking it recursively and appending each piece to a JsonOutput,
 * which gathers the pieces and passes them on through emit. Strings take a path of their own that
 * copies plain runs whole and escapes the rest, and reals are laid out by formatReal. Appending
 * leaves up to a chunk in the buffer, so whoever owns the output must finish with drain, or with
 * finish for a file descriptor. Encoding errors come back as a Status, while write errors stay in
 * the output until finish reports them.
 */
#include "quillora/backend/json_writer.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "quillora/backend/byte_runs.h"
#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/utf8.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

// ASCII that is written as it is, as a table: picture data makes this the hottest loop.
constexpr std::array<bool, 256> kPlainBytes = [] {
  // Entries from 0x80 on stay false, so those bytes leave the fast path and have their UTF-8
  // checked.
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

bool isPlainByte(unsigned char c) { return kPlainBytes[c]; }

// Eight bytes that may hold one needing a look of its own: a control byte, a byte from 0x80 on,
// or one of the five escaped characters.
bool wordMayNeedEscape(std::uint64_t word) {
  using namespace word_bytes;
  // Keep these tests in step with kPlainBytes: a character that needs escaping has to be named in
  // both places.
  return (belowOrHigh(word, 0x20) | equals(word, '"') | equals(word, '\\') | equals(word, '<') |
          equals(word, '>') | equals(word, '&')) != 0;
}

void appendEscapedString(JsonOutput& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.append('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no escaping in one go: picture data is all such bytes.
    const std::size_t run = plainRunEnd(text, i, wordMayNeedEscape, isPlainByte);
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\b':
          out.append("\\b");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        case '<':
          out.append("\\u003c");
          break;
        case '>':
          out.append("\\u003e");
          break;
        case '&':
          out.append("\\u0026");
          break;
        default:
          if (c < 0x20) {
            out.append("\\u00");
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0xF]);
          } else {
            out.append(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    // A length of 0 means no valid sequence starts here. Only one byte is skipped then, so E2 80
    // followed by a letter gives two replacement escapes and keeps the letter.
    const std::size_t length = validUtf8SequenceLength(text, i);
    if (length == 0) {
      out.append("\\ufffd");
      ++i;
      continue;
    }
    const std::string_view sequence = text.substr(i, length);
    // U+2028 and U+2029 are legal in JSON strings but were line terminators in older JavaScript
    // string literals.
    if (sequence == "\xE2\x80\xA8") {
      out.append("\\u2028");
    } else if (sequence == "\xE2\x80\xA9") {
      out.append("\\u2029");
    } else {
      out.append(sequence);
    }
    i += length;
  }
  out.append('"');
}

// An empty Status means success. The first error ends the walk at every level, and what was
// appended before it stays in the output.
Status appendValue(JsonOutput& out, const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      out.append("null");
      return std::nullopt;
    case json::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return std::nullopt;
    case json::value_t::number_integer:
      out.append(std::to_string(value.get<json::number_integer_t>()));
      return std::nullopt;
    case json::value_t::number_unsigned:
      out.append(std::to_string(value.get<json::number_unsigned_t>()));
      return std::nullopt;
    case json::value_t::number_float: {
      const double real = value.get<double>();
      // JSON has no form for these, and formatReal relies on finding an 'e' in the digits, which
      // "inf" and "nan" lack.
      if (!std::isfinite(real)) {
        return Error("json: unsupported value: " + std::string(std::isnan(real) ? "NaN" : "Inf"));
      }
      out.append(formatReal(real));
      return std::nullopt;
    }
    case json::value_t::string:
      appendEscapedString(out, value.get_ref<const std::string&>());
      return std::nullopt;
    case json::value_t::array: {
      out.append('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.append(',');
        first = false;
        if (auto error = appendValue(out, element)) return error;
      }
      out.append(']');
      return std::nullopt;
    }
    case json::value_t::object: {
      // The object type is a std::map, so members already come in byte order of their keys.
      out.append('{');
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out.append(',');
        first = false;
        appendEscapedString(out, key);
        out.append(':');
        if (auto error = appendValue(out, member)) return error;
      }
      out.append('}');
      return std::nullopt;
    }
    default:
      return Error("json: unsupported type");
  }
}

}  // namespace

// Negative zero also compares equal to 0, so it loses its sign here.
std::string formatReal(double value) {
  if (value == 0) return "0";
  // Shortest round-trip digits and exponent, e.g. "1.2345e+02".
  char buf[64];
  // The longest result, such as "-1.7976931348623157e+308", has 24 characters, so the buffer
  // suffices. No terminator is written; result.ptr marks the end.
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
  const bool negative = sci.front() == '-';
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so a '+' is stepped over along with the 'e'.
  std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                  exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point relative to the digits

  std::string out = negative ? "-" : "";
  // A whole number: 1e+20 has k = 1 and n = 21, so 20 zeros follow the digit.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 1.2345e+02 gives "12345" with n = 3, hence "123.45".
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 1e-06 has n = -5 and becomes "0.000001"; 1e-07 has n = -6 and takes the exponent form below.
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
  std::string quoted;
  StringOutput out(quoted);
  appendEscapedString(out, text);
  // A literal shorter than a chunk is still in the buffer, and `quoted` would stay empty without
  // this.
  out.drain();
  return quoted;
}

void JsonOutput::append(std::string_view bytes) {
  // Buffered bytes come earlier in the document, so they must be emitted before the long run.
  if (bytes.size() >= kChunk) {
    // A long run (picture data) goes on as it is, without a copy through the buffer.
    drain();
    emit(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) drain();
}

void JsonOutput::drain() {
  if (buffer_.empty()) return;
  emit(buffer_);
  buffer_.clear();
}

void FileDescriptorOutput::emit(std::string_view bytes) {
  // The fallback to EIO keeps a failure from looking like 0, which means success. After a failure
  // later chunks are dropped, and the encoder carries on unaware.
  if (error_ == 0 && !writeAll(fd_, bytes)) error_ = errno != 0 ? errno : EIO;
}

int FileDescriptorOutput::finish() {
  drain();
  return error_;
}

// Does not drain, so several values can go to one output; the Status covers encoding only, not
// writing.
Status writeJson(JsonOutput& out, const json& value) { return appendValue(out, value); }

void writeJson(JsonOutput& out, std::string_view text) { appendEscapedString(out, text); }

Expected<std::string> encodeJson(const json& value) {
  std::string text;
  StringOutput out(text);
  if (auto error = appendValue(out, value)) return *error;
  out.drain();
  return text;
}

}  // namespace quillora::backend
