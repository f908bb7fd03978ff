#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "quillora/gui/colours.h"

namespace quillora::settings {

// A stored colour a category row can show: a list whose first three entries are numbers, each
// within 0..1 (both ends included). Anything else is none, and the row repairs it.
std::optional<gui::Triple> validStoredColour(const std::optional<nlohmann::json>& value);

// What is stored for a background picked as red, green and blue: each channel clamped to 0..1,
// turned into hue, saturation and value; a hue below 0 becomes 0, one of 1 or more keeps its
// fraction; saturation and value clamped to 0..1.
gui::Triple backgroundFromPicked(double red, double green, double blue);

// What is stored for a picked text colour: each channel clamped to 0..1.
gui::Triple textColourFromPicked(double red, double green, double blue);

// A triple as the list of three reals the data file keeps.
nlohmann::json colourJson(const gui::Triple& triple);

}  // namespace quillora::settings
