/*
 * Resolves category ids to names, with one shared fallback for missing or malformed entries, which
 * the sort uses as its key too.
 */
#include "quillora/backend/category_order.h"

#include <algorithm>
#include <utility>

#include "quillora/backend/property_shapes.h"

namespace quillora::backend {

const std::string* categoryName(const nlohmann::json& categories, const std::string& id) {
  // On JSON that is not an object, find() gives end(), so null `categories` end here without
  // throwing.
  const auto category = categories.find(id);
  if (category == categories.end() || !category->is_object()) return nullptr;
  const std::string* name = textMember(*category, "name");
  return name != nullptr && !name->empty() ? name : nullptr;
}

std::string categoryDisplayName(const nlohmann::json& categories, const std::string& id) {
  const std::string* name = categoryName(categories, id);
  return name != nullptr ? *name : kNewCategoryName;
}

std::vector<std::string> sortedCategoryIds(const nlohmann::json& categories) {
  std::vector<std::pair<std::string, std::string>> keyed;  // display name, id
  for (const auto& [id, category] : categories.items()) {
    keyed.emplace_back(categoryDisplayName(categories, id), id);
  }
  // Pairs compare by name, then id: nameless "b" and "a" both key as "New Category" and come out
  // "a", "b".
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> ids;
  ids.reserve(keyed.size());
  for (auto& [name, id] : keyed) ids.push_back(std::move(id));
  return ids;
}

}  // namespace quillora::backend
