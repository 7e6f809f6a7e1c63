// Label patterns of date/time axes for every TimeFormat, DateOrder,
// YearLength, MonthName and separator, and the locale's month names.
#include "scale/dt_labels.h"

#include <gtest/gtest.h>

#include <functional>

namespace zyntra {
namespace {

// Builds a time on 5 March 2000 with the given clock fields. Only the clock parts vary between
// cases.
TCivilDateTime At(int hour, int minute, int second, int hundredths)
{
    TCivilDateTime t;
    t.Date = {2000, 3, 5};
    t.Hour = hour;
    t.Minute = minute;
    t.Second = second;
    t.Hundredths = hundredths;
    return t;
}

// Starts from default settings and applies one change, so a case states only what it alters.
TDTLabelSettings With(std::function<void(TDTLabelSettings&)> change)
{
    TDTLabelSettings s;
    change(s);
    return s;
}

// The unit sets how many fields a label shows: Hours stops at minutes or at the hour, Minutes adds
// minutes, Seconds adds seconds, and Hundredths adds two digits after a dot. tfHHMMSS pads the
// hour to two digits. tfHHhMM writes the hour unpadded with an 'h'. tfAMPM shows 0 and 12 as 12,
// adds am or pm, and puts seconds after a dot.
TEST(DtLabelsTest, ClockPatternsByLevelAndTimeFormat)
{
    struct Case
    {
        TTimeFormat format;
        TClockUnit unit;
        TCivilDateTime time;
        const char* text;
    };
    // 09:05:30.25 has a distinct non-zero value in every field, so each unit shows exactly which
    // fields it keeps.
    const TCivilDateTime morning = At(9, 5, 30, 25);
    // Under tfHHMMSS the Hours level still shows ":00" for the minutes ("09:00"), while tfHHhMM
    // shows the hour alone ("9h") and tfAMPM shows "9am".
    const Case cases[] = {
        {tfHHMMSS, TClockUnit::Hours, At(9, 0, 0, 0), "09:00"},
        {tfHHMMSS, TClockUnit::Minutes, morning, "09:05"},
        {tfHHMMSS, TClockUnit::Seconds, morning, "09:05:30"},
        {tfHHMMSS, TClockUnit::Hundredths, morning, "09:05:30.25"},
        // Two digits of hundredths: a twentieth of a second is not half a one.
        {tfHHMMSS, TClockUnit::Hundredths, At(12, 0, 0, 5), "12:00:00.05"},
        {tfHHMMSS, TClockUnit::Hundredths, At(12, 0, 0, 50), "12:00:00.50"},
        {tfHHMMSS, TClockUnit::Hours, At(23, 0, 0, 0), "23:00"},
        {tfHHhMM, TClockUnit::Hours, At(9, 0, 0, 0), "9h"},
        {tfHHhMM, TClockUnit::Minutes, morning, "9h05"},
        {tfHHhMM, TClockUnit::Seconds, morning, "9h05:30"},
        {tfHHhMM, TClockUnit::Hundredths, morning, "9h05:30.25"},
        {tfHHhMM, TClockUnit::Hours, At(0, 0, 0, 0), "0h"},
        {tfHHhMM, TClockUnit::Hours, At(21, 0, 0, 0), "21h"},
        {tfAMPM, TClockUnit::Hours, At(9, 0, 0, 0), "9am"},
        {tfAMPM, TClockUnit::Minutes, morning, "9:05am"},
        {tfAMPM, TClockUnit::Seconds, morning, "9:05.30am"},
        {tfAMPM, TClockUnit::Hundredths, morning, "9:05.30.25am"},
        {tfAMPM, TClockUnit::Hours, At(0, 0, 0, 0), "12am"},
        {tfAMPM, TClockUnit::Hours, At(12, 0, 0, 0), "12pm"},
        {tfAMPM, TClockUnit::Minutes, At(23, 45, 0, 0), "11:45pm"},
    };
    // Only TimeFormat changes per case. The expected texts show that the default time separator is
    // ':'.
    for (const Case& c : cases) {
        TDTLabelSettings s;
        s.TimeFormat = c.format;
        EXPECT_EQ(FormatClockLabel(c.time, c.unit, s), c.text)
            << "format " << int(c.format) << " unit " << int(c.unit);
    }
    // The separator replaces ':' between hour, minute and second. The dot before hundredths stays
    // a dot, so every field ends up separated by '.'.
    const TDTLabelSettings dots = With([](auto& s) { s.TimeSeparator = '.'; });
    EXPECT_EQ(FormatClockLabel(morning, TClockUnit::Hundredths, dots), "09.05.30.25");
    // With tfHHhMM the 'h' after the hour stays, and only the separator before the seconds
    // changes: "9h05.30".
    const TDTLabelSettings dotsH = With([](auto& s) {
        s.TimeSeparator = '.';
        s.TimeFormat = tfHHhMM;
    });
    EXPECT_EQ(FormatClockLabel(morning, TClockUnit::Seconds, dotsH), "9h05.30");
}

// Three texts per date: the date added beside clock labels, the label of the days level, and the
// label of the months level.
TEST(DtLabelsTest, DatePatternsByOrderYearAndMonth)
{
    struct Case
    {
        TDateOrder order;
        TYearLength year;
        bool monthName;
        char sep;
        const char* date;  // added to clock labels
        const char* day;   // days level
        const char* month; // months level
    };
    // MonthName chooses between the three-letter name and the two-digit month number. ylYY keeps
    // the last two digits of the year.
    const Case cases[] = {
        {doDDMMYY, ylYYYY, true, '-', "05-Mar-2000", "05-Mar-2000", "Mar-2000"},
        {doMMDDYY, ylYYYY, true, '-', "Mar-05-2000", "Mar-05-2000", "Mar-2000"},
        {doYYMMDD, ylYYYY, true, '-', "2000-Mar-05", "2000-Mar-05", "2000-Mar"},
        {doDDMMYY, ylYY, true, '-', "05-Mar-00", "05-Mar-00", "Mar-00"},
        {doDDMMYY, ylYYYY, false, '/', "05/03/2000", "05/03/2000", "03/2000"},
        {doYYMMDD, ylYY, false, '.', "00.03.05", "00.03.05", "00.03"},
        // Without the year: dates drop it with its separator; day and month
        // labels keep the separator so that all labels have one shape.
        {doDDMMYY, ylNone, true, '-', "05-Mar", "05-Mar-", "Mar-"},
        {doMMDDYY, ylNone, true, '-', "Mar-05", "Mar-05-", "Mar-"},
        {doYYMMDD, ylNone, true, '-', "Mar-05", "-Mar-05", "-Mar"},
        {doMMDDYY, ylNone, false, '/', "03/05", "03/05/", "03/"},
    };
    // Day 5 and month 3 differ, so each DateOrder shows where day and month go.
    const TCivilDate d{2000, 3, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        TDTLabelSettings s;
        s.DateOrder = c.order;
        s.YearLength = c.year;
        s.MonthName = c.monthName;
        s.DateSeparator = c.sep;
        EXPECT_EQ(FormatDateLabel(d, s, EnglishMonthNames()), c.date);
        EXPECT_EQ(FormatDayLabel(d, s, EnglishMonthNames()), c.day);
        EXPECT_EQ(FormatMonthLabel(d, s, EnglishMonthNames()), c.month);
    }
    // Years below 1000 keep four digits in dates.
    EXPECT_EQ(FormatDateLabel({800, 12, 1}, TDTLabelSettings{}, EnglishMonthNames()), "01-Dec-0800");
}

// A year label is not padded, so year 800 shows as "800", unlike the "0800" in date labels. ylYY
// keeps the year modulo 100, so 800 shows as "00". ylNone gives an empty text.
TEST(DtLabelsTest, YearLabels)
{
    EXPECT_EQ(FormatYearLabel(2002, ylYYYY), "2002");
    EXPECT_EQ(FormatYearLabel(800, ylYYYY), "800");
    EXPECT_EQ(FormatYearLabel(2002, ylYY), "02");
    EXPECT_EQ(FormatYearLabel(800, ylYY), "00");
    EXPECT_EQ(FormatYearLabel(2002, ylNone), "");
}

// English names are the fallback for the "C" locale and for a locale name that cannot be loaded.
TEST(DtLabelsTest, MonthNamesFromTheLocaleElseEnglish)
{
    // Index 0 is January and index 11 is December.
    const TMonthNames english = EnglishMonthNames();
    EXPECT_EQ(english[0], "Jan");
    EXPECT_EQ(english[11], "Dec");
    EXPECT_EQ(LocaleMonthNames("C"), english);
    EXPECT_EQ(LocaleMonthNames("no_SUCH.locale"), english) << "a locale that cannot be loaded";
    // The names for the program's current locale depend on where the test runs, so only their
    // presence is checked.
    const TMonthNames program = ProgramMonthNames();
    for (const std::string& name : program)
        EXPECT_FALSE(name.empty());
    // A month name from another locale goes where "Mar" would.
    TMonthNames other = english;
    // Index 2 is March. The label takes its month text from the list it is given, not from the
    // locale.
    other[2] = "mrt";
    EXPECT_EQ(FormatDateLabel({2000, 3, 5}, TDTLabelSettings{}, other), "05-mrt-2000");
}

} // namespace
} // namespace zyntra
