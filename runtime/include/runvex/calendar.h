// runvex/calendar.h: a date given as plain numbers, checked onto the calendar.
//
// The runtime's dates and the platform's SYSTEMTIME both arrive as loose numbers.
// <chrono>'s calendar types keep only small values (a year within ±32767, a month or
// a day in a byte) and would silently wrap a larger one onto a real date, so every
// number is checked before it becomes one.
#pragma once

#include <chrono>
#include <optional>

namespace runvex {

// The proleptic Gregorian date year-month-day, or nothing when there is no such day.
// Callers check their own range of years on top.
constexpr std::optional<std::chrono::year_month_day> calendar_date(int year, int month, int day) {
  if (year < static_cast<int>(std::chrono::year::min()) ||
      year > static_cast<int>(std::chrono::year::max()) || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace runvex
