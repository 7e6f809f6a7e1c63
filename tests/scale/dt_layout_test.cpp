// Date/time axes through the whole layout: the level a range gets on either
// orientation, the ticks of every level (labelled and short), their texts and
// dates, the two messages, and ranges at and past the calendar's ends.
#include "scale/dt_calendar.h"
#include "scale/tick_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// 36526 days after day 0 (30 December 1899), the same value the calendar tests derive.
constexpr double Jan1st2000 = 36526; // Saturday, 1 January 2000
// Fractions of a day: an hour is 1/24, and a second is 1/86400, about 1.1574e-5.
constexpr double Hour = 1.0 / 24, Minute = Hour / 60, Second = Minute / 60;

// A date/time axis from low to high. English month names make the expected labels read "Jan",
// "Feb" and so on. By default it is horizontal with at least three ticks.
TTickLayoutSettings DateAxis(double low, double high, int minTicks = 3, bool vertical = false)
{
    TTickLayoutSettings s;
    s.RangeLow = low;
    s.RangeHigh = high;
    s.MinTicks = minTicks;
    s.Vertical = vertical;
    s.LabelType = ftDateTime;
    s.MonthNames = &EnglishMonthNames();
    return s;
}

// Takes the settings by value, so the axis passed in stays as it was and only the returned copy
// carries the change.
TTickLayoutSettings With(TTickLayoutSettings s, std::function<void(TTickLayoutSettings&)> change)
{
    change(s);
    return s;
}

// "L" for a labelled tick, "s" for a short one, in drawing order.
struct Drawn
{
    TDateTimeLevel level;
    std::string pattern;
    std::vector<std::string> labels;
    std::vector<std::string> dates; // of the labelled ticks, empty where none
    // Values of every tick, labelled or short, in days.
    std::vector<double> values;
};

// Lays out the axis and reduces it to a Drawn. Every call also checks rules common to all date
// axes: every mark is listed, a labelled tick is 7 long on a horizontal axis and 6 on a vertical
// one, a short tick is 4 long, and short ticks carry no text.
Drawn Draw(const TTickLayoutSettings& s)
{
    const TTickLayout layout = LayoutTicks(s);
    EXPECT_EQ(layout.Kind, TTickLayoutKind::DateTime);
    // Only the level is taken directly. Pattern, labels, dates and values are filled tick by tick
    // below.
    Drawn d{layout.Level, {}, {}, {}, {}};
    for (const TTickMark& m : layout.Marks) {
        EXPECT_TRUE(m.Listed) << "every tick of a date axis is listed";
        EXPECT_EQ(m.Length, m.Labelled ? (s.Vertical ? 6 : 7) : 4);
        d.pattern += m.Labelled ? 'L' : 's';
        d.values.push_back(m.Value);
        if (m.Labelled) {
            d.labels.push_back(m.Label);
            // The date is pushed even when it is empty, so dates lines up index for index with
            // labels. An empty entry means that no date is added to that label.
            d.dates.push_back(m.DateLabel);
        } else {
            EXPECT_TRUE(m.Label.empty() && m.DateLabel.empty());
        }
    }
    return d;
}

