// The script's date and time functions: text parsing, parts and day of the week.
#include "runvex/date_time.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runvex/calendar.h"

namespace runvex {

namespace {

// The date on the calendar, or nothing: the script's years run from 1 to 9999.
std::optional<std::chrono::year_month_day> calendar_date_of(const Date& d) {
  if (d.year < 1 || d.year > 9999) return std::nullopt;
  return calendar_date(d.year, d.month, d.day);
}

// Reads the text field by field; every read fails without moving on bad input.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {
    while (!text_.empty() && text_.front() == ' ') text_.remove_prefix(1);
    while (!text_.empty() && text_.back() == ' ') text_.remove_suffix(1);
  }

  // An unsigned number of min_digits..max_digits decimal digits.
  bool number(int min_digits, int max_digits, int& value) {
    int digits = 0;
    int v = 0;
    while (digits < static_cast<int>(text_.size()) && digits < max_digits &&
           is_digit(text_[static_cast<std::size_t>(digits)])) {
      v = v * 10 + (text_[static_cast<std::size_t>(digits)] - '0');
      ++digits;
    }
    // More digits than allowed is a malformed field, not a shorter one.
    if (digits < min_digits || (digits < static_cast<int>(text_.size()) &&
                                is_digit(text_[static_cast<std::size_t>(digits)]))) {
      return false;
    }
    text_.remove_prefix(static_cast<std::size_t>(digits));
    value = v;
    return true;
  }

  // Up to max_digits digits read as a decimal fraction, scaled to 10^-max_digits.
  bool fraction(int max_digits, int& value) {
    const std::size_t size = text_.size();
    int v = 0;
    if (!number(1, max_digits, v)) return false;
    for (int digits = static_cast<int>(size - text_.size()); digits < max_digits; ++digits) {
      v *= 10;
    }
    value = v;
    return true;
  }

  bool literal(char c) {
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }

  // The separator that comes next, if it is one of the two given.
  char either(char a, char b) {
    if (literal(a)) return a;
    if (literal(b)) return b;
    return '\0';
  }

  bool at_end() const { return text_.empty(); }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
};

}  // namespace

NullableDate to_date(const String& text) {
  if (!text) return std::nullopt;
  Scanner in(*text);
  Date d;
  if (!in.number(1, 4, d.year)) return std::nullopt;
  const char separator = in.either('-', '/');
  if (separator == '\0' || !in.number(1, 2, d.month) || !in.literal(separator) ||
      !in.number(1, 2, d.day) || !in.at_end() || !calendar_date_of(d)) {
    return std::nullopt;
  }
  return d;
}

NullableDate to_date(const NullableDateTime& value) {
  if (!value) return std::nullopt;
  return value->date;
}

NullableTime to_time(const String& text) {
  if (!text) return std::nullopt;
  Scanner in(*text);
  Time t;
  if (!in.number(1, 2, t.hour) || !in.literal(':') || !in.number(1, 2, t.minute) ||
      !in.literal(':') || !in.number(1, 2, t.second)) {
    return std::nullopt;
  }
  if (in.literal(':')) {
    int milliseconds = 0;
    if (!in.number(1, 3, milliseconds)) return std::nullopt;
    t.microsecond = milliseconds * 1000;
  } else if (in.literal('.')) {
    if (!in.fraction(6, t.microsecond)) return std::nullopt;
  }
  if (!in.at_end() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

NullableTime to_time(const NullableDateTime& value) {
  if (!value) return std::nullopt;
  return value->time;
}

NullableDateTime make_datetime(const NullableDate& date, const NullableTime& time) {
  if (!date || !time) return std::nullopt;
  return DateTime{*date, *time};
}

Integer year_of(const NullableDate& date) {
  if (!date) return std::nullopt;
  return static_cast<std::int16_t>(date->year);
}

Integer month_of(const NullableDate& date) {
  if (!date) return std::nullopt;
  return static_cast<std::int16_t>(date->month);
}

Integer day_of_month(const NullableDate& date) {
  if (!date) return std::nullopt;
  return static_cast<std::int16_t>(date->day);
}

Integer day_of_week(const NullableDate& date) {
  if (!date) return std::nullopt;
  const std::optional<std::chrono::year_month_day> day = calendar_date_of(*date);
  if (!day) return std::nullopt;
  const std::chrono::weekday weekday{std::chrono::sys_days{*day}};
  return static_cast<std::int16_t>(weekday.c_encoding() + 1);  // C counts Sunday as 0
}

Integer hour_of(const NullableTime& time) {
  if (!time) return std::nullopt;
  return static_cast<std::int16_t>(time->hour);
}

Integer minute_of(const NullableTime& time) {
  if (!time) return std::nullopt;
  return static_cast<std::int16_t>(time->minute);
}

Integer second_of(const NullableTime& time) {
  if (!time) return std::nullopt;
  return static_cast<std::int16_t>(time->second);
}

}  // namespace runvex
