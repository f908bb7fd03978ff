#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quillora {

// An error value with an optional underlying cause, so callers can still test what went wrong
// after it has been wrapped with context.
class Error {
 public:
  enum class Kind { Other, NotFound, Timeout };

  explicit Error(std::string message, Kind kind = Kind::Other)
      : message_(std::move(message)), kind_(kind) {}

  // Wraps `cause`: the message is `context` followed by the cause's message.
  static Error wrap(const std::string& context, const Error& cause) {
    Error e(context + cause.message(), Kind::Other);
    e.cause_ = std::make_shared<Error>(cause);
    return e;
  }

  // The same error with `suffix` added to its message.
  Error withSuffix(const std::string& suffix) const {
    Error e = *this;
    e.message_ += suffix;
    return e;
  }

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }

  // True when this error or any error it wraps is of the given kind.
  bool is(Kind kind) const {
    for (const Error* e = this; e != nullptr; e = e->cause()) {
      if (e->kind_ == kind) return true;
    }
    return false;
  }

 private:
  std::string message_;
  Kind kind_;
  std::shared_ptr<const Error> cause_;
};

// Either a value or an Error.
template <typename T>
class Expected {
 public:
  Expected(T value) : data_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Expected(Error error) : data_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(data_); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<T>(data_); }
  T& value() & { return std::get<T>(data_); }
  T&& value() && { return std::get<T>(std::move(data_)); }
  const Error& error() const { return std::get<Error>(data_); }

 private:
  std::variant<T, Error> data_;
};

// Success or an Error.
using Status = std::optional<Error>;

}  // namespace quillora
