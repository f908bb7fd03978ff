#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace quillora::info {

enum class LogLevel { Debug = -4, Info = 0, Warn = 4, Error = 8 };

// Replaces the package logger with one of the given minimum level, writing to standard error.
void SetLogLevel(LogLevel level);
bool logEnabled(LogLevel level);

// One value of a record's key=value pairs.
class LogValue {
 public:
  LogValue(const char* v) : value_(std::string(v)) {}               // NOLINT
  LogValue(std::string v) : value_(std::move(v)) {}                 // NOLINT
  LogValue(std::string_view v) : value_(std::string(v)) {}          // NOLINT
  LogValue(bool v) : value_(v) {}                                   // NOLINT
  LogValue(int v) : value_(static_cast<long long>(v)) {}            // NOLINT
  LogValue(long v) : value_(static_cast<long long>(v)) {}           // NOLINT
  LogValue(long long v) : value_(v) {}                              // NOLINT
  LogValue(unsigned v) : value_(static_cast<long long>(v)) {}       // NOLINT
  LogValue(unsigned long v) : value_(static_cast<long long>(v)) {}  // NOLINT
  LogValue(double v) : value_(v) {}                                 // NOLINT
  LogValue(const nlohmann::json& v) : value_(v) {}                  // NOLINT

  // The value as it appears after "key=", quoted where needed.
  std::string text() const;

 private:
  std::variant<std::string, bool, long long, double, nlohmann::json> value_;
};

struct LogField {
  std::string key;
  LogValue value;
};

// Formats one record line (without the trailing line feed).
std::string formatRecord(std::string_view timestamp, LogLevel level, std::string_view message,
                         std::initializer_list<LogField> fields);

// Writes one record to standard error when the level lets it through.
void logRecord(LogLevel level, std::string_view message, std::initializer_list<LogField> fields);

}  // namespace quillora::info

// Builds the record only when debug logging is on, so disabled records cost one comparison.
#define QLOG_DEBUG(message, ...)                                                              \
  do {                                                                                        \
    if (::quillora::info::logEnabled(::quillora::info::LogLevel::Debug)) {                    \
      ::quillora::info::logRecord(::quillora::info::LogLevel::Debug, message, {__VA_ARGS__}); \
    }                                                                                         \
  } while (false)
