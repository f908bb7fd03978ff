#include "quillora/window_calls/window_list.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "quillora/backend/json_reader.h"

namespace quillora::window_calls {
namespace {

using nlohmann::json;

// Case folding of a key's character onto the ASCII letter it matches, if any. Besides ASCII,
// Unicode simple case folding maps LONG S (U+017F) to 's' and KELVIN SIGN (U+212A) to 'k'.
// Returns the folded byte (any other byte as it is) and advances `pos` past the character.
char foldNext(std::string_view text, std::size_t& pos) {
  if (text.substr(pos, 2) == "\xC5\xBF") {
    pos += 2;
    return 's';
  }
  if (text.substr(pos, 3) == "\xE2\x84\xAA") {
    pos += 3;
    return 'k';
  }
  const char c = text[pos++];
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `name` equals the lower-case ASCII `key` without regard to letter case.
bool sameKey(std::string_view name, std::string_view key) {
  std::size_t pos = 0;
  for (const char expected : key) {
    if (pos >= name.size() || foldNext(name, pos) != expected) return false;
  }
  return pos == name.size();
}

// The member whose key matches `key`, an exact match preferred over one differing in case.
const json* member(const json& object, const char* key) {
  if (auto exact = object.find(key); exact != object.end()) return &*exact;
  for (const auto& [name, value] : object.items()) {
    if (sameKey(name, key)) return &value;
  }
  return nullptr;
}

template <typename Int>
Status readInteger(const json& object, const char* key, Int& out) {
  const json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_number()) return Error(std::string("json: cannot decode ") + key + " as a number");
  const double number = value->get<double>();
  // Both bounds are powers of two, so they are exact as reals and the cast below is defined.
  using Limits = std::numeric_limits<Int>;
  const double upper = std::ldexp(1.0, Limits::digits);
  const double lower = Limits::is_signed ? -upper : 0.0;
  if (std::trunc(number) != number || number < lower || number >= upper) {
    return Error(std::string("json: cannot decode ") + key + " into its integer type");
  }
  out = static_cast<Int>(number);
  return std::nullopt;
}

Status readText(const json& object, const char* key, std::string& out) {
  const json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) return Error(std::string("json: cannot decode ") + key + " as text");
  out = value->get<std::string>();
  return std::nullopt;
}

Status decodeInfo(const json& object, WindowInfo& info) {
  if (!object.is_object()) return Error("json: a window is not an object");
  for (Status s :
       {readInteger(object, "id", info.ID), readInteger(object, "pid", info.PID),
        readInteger(object, "x", info.X), readInteger(object, "y", info.Y),
        readInteger(object, "width", info.Width), readInteger(object, "height", info.Height),
        readText(object, "wm_class", info.WMClass), readText(object, "title", info.Title)}) {
    if (s) return s;
  }
  return std::nullopt;
}

}  // namespace

Expected<std::vector<WindowInfo>> decodeWindowList(std::string_view text, bool* isNull) {
  *isNull = false;
  auto parsed = backend::parseJson(text);
  if (!parsed) return parsed.error();
  std::vector<WindowInfo> windows;
  if (parsed.value().is_null()) {
    *isNull = true;
    return windows;
  }
  if (!parsed.value().is_array()) return Error("json: the window list is not an array");
  for (const auto& element : parsed.value()) {
    WindowInfo info;
    if (element.is_null()) {
      windows.push_back(info);
      continue;
    }
    if (auto error = decodeInfo(element, info)) return *error;
    windows.push_back(std::move(info));
  }
  return windows;
}

Expected<WindowDetails> decodeWindowDetails(std::string_view text) {
  auto parsed = backend::parseJson(text);
  if (!parsed) return parsed.error();
  WindowDetails details;
  if (parsed.value().is_null()) return details;
  if (auto error = decodeInfo(parsed.value(), details)) return *error;
  if (auto error = readInteger(parsed.value(), "maximized", details.Maximized)) return *error;
  if (const json* focus = member(parsed.value(), "focus"); focus != nullptr && !focus->is_null()) {
    if (!focus->is_boolean()) return Error("json: cannot decode focus as a boolean");
    details.Focus = focus->get<bool>();
  }
  return details;
}

}  // namespace quillora::window_calls
