// Tests of date and time parsing, calendar validity and the day of the week.
#include "runvex/date_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace runvex {
namespace {

// Each text must parse to exactly this date. The cases cover single-digit fields, the slash
// separator, surrounding spaces, the smallest and largest years, a zero-padded year, and leap days
// in both leap-year rules.
TEST(ToDate, ValidTexts) {
  const struct {
    const char* text;
    Date date;
  } cases[] = {
      {"2009-11-26", {2009, 11, 26}},
      {"2009-1-5", {2009, 1, 5}},  // what the file-time getter builds
      {"2009/01/05", {2009, 1, 5}},
      {"  2009-1-5  ", {2009, 1, 5}},
      {"1-1-1", {1, 1, 1}},
      {"9999-12-31", {9999, 12, 31}},
      {"0099-2-28", {99, 2, 28}},
      {"2000-2-29", {2000, 2, 29}},   // divisible by 400: leap
      {"2024-02-29", {2024, 2, 29}},  // divisible by 4: leap
      {"2023-4-30", {2023, 4, 30}},
  };
  // Streaming the text names the failing case in the test output.
  for (const auto& c : cases) {
    EXPECT_EQ(to_date(String(c.text)), c.date) << c.text;
  }
}

// Every text here must give null. The cases cover missing or extra fields, junk before or after
// the date, out-of-range months and days, and 29 February in non-leap years. 1900 counts as
// non-leap because it is divisible by 100 but not by 400. Also refused: a year of 0 or more than
// four digits, a month or day of three digits, mixed separators, signs, inner spaces and
// full-width digits.
TEST(ToDate, InvalidTextsGiveNull) {
  const char* cases[] = {
      "",           "   ",        "2009",       "2009-11",      "2009-11-26x", "x2009-11-26",
      "2009-13-1",  "2009-0-1",   "2009-1-0",   "2009-1-32",    "2009-4-31",   "2009-2-30",
      "1900-2-29",  "2023-2-29",  "0-1-1",      "0000-1-1",     "10000-1-1",   "12345-1-1",
      "2009-001-1", "2009-1-005", "2009-1/5",   "2009.1.5",     "-2009-1-5",   "2009--1-5",
      "2009-+1-5",  "2009 -1-5",  "2009-1-5 1", "２００９-1-5",
  };
  for (const char* text : cases) {
    EXPECT_EQ(to_date(String(text)), std::nullopt) << text;
  }
}

TEST(ToTime, ValidTexts) {
  const struct {
    const char* text;
    Time time;
  } cases[] = {
      {"9:5:3:120", {9, 5, 3, 120000}},  // the fourth field is milliseconds
      {"9:5:3:5", {9, 5, 3, 5000}},
      {"23:59:59:999", {23, 59, 59, 999000}},
      {"0:0:0:0", {0, 0, 0, 0}},
      {"10:20:30", {10, 20, 30, 0}},
      {"10:20:30.75", {10, 20, 30, 750000}},
      {"10:20:30.000001", {10, 20, 30, 1}},
      {"10:20:30.123456", {10, 20, 30, 123456}},
      {" 07:08:09 ", {7, 8, 9, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_time(String(c.text)), c.time) << c.text;
  }
}

// Every text here must give null: hour 24, minute or second 60, milliseconds of 1000, an empty
// trailing or middle field, seven fraction digits, a fifth field, a three-digit or negative hour,
// and another separator.
TEST(ToTime, InvalidTextsGiveNull) {
  const char* cases[] = {
      "",          "10:20",     "24:0:0",        "10:60:0",      "10:20:60", "10:20:30:1000",
      "10:20:30:", "10:20:30.", "1:2:3.1234567", "10:20:30:5:1", "a:b:c",    "10-20-30",
      "100:2:3",   "-1:2:3",    "10:20:30x",     "10::30",
  };
  for (const char* text : cases) {
    EXPECT_EQ(to_time(String(text)), std::nullopt) << text;
  }
}

// Weekdays count from Sunday as 1 to Saturday as 7, so Thursday 1 January 1970 gives 5.
TEST(DateParts, DayOfWeekOfKnownDates) {
  const struct {
    Date date;
    int weekday;  // Sunday = 1
  } cases[] = {
      {{2026, 12, 12}, 7},  // Saturday
      {{1970, 1, 1}, 5},    // Thursday
      {{2000, 2, 29}, 3},   // Tuesday
      {{2000, 3, 1}, 4},    // Wednesday
      {{1900, 3, 1}, 5},    // Thursday: 1900 had no 29 February
      {{2024, 2, 29}, 5},   // Thursday
      {{2009, 11, 26}, 5},  // Thursday
      {{1969, 12, 31}, 4},  // Wednesday, before the epoch
      {{1, 1, 1}, 2},       // Monday, proleptic Gregorian
      {{9999, 12, 31}, 6},  // Friday
      {{2023, 1, 1}, 1},    // Sunday
  };
  for (const auto& c : cases) {
    EXPECT_EQ(day_of_week(c.date), c.weekday)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  // Not on the calendar; a month or day beyond a byte must not wrap onto a real date.
  const Date not_on_the_calendar[] = {
      {2023, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2023, 257, 1}, {2023, 1, 257}, {2023, 1, -255},
  };
  // 257 and -255 both equal 1 modulo 256, so truncating them to a byte would turn them into a real
  // month or day.
  for (const Date& date : not_on_the_calendar) {
    EXPECT_EQ(day_of_week(date), std::nullopt) << date.year << "-" << date.month << "-" << date.day;
  }
}

// make_datetime joins a date and a time, and to_date and to_time split them apart again unchanged.
// The getters then read single parts, either from the split values or from the parsed ones.
TEST(DateParts, GettersAndDateTimeRoundTrip) {
  const NullableDate date = to_date(String("2009-11-26"));
  const NullableTime time = to_time(String("9:5:3:120"));
  const NullableDateTime both = make_datetime(date, time);
  ASSERT_TRUE(both);
  EXPECT_EQ(to_date(both), date);
  EXPECT_EQ(to_time(both), time);
  EXPECT_EQ(year_of(to_date(both)), 2009);
  EXPECT_EQ(month_of(date), 11);
  EXPECT_EQ(day_of_month(date), 26);
  EXPECT_EQ(hour_of(to_time(both)), 9);
  EXPECT_EQ(minute_of(time), 5);
  EXPECT_EQ(second_of(time), 3);
}

// A null argument gives a null result from every converter and getter. make_datetime is null when
// either part is null, even if the other part is set.
TEST(DateParts, NullGivesNull) {
  const NullableDate no_date;
  const NullableTime no_time;
  const NullableDateTime no_datetime;
  EXPECT_FALSE(to_date(String()));
  EXPECT_FALSE(to_date(no_datetime));
  EXPECT_FALSE(to_time(String()));
  EXPECT_FALSE(to_time(no_datetime));
  EXPECT_FALSE(make_datetime(no_date, Time{}));
  EXPECT_FALSE(make_datetime(Date{}, no_time));
  EXPECT_FALSE(year_of(no_date));
  EXPECT_FALSE(month_of(no_date));
  EXPECT_FALSE(day_of_month(no_date));
  EXPECT_FALSE(day_of_week(no_date));
  EXPECT_FALSE(hour_of(no_time));
  EXPECT_FALSE(minute_of(no_time));
  EXPECT_FALSE(second_of(no_time));
}

}  // namespace
}  // namespace runvex
