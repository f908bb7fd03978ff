#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quillora/info/error.h"

namespace quillora::backend {

// Where encoded JSON goes: collected in chunks and handed on by `emit`, so a document of
// pictures never has to be one string in memory.
class JsonOutput {
 public:
  JsonOutput() = default;
  JsonOutput(const JsonOutput&) = delete;
  JsonOutput& operator=(const JsonOutput&) = delete;
  virtual ~JsonOutput() = default;

  void append(char c) {
    buffer_ += c;
    if (buffer_.size() >= kChunk) drain();
  }
  void append(std::string_view bytes);
  // Hands on what is still collected.
  void drain();

 protected:
  virtual void emit(std::string_view bytes) = 0;

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  std::string buffer_;
};

// Appends to a string.
class StringOutput : public JsonOutput {
 public:
  explicit StringOutput(std::string& text) : text_(text) {}

 protected:
  void emit(std::string_view bytes) override { text_.append(bytes); }

 private:
  std::string& text_;
};

// Writes to an open file descriptor. The first failure is kept and ends the writing.
class FileDescriptorOutput : public JsonOutput {
 public:
  explicit FileDescriptorOutput(int fd) : fd_(fd) {}
  // Hands on what is left; the errno of the first failed write, or 0.
  int finish();

 protected:
  void emit(std::string_view bytes) override;

 private:
  int fd_;
  int error_ = 0;
};

// The data file's writing form: compact, keys in byte order, integers in decimal, reals in their
// shortest round-trip text laid out as ECMAScript writes numbers, HTML-safe string escapes.
// Non-finite reals and binary values cannot be encoded.
Expected<std::string> encodeJson(const nlohmann::json& value);
// The same, appended to `out` (part of it may be there when an error comes).
Status writeJson(JsonOutput& out, const nlohmann::json& value);
// A JSON string literal of `text`, appended to `out`.
void writeJson(JsonOutput& out, std::string_view text);

// The shortest text that reads back to `value`, in ECMAScript's layout (100.0 -> "100",
// 1e21 -> "1e+21", 1e-7 -> "1e-7"). `value` must be finite.
std::string formatReal(double value);

// A JSON string literal of `text`, quotes included, with the writing form's escapes.
std::string quoteJsonString(const std::string& text);

}  // namespace quillora::backend
