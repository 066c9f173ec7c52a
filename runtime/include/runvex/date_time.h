// runvex/date_time.h: the script's date and time functions.
//
// Plain proleptic Gregorian calendar arithmetic: nothing depends on the machine's
// time zone or locale. Any null argument gives a null result; a text that is not a
// valid date or time gives null as well.
#pragma once

#include "runvex/types.h"

namespace runvex {

// The date in a text "y-m-d" or "y/m/d": year of 1 to 4 digits (1..9999), month and
// day of 1 or 2 digits, spaces allowed before and after the whole text.
NullableDate to_date(const String& text);
// The date part of a datetime.
NullableDate to_date(const NullableDateTime& value);

// The time of day in a text "h:m:s", "h:m:s:ms" (milliseconds 0..999 as a number, so
// "9:5:3:120" is 120 ms and "9:5:3:5" is 5 ms) or "h:m:s.ffffff" (a decimal fraction
// of up to 6 digits). Hour 0..23, minute and second 0..59, each of 1 or 2 digits;
// spaces allowed before and after the whole text.
NullableTime to_time(const String& text);
// The time part of a datetime.
NullableTime to_time(const NullableDateTime& value);

NullableDateTime make_datetime(const NullableDate& date, const NullableTime& time);

Integer year_of(const NullableDate& date);
Integer month_of(const NullableDate& date);
Integer day_of_month(const NullableDate& date);
// Sunday = 1 ... Saturday = 7; null also for a date that is not on the calendar.
Integer day_of_week(const NullableDate& date);

Integer hour_of(const NullableTime& time);
Integer minute_of(const NullableTime& time);
Integer second_of(const NullableTime& time);

}  // namespace runvex
