/*
 * Checks the shape of a JSON value before reading it, so that a non-object, a missing key or
 * another type gives null or false, not an exception.
 */
#include "quillora/backend/property_shapes.h"

namespace quillora::backend {

const std::string* textMember(const nlohmann::json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  // Points into `object`, so it must not outlive that member.
  return &it->get_ref<const std::string&>();
}

bool isTrue(const nlohmann::json& object, const std::string& key) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::string shortIdOf(const std::string& uuid) { return uuid.substr(0, 8); }

}  // namespace quillora::backend
