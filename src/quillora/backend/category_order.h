#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillora::backend {

inline constexpr const char* kNewCategoryName = "New Category";

// The name a category goes by in lists: its "name" when that is non-empty text, otherwise (and
// for an id that is not among `categories`) "New Category".
std::string categoryDisplayName(const nlohmann::json& categories, const std::string& id);

// The category ids sorted by display name, then by id, both byte-wise.
std::vector<std::string> sortedCategoryIds(const nlohmann::json& categories);

}  // namespace quillora::backend
