#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "quillora/gui/screen_fit.h"

namespace quillora::gui {

// A "position" or "size" stored as a list whose first two entries are numbers, in whole pixels;
// none for any other shape.
inline std::optional<IntPair> storedNumberPair(const nlohmann::json& value) {
  if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
    return std::nullopt;
  }
  return IntPair{storedPixels(value[0].get<double>()), storedPixels(value[1].get<double>())};
}

}  // namespace quillora::gui
