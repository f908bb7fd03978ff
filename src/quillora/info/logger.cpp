/*
 * Turns a message and its fields into one line of key=value text and writes it to standard error.
 * A record below the current level is dropped before its timestamp or text is built. Each field
 * value renders itself by its type, and text that would blur the borders between pairs is quoted
 * and escaped, so a record stays on one line.
 */
#include "quillora/info/logger.h"

#include <sys/time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quillora::info {
namespace {

// The package-wide logger is just its level: records always go to standard error.
LogLevel gLevel = LogLevel::Info;

// The return after the switch covers a value outside the enumerators.
const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Error:
      return "ERROR";
  }
  return "INFO";
}

// Empty text needs quotes to remain visible as a value. Bytes are compared as unsigned, so those
// of UTF-8 characters beyond ASCII are not mistaken for control characters.
bool needsQuoting(std::string_view s) {
  if (s.empty()) return true;
  for (unsigned char c : s) {
    if (c <= ' ' || c == '=' || c == '"' || c == 0x7f) return true;
  }
  return false;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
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
      default:
        // Other control characters become a two-digit hex escape, so byte 0x1b is written as \x1b.
        // Bytes above 0x7f pass through unchanged, which keeps UTF-8 intact.
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string maybeQuoted(std::string_view s) { return needsQuoting(s) ? quoted(s) : std::string(s); }

std::string numberText(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf");
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Debug-log rendering of a JSON value: lists as [a b], objects as map[k:v].
std::string jsonText(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "<nil>";
    case nlohmann::json::value_t::string:
      // Nested strings are left bare here; the caller quotes the finished text as a whole, which
      // avoids escaping twice.
      return v.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
      return std::to_string(v.get<long long>());
    case nlohmann::json::value_t::number_unsigned:
      return std::to_string(v.get<unsigned long long>());
    case nlohmann::json::value_t::number_float:
      return numberText(v.get<double>());
    case nlohmann::json::value_t::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ' ';
        first = false;
        out += jsonText(e);
      }
      return out + "]";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "map[";
      bool first = true;
      for (const auto& [k, e] : v.items()) {
        if (!first) out += ' ';
        first = false;
        out += k + ":" + jsonText(e);
      }
      return out + "]";
    }
    default:
      return "?";
  }
}

std::string nowTimestamp() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  struct tm local {};
  localtime_r(&tv.tv_sec, &local);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &local);
  // The sign is taken off before the split, since division and remainder would otherwise both be
  // negative. An offset of -12600 seconds gives -210 minutes and prints as -03:30.
  long offsetMinutes = local.tm_gmtoff / 60;
  char sign = offsetMinutes < 0 ? '-' : '+';
  if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
  char out[128];
  std::snprintf(out, sizeof out, "%s.%03ld%c%02ld:%02ld", base,
                static_cast<long>(tv.tv_usec / 1000), sign, offsetMinutes / 60, offsetMinutes % 60);
  return out;
}

}  // namespace

void SetLogLevel(LogLevel level) { gLevel = level; }

// Relies on the enumerators being declared in order of rising severity.
bool logEnabled(LogLevel level) { return static_cast<int>(level) >= static_cast<int>(gLevel); }

std::string LogValue::text() const {
  struct Visitor {
    std::string operator()(const std::string& s) const { return maybeQuoted(s); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(long long i) const { return std::to_string(i); }
    std::string operator()(double d) const { return numberText(d); }
    // An object with key a holding the list 1, 2 renders as map[a:[1 2]], and the space in it then
    // causes the whole text to be quoted.
    std::string operator()(const nlohmann::json& j) const { return maybeQuoted(jsonText(j)); }
  };
  return std::visit(Visitor{}, value_);
}

// Keys follow the same quoting rule as values, and fields keep the order given. A debug message
// "window placed" with attempts 2 ends in level=DEBUG msg="window placed" attempts=2.
std::string formatRecord(std::string_view timestamp, LogLevel level, std::string_view message,
                         std::initializer_list<LogField> fields) {
  std::string line = "time=";
  line += timestamp;
  line += " level=";
  line += levelName(level);
  line += " msg=";
  line += maybeQuoted(message);
  for (const auto& field : fields) {
    line += ' ';
    line += maybeQuoted(field.key);
    line += '=';
    line += field.value.text();
  }
  return line;
}

void logRecord(LogLevel level, std::string_view message, std::initializer_list<LogField> fields) {
  if (!logEnabled(level)) return;
  // The newline is added first so that the whole record goes out in a single write.
  std::string line = formatRecord(nowTimestamp(), level, message, fields);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quillora::info
