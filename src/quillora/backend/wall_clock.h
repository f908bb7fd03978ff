#pragma once

#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::backend {

// A local wall-clock time to the second, as the data file stores it (no zone, no fraction).
struct WallClock {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  static WallClock now();
  // Reads "YYYY-MM-DDTHH:MM:SS", optionally followed by a fraction of a second (dropped).
  static std::optional<WallClock> parse(std::string_view text);
  std::string format() const;
  // The moment this local time names, in seconds since the epoch (the zone's rules applied).
  std::time_t seconds() const;

  // Field by field, from the year down: earlier times order first.
  auto operator<=>(const WallClock&) const = default;
};

}  // namespace quillora::backend
