/*
 * Validates stored colours and turns picked ones into the triples and JSON lists kept in the data
 * file, with no shared state.
 */
#include "quillora/settings/colour_choice.h"

#include <algorithm>
#include <cmath>

namespace quillora::settings {
namespace {

// NaN is tested first, because std::clamp would hand it back unchanged.
double unit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

std::optional<gui::Triple> validStoredColour(const std::optional<nlohmann::json>& value) {
  if (!value || !value->is_array() || value->size() < 3) return std::nullopt;
  gui::Triple triple{};
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json& channel = (*value)[i];
    if (!channel.is_number()) return std::nullopt;
    const double number = channel.get<double>();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(number >= 0.0 && number <= 1.0)) return std::nullopt;
    triple[i] = number;
  }
  return triple;
}

gui::Triple backgroundFromPicked(double red, double green, double blue) {
  gui::Triple hsv = gui::rgbToHSV(unit(red), unit(green), unit(blue));
  if (hsv[0] < 0) hsv[0] = 0;
  // Hue is circular, so 1.0 becomes 0.0 and 1.25 becomes 0.25.
  if (hsv[0] >= 1) hsv[0] -= std::floor(hsv[0]);
  return {hsv[0], unit(hsv[1]), unit(hsv[2])};
}

gui::Triple textColourFromPicked(double red, double green, double blue) {
  return {unit(red), unit(green), unit(blue)};
}

nlohmann::json colourJson(const gui::Triple& triple) {
  return nlohmann::json::array({triple[0], triple[1], triple[2]});
}

}  // namespace quillora::settings
