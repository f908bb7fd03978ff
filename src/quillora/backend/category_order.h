#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillora::backend {

// Untranslated: lists are sorted by it the same in every language; shown, it is translated.
inline constexpr const char* kNewCategoryName = "New Category";

// A category's "name" when that is non-empty text; none otherwise and for an unknown id.
const std::string* categoryName(const nlohmann::json& categories, const std::string& id);

// The name a category goes by in lists: its "name" when that is non-empty text, otherwise (and
// for an id that is not among `categories`) "New Category".
std::string categoryDisplayName(const nlohmann::json& categories, const std::string& id);

// The category ids sorted by display name, then by id, both byte-wise.
std::vector<std::string> sortedCategoryIds(const nlohmann::json& categories);

}  // namespace quillora::backend
