#pragma once

#include <nlohmann/json.hpp>

namespace quillora::info {

// The fallback value of every category property, as a JSON object keyed by property name.
const nlohmann::json& categoryDefaults();

}  // namespace quillora::info
