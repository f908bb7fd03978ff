#pragma once

#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace quillora::gui {

using Triple = std::array<double, 3>;

// Hue, saturation and value (hue a fraction of a turn) to red, green and blue, each in 0..1.
Triple hsvToRGB(double h, double s, double v);
Triple rgbToHSV(double r, double g, double b);

// "#rrggbb", each channel times 255 truncated toward zero.
std::string hexColour(const Triple& rgb);

// The colour of selected text: the background lightened (dark notes) or darkened (light
// notes) and mixed with the text colour.
std::string calculateSelectionBg(const Triple& textColor, double r, double g, double b);

// A stored colour triple: the first three elements of a list (an element that is not a number
// counts as 0), or the fallback for anything else.
Triple decodeColour(const std::optional<nlohmann::json>& value, const Triple& fallback);

inline constexpr Triple kDefaultBackgroundHSV = {0.13333333333333333, 1.0, 1.0};
inline constexpr Triple kDefaultTextRGB = {0.12549019607843137, 0.12549019607843137,
                                           0.12549019607843137};

}  // namespace quillora::gui
