#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "quillora/info/error.h"

namespace quillora::backend {

// Parses JSON text as a careful reader does, tolerating what would otherwise throw a user's notes
// away: each invalid UTF-8 byte inside a string, and each unpaired surrogate escape, reads as
// U+FFFD. Every number comes back as a real; one too large for a real reads as the largest real
// of its sign. Values nested deeper than kMaxNestingDepth are an error (the program itself
// writes five levels).
inline constexpr std::size_t kMaxNestingDepth = 1000;
Expected<nlohmann::json> parseJson(std::string_view text);

// Parses JSON text that must be an object (null counts as an empty object).
Expected<nlohmann::json> parseJsonObject(std::string_view text);

}  // namespace quillora::backend
