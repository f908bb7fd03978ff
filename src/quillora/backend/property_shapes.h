#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quillora::backend {

// Shape checks for values read from property dictionaries: a value of an unexpected shape is
// treated as absent.

// The member `key` of `object` when it is text, else null.
const std::string* textMember(const nlohmann::json& object, const std::string& key);

// Whether `object[key]` is the boolean true.
bool isTrue(const nlohmann::json& object, const std::string& key);

// The first eight characters of a UUID (all of it when shorter).
std::string shortIdOf(const std::string& uuid);

}  // namespace quillora::backend
