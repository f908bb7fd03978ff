#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "quillora/info/error.h"

namespace quillora::backend {

// The data file's writing form: compact, keys in byte order, integers in decimal, reals in their
// shortest round-trip text laid out as ECMAScript writes numbers, HTML-safe string escapes.
// Non-finite reals and binary values cannot be encoded.
Expected<std::string> encodeJson(const nlohmann::json& value);

// The shortest text that reads back to `value`, in ECMAScript's layout (100.0 -> "100",
// 1e21 -> "1e+21", 1e-7 -> "1e-7"). `value` must be finite.
std::string formatReal(double value);

// A JSON string literal of `text`, quotes included, with the writing form's escapes.
std::string quoteJsonString(const std::string& text);

}  // namespace quillora::backend
