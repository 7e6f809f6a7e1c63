// Day values of date axes against known calendar dates: the epoch, leap
// rules, negative values, rounding at midnight and the calendar's ends.
#include "scale/dt_calendar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zyntra {
namespace {

// A hundredth of a second as a fraction of a day: 86400 seconds times 100 gives 8640000 hundredths
// per day.
constexpr double Hundredth = 1.0 / 8640000.0;

// Each case is checked both ways, from the date to DayNumberOf and from the day number back
// through CivilFromDayNumber, so the two functions must be exact inverses at every listed date.
TEST(DtCalendarTest, DayNumbersOfKnownDates)
{
    struct Case
    {
        int y, m, d;
        std::int64_t day;
    };
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. 1900 is not a leap year, so 28
    // February is day 60 and 1 March is day 61. 2000 is a leap year, so 29 February 2000 (36585)
    // sits between 36584 and 1 March at 36586.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1900, 1, 1, 2},         {1900, 2, 28, 60},
        {1900, 3, 1, 61}, // 1900 has no 29 February
        {2000, 1, 1, 36526}, {2000, 2, 29, 36585},    {2000, 3, 1, 36586},
        {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {1899, 12, 28, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(DayNumberOf(c.y, c.m, c.d), c.day);
        const TCivilDate back = CivilFromDayNumber(c.day);
        EXPECT_EQ(back.Year, c.y);
        EXPECT_EQ(back.Month, c.m);
        EXPECT_EQ(back.Day, c.d);
    }
    // Months past December carry into the next year.
    EXPECT_EQ(DayNumberOf(1999, 13, 1), 36526);
    // Month 0 counts back into December of the year before, just as month 13 counts forward.
    EXPECT_EQ(DayNumberOf(2000, 0, 1), DayNumberOf(1999, 12, 1));
}

// The fraction is always taken forward from the midnight at or below the value. For -1.25 that
// midnight is -2 (28 December 1899), and the remaining 0.75 day is 18:00.
TEST(DtCalendarTest, DecodeSplitsDateAndTimeOfDay)
{
    struct Case
    {
        const char* name;
        double value;
        int y, m, d, hour, minute, second, hundredths;
    };
    // Rounding to hundredths can carry into the next day. 36526.999999999 is less than a hundredth
    // short of 36527, so it decodes as 00:00 on 2 January, not as 24:00. Values past 31 December
    // 9999 still decode, to years above 9999.
    const Case cases[] = {
        {"day 0", 0, 1899, 12, 30, 0, 0, 0, 0},
        {"noon and a twentieth", 36526.5 + 5 * Hundredth, 2000, 1, 1, 12, 0, 0, 5},
        {"negative: -1.25 is 18:00 two days before", -1.25, 1899, 12, 28, 18, 0, 0, 0},
        {"negative whole day", -2, 1899, 12, 28, 0, 0, 0, 0},
        // Not 24:00 on the day before.
        {"a hair below a negative whole day", -2.000000001, 1899, 12, 28, 0, 0, 0, 0},
        {"a hair below midnight rounds to it", 36526.999999999, 2000, 1, 2, 0, 0, 0, 0},
        {"first day", -693593, 1, 1, 1, 0, 0, 0, 0},
        {"last four-digit day", 2958465.75, 9999, 12, 31, 18, 0, 0, 0},
        {"past year 9999", 3000000, 10113, 9, 19, 0, 0, 0, 0},
        {"seconds", 36526 + (3600 * 9 + 60 * 5 + 30) / 86400.0, 2000, 1, 1, 9, 5, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCivilDateTime t = DecodeDayValue(c.value);
        EXPECT_EQ(t.Date.Year, c.y);
        EXPECT_EQ(t.Date.Month, c.m);
        EXPECT_EQ(t.Date.Day, c.d);
        EXPECT_EQ(t.Hour, c.hour);
        EXPECT_EQ(t.Minute, c.minute);
        EXPECT_EQ(t.Second, c.second);
        EXPECT_EQ(t.Hundredths, c.hundredths);
    }
}

// NaN and negative infinity both decode to day number 0. Very large magnitudes only have to land
// beyond the four-digit years in the matching direction.
TEST(DtCalendarTest, DecodeKeepsNonFiniteAndFarValuesInTheCalendar)
{
    EXPECT_EQ(DecodeDayValue(NAN).DayNumber, 0);
    EXPECT_EQ(DecodeDayValue(-INFINITY).DayNumber, 0);
    EXPECT_GT(DecodeDayValue(1e300).Date.Year, 9999);
    EXPECT_LT(DecodeDayValue(-1e300).Date.Year, 1);
}

} // namespace
} // namespace zyntra
