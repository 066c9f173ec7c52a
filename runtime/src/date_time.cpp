// The script's date and time functions: text parsing, parts and day of the week.
#include "runvex/date_time.h"

#include <cstdint>
#include <string_view>

namespace runvex {

namespace {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_valid(const Date& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days_in_month(d.year, d.month);
}

// Days since 1970-01-01 of a valid date (proleptic Gregorian).
long days_from_civil(const Date& d) {
  const long y = d.month <= 2 ? d.year - 1 : d.year;
  const long era = y / 400;  // y >= 0 for valid dates
  const long year_of_era = y - era * 400;
  const long month_from_march = d.month > 2 ? d.month - 3 : d.month + 9;
  const long day_of_year = (153 * month_from_march + 2) / 5 + d.day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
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
      !in.number(1, 2, d.day) || !in.at_end() || !is_valid(d)) {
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
  if (!date || !is_valid(*date)) return std::nullopt;
  // 1970-01-01 was a Thursday, day 5 when Sunday is 1; days before it are negative.
  const long weekday = ((days_from_civil(*date) + 4) % 7 + 7) % 7;  // 0 = Sunday
  return static_cast<std::int16_t>(weekday + 1);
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