// Concatenates n copies. For example, Repeat("Lsss", 3) + "L" is "LsssLsssLsssL", 13 ticks.
std::string Repeat(const std::string& unit, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// The level comes from the range per interval. At the same value a vertical axis reaches one level
// finer than a horizontal one: half a second gives Hundredths vertically but TooShort
// horizontally.
TEST(DtLevelTest, ThresholdsOnBothOrientations)
{
    struct Case
    {
        const char* name;
        double perTick; // days
        TDateTimeLevel vertical, horizontal;
    };
    using L = TDateTimeLevel;
    // A value equal to a threshold stays on the finer side. Exactly one day is still Hours while
    // 1.001 is Days; 30 days is Days and 31 is Months; 366 days is Months and 367 is Years.
    const Case cases[] = {
        {"a hundredth", 0.01 * Second, L::TooShort, L::TooShort},
        {"just over a hundredth", 0.0101 * Second, L::Hundredths, L::TooShort},
        {"half a second", 0.5 * Second, L::Hundredths, L::TooShort},
        // Horizontal thresholds are 1.1574e-5 and 6.9444e-4 days, a hair
        // under one second and one minute.
        {"a second", Second, L::Hundredths, L::Seconds},
        {"two seconds", 2 * Second, L::Seconds, L::Seconds},
        {"a minute", 60 * Second, L::Seconds, L::Minutes},
        {"an hour", Hour, L::Minutes, L::Minutes},
        {"two hours", 2 * Hour, L::Hours, L::Hours},
        {"a day", 1, L::Hours, L::Hours},
        {"a day and a bit", 1.001, L::Days, L::Days},
        {"30 days", 30, L::Days, L::Days},
        {"31 days", 31, L::Months, L::Months},
        {"366 days", 366, L::Months, L::Months},
        {"367 days", 367, L::Years, L::Years},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From 0 with one interval, so that the range is exactly the value
        // per tick; the thresholds are met exactly.
        EXPECT_EQ(ChooseDateTimeLevel(0, c.perTick, 1, true), c.vertical);
        // The same exact value on a horizontal axis. Its thresholds lie a hair under a second and
        // a minute, so exactly one second already reaches Seconds.
        EXPECT_EQ(ChooseDateTimeLevel(0, c.perTick, 1, false), c.horizontal);
        // The same spread over three intervals far from day 0.
        if (c.vertical == c.horizontal) {
            // The quarter day keeps the range off midnight. The factor 0.99999 keeps each of the
            // three intervals just under the per-tick value: for example, 31 days becomes about
            // 30.9997, still above 30 and so still Months. Only cases that agree on both
            // orientations run here, since just the horizontal choice is checked.
            const double low = Jan1st2000 + 0.25;
            EXPECT_EQ(ChooseDateTimeLevel(low, low + 3 * c.perTick * 0.99999, 3, false), c.vertical);
        }
    }
}

TEST(DtLevelTest, RangesOutsideTheCalendarAreInvalid)
{
    struct Case
    {
        double low, high;
        TDateTimeLevel level;
    };
    using L = TDateTimeLevel;
    // The first calendar day is -693593 and the one before it is refused. High ends up to
    // LastAcceptedDay are accepted even though that lies past year 9999. Equal ends are not
    // invalid but TooShort.
    const Case cases[] = {
        {FirstCalendarDay, FirstCalendarDay + 10, L::Days},        // 1 January of year 1
        {FirstCalendarDay - 1, FirstCalendarDay + 10, L::Invalid}, // the day before
        {LastAcceptedDay - 10, LastAcceptedDay, L::Days},          // past 9999, still accepted
        {LastAcceptedDay - 10, LastAcceptedDay + 0.5, L::Invalid},
        {Jan1st2000 + 1, Jan1st2000, L::Invalid}, // reversed
        {NAN, Jan1st2000, L::Invalid},
        {Jan1st2000, INFINITY, L::Invalid},
        {-INFINITY, Jan1st2000, L::Invalid},
        {-1e308, 1e308, L::Invalid},
        {Jan1st2000, Jan1st2000, L::TooShort}, // no range at all
    };
    // Validity does not depend on orientation, so every case expects the same level both ways.
    for (const Case& c : cases)
        for (bool vertical : {false, true})
            EXPECT_EQ(ChooseDateTimeLevel(c.low, c.high, 3, vertical), c.level)
                << c.low << " .. " << c.high << (vertical ? " vertical" : " horizontal");
}

// An invalid or too-short range yields a message and no ticks. A vertical axis splits the message
// over several lines, and a horizontal one keeps it on one line. -693594 is the day before the
// first calendar day. 0.02 seconds over 3 intervals is under a hundredth per tick, and 2 seconds
// over 3 intervals is under the one-second horizontal threshold.
TEST(DtLayoutTest, MessagesInsteadOfTicks)
{
    struct Case
    {
        TTickLayoutSettings axis;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {DateAxis(-693594, 0, 3, true), {"invalid", "DateTime", "scale"}},
        {DateAxis(-693594, 0, 3, false), {"invalid DateTime scale"}},
        {DateAxis(NAN, 0, 3, false), {"invalid DateTime scale"}},
        {DateAxis(10, 10 + 0.02 * Second, 3, true), {"DateTime", "range is", "below 1", "second"}},
        {DateAxis(10, 10 + 2 * Second, 3, false), {"DateTime range is below 1 second"}},
    };
    for (const Case& c : cases) {
        const TTickLayout layout = LayoutTicks(c.axis);
        EXPECT_EQ(layout.Message, c.lines);
        EXPECT_TRUE(layout.Marks.empty());
    }
    // Around the middle of the range, also where the sum of the ends overflows.
    EXPECT_DOUBLE_EQ(LayoutTicks(DateAxis(100, 10, 3, true)).MessageValue, 55);
    // The ends 1.5e308 and 1.7e308 sum past the largest double. The expected 1.6e308 shows that
    // the middle is found without forming that sum. The reversed 100..10 above gives 55, the same
    // middle as 10..100.
    EXPECT_DOUBLE_EQ(LayoutTicks(DateAxis(1.5e308, 1.7e308)).MessageValue, 1.6e308);
}

// One drawn axis of a level: its ticks in order ("L" labelled, "s" short),
// the labels, and the dates added to them (not checked when left out).
struct LevelCase
{
    const char* name;
    TTickLayoutSettings axis;
    TDateTimeLevel level;
    std::string pattern;
    std::vector<std::string> labels;
    // Left empty when a case does not check dates.
    std::vector<std::string> dates = {};
};

// Copies the axis with the given orientation, draws it and compares level, pattern and labels.
// Dates are compared only when the case lists them.
void Check(const LevelCase& c, bool vertical)
{
    SCOPED_TRACE(testing::Message() << c.name << (vertical ? ", vertical" : ", horizontal"));
    TTickLayoutSettings s = c.axis;
    s.Vertical = vertical;
    const Drawn d = Draw(s);
    EXPECT_EQ(d.level, c.level);
    EXPECT_EQ(d.pattern, c.pattern);
    EXPECT_EQ(d.labels, c.labels);
    if (!c.dates.empty()) {
        EXPECT_EQ(d.dates, c.dates);
    }
}

// Every case is drawn only on the orientation its axis names. Only the hundredths case is
// vertical, because a horizontal axis has no Hundredths level.
TEST(DtLayoutTest, ClockLevels)
{
    using L = TDateTimeLevel;
    const double noon = Jan1st2000 + 0.5;
    // Three days at the Hours level give 12-hour labels and 3-hour short ticks: 3 × 8 + 1 = 25
    // ticks. In the 8-hour case, labels are counted from midnight, not from RangeLow. From noon,
    // 2-hour short ticks fall at 12:00 and 14:00 before the 16:00 label, and the range ends at
    // noon two days later after 08:00 and two short ticks. The date goes on the first label and on
    // each midnight label.
    const LevelCase cases[] = {
        {"three days: 12-hour labels, 3-hour short ticks",
         DateAxis(Jan1st2000, Jan1st2000 + 3),
         L::Hours,
         Repeat("Lsss", 6) + "L",
         {"00:00", "12:00", "00:00", "12:00", "00:00", "12:00", "00:00"},
         {"01-Jan-2000", "", "02-Jan-2000", "", "03-Jan-2000", "", "04-Jan-2000"}},
        {"minutes: 20-minute labels, 5-minute short ticks",
         DateAxis(noon, noon + Hour),
         L::Minutes,
         Repeat("Lsss", 3) + "L",
         {"12:00", "12:20", "12:40", "13:00"},
         {"01-Jan-2000", "", "", ""}},
        {"seconds: 10-second labels, 2-second short ticks",
         DateAxis(noon, noon + 30 * Second),
         L::Seconds,
         Repeat("Lssss", 3) + "L",
         {"12:00:00", "12:00:10", "12:00:20", "12:00:30"},
         {"01-Jan-2000", "", "", ""}},
        {"hundredths, vertical only: a label every twentieth of a second",
         DateAxis(noon, noon + 0.15 * Second, 3, true),
         L::Hundredths,
         Repeat("Lssss", 3) + "L",
         {"12:00:00.00", "12:00:00.05", "12:00:00.10", "12:00:00.15"},
         {"01-Jan-2000", "", "", ""}},
        {"the first tick is the first one at or after RangeLow",
         DateAxis(noon + 7.5 * Minute, noon + 67.5 * Minute),
         L::Minutes,
         "ssLsssLsssLs",
         {"12:20", "12:40", "13:00"},
         {"01-Jan-2000", "", ""}},
        {"no short ticks: majors only",
         With(DateAxis(noon + 7.5 * Minute, noon + 67.5 * Minute), [](auto& s) { s.ShortTicks = false; }),
         L::Minutes,
         "LLL",
         {"12:20", "12:40", "13:00"},
         {"01-Jan-2000", "", ""}},
        {"before day 0: the time of day counts forward from midnight",
         DateAxis(-1.25, -1),
         L::Hours,
         "LsLsLsL",
         {"18:00", "20:00", "22:00", "00:00"},
         {"28-Dec-1899", "", "", "29-Dec-1899"}},
        {"8-hour labels counted from midnight, across two midnights",
         DateAxis(Jan1st2000 + 0.5, Jan1st2000 + 2.5, 5),
         L::Hours,
         "ssL" + Repeat("sssL", 5) + "ss",
         {"16:00", "00:00", "08:00", "16:00", "00:00", "08:00"},
         {"01-Jan-2000", "02-Jan-2000", "", "", "03-Jan-2000", ""}},
    };
    // Each case uses the orientation set in its own axis.
    for (const LevelCase& c : cases)
        Check(c, c.axis.Vertical);
}

// Two days with at least 7 ticks give 6-hour labels, 9 of them. From 02:24 (0.1 day) the labels
// are 06, 12, 18, 00, 06, 12, 18 and 00, so one date per day falls on indexes 0, 3 and 7.
TEST(DtLayoutTest, DateForTimeModes)
{
    // Two days at 6-hour labels: 00, 06, 12, 18, 00, 06, 12, 18, 00.
    struct Case
    {
        TDateForTime mode;
        double low;
        std::vector<int> dated; // indexes of labelled ticks with a date
    };
    const Case cases[] = {
        {dtNone, Jan1st2000, {}},
        {dtOnePerChart, Jan1st2000, {0}},
        {dtOnePerDay, Jan1st2000, {0, 4, 8}},
        {dtAllTicks, Jan1st2000, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // Starting at 02:24: the first labelled tick of the first day is 06:00.
        {dtOnePerDay, Jan1st2000 + 0.1, {0, 3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TTickLayoutSettings s = DateAxis(c.low, Jan1st2000 + 2, 7);
        s.DateFormat.DateForTime = c.mode;
        const Drawn d = Draw(s);
        ASSERT_EQ(d.level, TDateTimeLevel::Hours);
        std::vector<int> dated;
        for (std::size_t i = 0; i < d.dates.size(); ++i)
            if (!d.dates[i].empty()) dated.push_back(static_cast<int>(i));
        EXPECT_EQ(dated, c.dated);
    }
}

// Every case is drawn on both orientations, because these levels do not depend on it. The 30-day
// case ticks each day and labels every seventh: 31 ticks.
TEST(DtLayoutTest, CalendarLevels)
{
    using L = TDateTimeLevel;
    const double jan11Noon = Jan1st2000 + 10.5;
    const double nov1st2000 = DayNumberOf(2000, 11, 1);
    // From noon on 11 January the first tick is 12 January, and labels stay on the weeks counted
    // from 1 January (15, 22, 29 January). 2000 is a leap year, so 365 days from 1 January ends on
    // 31 December and gives no Jan-2001 tick. 1 November 2000 plus 120 days is exactly 1 March
    // 2001, so the last tick falls on RangeHigh. Over the whole calendar, year 1 is not a multiple
    // of 1000, so ticks run from 1000 to 9000, with labels on the even thousands.
    const LevelCase cases[] = {
        {"days: weekly labels counted from 1 January",
         DateAxis(Jan1st2000, Jan1st2000 + 30),
         L::Days,
         Repeat("Lssssss", 4) + "Lss",
         {"01-Jan-2000", "08-Jan-2000", "15-Jan-2000", "22-Jan-2000", "29-Jan-2000"}},
        {"days from mid-January keep the weeks of the year",
         DateAxis(jan11Noon, jan11Noon + 30),
         L::Days,
         "sssLssssssLssssssLssssssLsssss",
         {"15-Jan-2000", "22-Jan-2000", "29-Jan-2000", "05-Feb-2000"}},
        {"days, 28-day labels with weekly short ticks",
         DateAxis(Jan1st2000, Jan1st2000 + 90),
         L::Days,
         Repeat("Lsss", 3) + "L",
         {"01-Jan-2000", "29-Jan-2000", "26-Feb-2000", "25-Mar-2000"}},
        {"days without short ticks",
         With(DateAxis(jan11Noon, jan11Noon + 30), [](auto& s) { s.ShortTicks = false; }),
         L::Days,
         "LLLL",
         {"15-Jan-2000", "22-Jan-2000", "29-Jan-2000", "05-Feb-2000"}},
        {"months: quarterly labels, monthly short ticks",
         DateAxis(Jan1st2000, Jan1st2000 + 365),
         L::Months,
         "LssLssLssLss",
         {"Jan-2000", "Apr-2000", "Jul-2000", "Oct-2000"}},
        // A range that starts on the first of a labelled month keeps its
        // first tick also without short ticks.
        {"months without short ticks keep a tick at RangeLow",
         With(DateAxis(Jan1st2000, Jan1st2000 + 365), [](auto& s) { s.ShortTicks = false; }),
         L::Months,
         "LLLL",
         {"Jan-2000", "Apr-2000", "Jul-2000", "Oct-2000"}},
        {"months without short ticks from mid-January",
         With(DateAxis(Jan1st2000 + 14, Jan1st2000 + 379), [](auto& s) { s.ShortTicks = false; }),
         L::Months,
         "LLLL",
         {"Apr-2000", "Jul-2000", "Oct-2000", "Jan-2001"}},
        {"monthly labels across the new year, end tick on RangeHigh",
         DateAxis(nov1st2000, nov1st2000 + 120),
         L::Months,
         "LLLLL",
         {"Nov-2000", "Dec-2000", "Jan-2001", "Feb-2001", "Mar-2001"}},
        {"years: 2-year labels, yearly short ticks",
         DateAxis(Jan1st2000, DayNumberOf(2010, 1, 1)),
         L::Years,
         "LsLsLsLsLsL",
         {"2000", "2002", "2004", "2006", "2008", "2010"}},
        {"years from mid-2000 start at 2001",
         DateAxis(DayNumberOf(2000, 6, 1), DayNumberOf(2010, 6, 1)),
         L::Years,
         "sLsLsLsLsL",
         {"2002", "2004", "2006", "2008", "2010"}},
        {"the whole calendar: 2000-year labels, 1000-year short ticks",
         DateAxis(FirstCalendarDay, LastFourDigitYearDay, 2),
         L::Years,
         "sLsLsLsLs",
         {"2000", "4000", "6000", "8000"}},
        {"two-digit years",
         With(DateAxis(Jan1st2000, DayNumberOf(2010, 1, 1)), [](auto& s) { s.DateFormat.YearLength = ylYY; }),
         L::Years,
         "LsLsLsLsLsL",
         {"00", "02", "04", "06", "08", "10"}},
    };
    for (const LevelCase& c : cases)
        for (bool vertical : {false, true})
            Check(c, vertical);
}

// Each tick generator returns no ticks for a range with a NaN or infinite end, ends in reversed
// order, or a start before FirstCalendarDay.
TEST(DtLayoutTest, GeneratorsRefuseRangesTheAxisRefuses)
{
    const TCalendarRange refused[] = {
        {NAN, 1, 3, true}, {0, INFINITY, 3, true}, {10, 5, 3, true}, {FirstCalendarDay - 1, 0, 3, true}};
    for (const TCalendarRange& r : refused) {
        EXPECT_TRUE(ClockTicks(TClockUnit::Hours, r).empty());
        EXPECT_TRUE(DayTicks(r).empty());
        EXPECT_TRUE(MonthTicks(r).empty());
        EXPECT_TRUE(YearTicks(r).empty());
    }
}

// For each range, the layout must give no message and between 1 and 500 ticks. The ticks must
// ascend strictly and stay within the ends up to 1e-8 day, about 0.86 milliseconds.
TEST(DtLayoutTest, EveryTickLiesInTheRangeAndEveryWalkEnds)
{
    struct Case
    {
        const char* name;
        double low, high;
        int minTicks;
        bool verticalOnly;
    };
    // The hundredths case runs only vertically, because a horizontal axis has no Hundredths level.
    const Case cases[] = {
        {"up to the last accepted day: no year past 9999", 2900000, LastAcceptedDay, 2, false},
        {"past year 9999 on the days level", LastAcceptedDay - 60, LastAcceptedDay, 3, false},
        {"from the first day, one minimum tick", FirstCalendarDay, FirstCalendarDay + 9000 * 365.25, 1,
         false},
        {"hundredths far from day 0", 2958465.5, 2958465.5 + 2.7 * Second, 3, true},
        {"hours before day 0", -100000.3, -99999.1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool vertical : {false, true}) {
            if (c.verticalOnly && !vertical) continue;
            const TTickLayout layout = LayoutTicks(DateAxis(c.low, c.high, c.minTicks, vertical));
            EXPECT_TRUE(layout.Message.empty());
            EXPECT_FALSE(layout.Marks.empty());
            EXPECT_LE(layout.Marks.size(), 500u);
            // Negative infinity lets the first tick pass the ascending check whatever its value.
            double previous = -INFINITY;
            for (const TTickMark& m : layout.Marks) {
                EXPECT_GE(m.Value, c.low - 1e-8);
                EXPECT_LE(m.Value, c.high + 1e-8);
                EXPECT_GT(m.Value, previous) << "ascending, no tick twice";
                previous = m.Value;
            }
        }
    }
    // Takes the last tick, labelled or short, of a range that ends at LastAcceptedDay, past year
    // 9999.
    const std::vector<double> years = Draw(DateAxis(2900000, LastAcceptedDay, 2)).values;
    ASSERT_FALSE(years.empty());
    EXPECT_EQ(DecodeDayValue(years.back()).Date.Year, 9950) << "50-year steps end before 10000";
}

} // namespace
} // namespace zyntra
