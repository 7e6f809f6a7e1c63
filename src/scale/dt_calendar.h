#pragma once
// Date/time values of the axes: days counted from 30 December 1899 (day 0),
// the fraction being the time of day, negative values before day 0. The
// civil arithmetic is the standard library's proleptic Gregorian calendar.
#include <cstdint>

namespace zyntra {

// 1 January of year 1: the earliest day a date axis accepts.
constexpr double FirstCalendarDay = -693593.0;
// The latest range end a date axis accepts (past 31 December 9999).
constexpr double LastAcceptedDay = 3000000.0;
// 31 December 9999: the last day with a four-digit year.
constexpr double LastFourDigitYearDay = 2958465.0;

struct TCivilDate
{
    int Year = 1899;
    int Month = 12; // 1..12
    int Day = 30;   // 1..31
};

// Whole day number -> calendar date, and back. DayNumberOf takes a month
// outside 1..12 as counting on into the next years (month 13 of 2000 is
// January 2001) and day 1 as the first of that month.
TCivilDate CivilFromDayNumber(std::int64_t dayNumber);
std::int64_t DayNumberOf(int year, int month, int day);

// A day value split into its calendar date and time of day, rounded to the
// nearest unit of 1 / unitsPerDay day. The split is linear: -1.25 is 18:00 on
// 28 December 1899, and a value a hair below a whole day rounds up to that
// day's midnight rather than to 24:00 of the day before.
struct TCivilDateTime
{
    std::int64_t DayNumber = 0;
    TCivilDate Date;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Hundredths = 0;
};

// Hundredths of a second: the finest unit any label shows.
constexpr std::int64_t HundredthsPerDay = 8640000;

// Values are taken within about 27,000 years of day 0 (farther ones are
// clamped there); axes only ask within their accepted range.
TCivilDateTime DecodeDayValue(double value);

} // namespace zyntra
