// runvex/types.h: the script's nullable scalar types as C++ types.
//
// Every script value may be null; null is std::optional's empty state. The widths
// are the script's: integer 16-bit, uint 16-bit unsigned, long 32-bit, ulong 32-bit
// unsigned.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runvex {

using Integer = std::optional<std::int16_t>;
using UInt = std::optional<std::uint16_t>;
using Long = std::optional<std::int32_t>;
using ULong = std::optional<std::uint32_t>;
using Double = std::optional<double>;
using Boolean = std::optional<bool>;
using Char = std::optional<char>;
using String = std::optional<std::string>;
using Blob = std::optional<std::vector<std::uint8_t>>;

class DecimalNumber;  // runvex/decimal.h, where a Decimal is made and converted
using Decimal = std::optional<DecimalNumber>;

// A calendar date (year 1..9999, month 1..12, day 1..31).
struct Date {
  int year = 1900;
  int month = 1;
  int day = 1;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// A time of day with microseconds, as the script keeps it.
struct Time {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  friend auto operator<=>(const Time&, const Time&) = default;
};

struct DateTime {
  Date date;
  Time time;
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

using NullableDate = std::optional<Date>;
using NullableTime = std::optional<Time>;
using NullableDateTime = std::optional<DateTime>;

// The script's `set_null`: the variable becomes null.
template <class T>
void set_null(std::optional<T>& variable) {
  variable.reset();
}

}  // namespace runvex
