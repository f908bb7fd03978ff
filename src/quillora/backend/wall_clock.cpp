/*
 * Converts between the data file's time text, local calendar fields and seconds since the epoch.
 * Parsing checks the shape of the text first and the ranges of the fields afterwards, so a result
 * names a day the calendar has. The zone's rules come in only where the system clock is read or
 * seconds are computed.
 */
#include "quillora/backend/wall_clock.h"

#include <cstdio>
#include <ctime>

namespace quillora::backend {
namespace {

// Needs exactly `count` digits from `pos`; on failure `out` keeps its old value.
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

// `month` must already be in 1..12, as it indexes the table. February has 29 days in 2000 and
// 2024, 28 in 1900.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

WallClock WallClock::now() {
  const std::time_t seconds = std::time(nullptr);
  struct tm local {};
  localtime_r(&seconds, &local);
  return WallClock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<WallClock> WallClock::parse(std::string_view text) {
  WallClock t;
  // readDigits checks its own bounds, but the separators are indexed directly, so the size test
  // has to stand before text[4].
  if (!readDigits(text, 0, 4, t.year) || text.size() < 19 || text[4] != '-' ||
      !readDigits(text, 5, 2, t.month) || text[7] != '-' || !readDigits(text, 8, 2, t.day) ||
      text[10] != 'T' || !readDigits(text, 11, 2, t.hour) || text[13] != ':' ||
      !readDigits(text, 14, 2, t.minute) || text[16] != ':' || !readDigits(text, 17, 2, t.second)) {
    return std::nullopt;
  }
  if (text.size() > 19) {
    // A fraction of a second: a point or comma followed by at least one digit, and nothing else.
    if ((text[19] != '.' && text[19] != ',') || text.size() == 20) return std::nullopt;
    for (std::size_t i = 20; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
  }
  // The month is tested before daysInMonth runs, which keeps its table index in range. A second of
  // 60 is refused.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

std::time_t WallClock::seconds() const {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Minus one lets mktime find out whether daylight saving applies at that date; zero would claim
  // standard time all year.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::string WallClock::format() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

}  // namespace quillora::backend
