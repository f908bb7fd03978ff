/*
 * Converts note colours between HSV, RGB, "#rrggbb" text and stored JSON lists. Channels are
 * doubles in 0..1 and hue is a fraction of a turn. Out-of-range values are clamped where RGB or
 * hex comes out, not where a stored colour is read.
 */
#include "quillora/gui/colours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillora::gui {
namespace {

double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

Triple hsvToRGB(double h, double s, double v) {
  if (!std::isfinite(h)) h = 0;
  // Whole turns in one step, so that huge hues cannot loop for long.
  h -= std::floor(h);
  // A tiny negative hue such as -1e-20 rounds to exactly 1 after the step above, which is the same
  // angle as 0.
  if (h >= 1) h = 0;
  // The whole part of d picks one of six sectors and f is the position in it. The default
  // background hue 0.1333 with s = v = 1 gives d = 0.8, sector 0, t = 0.8 and so about {1, 0.8,
  // 0}.
  const double d = 6 * h;
  const int i = static_cast<int>(d);
  const double f = d - i;
  const double p = (1 - s) * v;
  const double q = (1 - f * s) * v;
  const double t = (1 - (1 - f) * s) * v;
  Triple rgb{};
  switch (i % 6) {
    case 0:
      rgb = {v, t, p};
      break;
    case 1:
      rgb = {q, v, p};
      break;
    case 2:
      rgb = {p, v, t};
      break;
    case 3:
      rgb = {p, q, v};
      break;
    case 4:
      rgb = {t, p, v};
      break;
    default:
      rgb = {v, p, q};
      break;
  }
  for (double& c : rgb) c = clamp01(c);
  return rgb;
}

Triple rgbToHSV(double r, double g, double b) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  const double s = max != 0 ? delta / max : 0;
  double h = 0;
  // Greys and black have no hue and keep 0; past this test delta is not zero, so the divisions
  // hold.
  if (s != 0) {
    if (r == max) {
      h = (g - b) / delta;
    } else if (g == max) {
      h = 2 + (b - r) / delta;
    } else {
      h = 4 + (r - g) / delta;
    }
    h /= 6;
    // Red as the largest channel with more blue than green gives a negative hue: (1, 0, 0.5) gives
    // -0.083, stored as 0.917.
    if (h < 0) h += 1;
  }
  return {h, s, max};
}

std::string hexColour(const Triple& rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(clamp01(rgb[0]) * 255) & 0xff,
                static_cast<int>(clamp01(rgb[1]) * 255) & 0xff,
                static_cast<int>(clamp01(rgb[2]) * 255) & 0xff);
  return buf;
}

std::string calculateSelectionBg(const Triple& textColor, double r, double g, double b) {
  const double brightness = 0.299 * r + 0.587 * g + 0.114 * b;
  Triple background = {r, g, b};
  for (double& x : background) x = brightness < 0.5 ? x + (1 - x) * 0.3 : x * 0.7;
  const double keep = 1 - 0.7;  // 0.30000000000000004, as the colours were tuned with
  Triple mixed{};
  // Black text on white: the background darkens to 0.7, then 0.7 * 0.3 + 0 = 0.21, which is
  // "#353535".
  for (int i = 0; i < 3; ++i) mixed[i] = clamp01(background[i] * keep + textColor[i] * 0.7);
  return hexColour(mixed);
}

Triple decodeColour(const std::optional<nlohmann::json>& value, const Triple& fallback) {
  if (!value || !value->is_array() || value->size() < 3) return fallback;
  Triple colour{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& element = (*value)[i];
    colour[i] = element.is_number() ? element.get<double>() : 0;
  }
  return colour;
}

}  // namespace quillora::gui
