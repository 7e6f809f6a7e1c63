// The axes' calendar against Qt's, an implementation of its own: every
// 97th day from 1 January of year 1 to 31 December 9999, and the first and
// last day of every month of a few centuries around day 0.
#include "scale/dt_calendar.h"

#include <QDate>
#include <gtest/gtest.h>

namespace zyntra {
namespace {

const QDate DayZero(1899, 12, 30);

void ExpectSameDay(std::int64_t day)
{
    const QDate q = DayZero.addDays(day);
    const TCivilDate d = CivilFromDayNumber(day);
    ASSERT_EQ(d.Year, q.year()) << "day " << day;
    ASSERT_EQ(d.Month, q.month()) << "day " << day;
    ASSERT_EQ(d.Day, q.day()) << "day " << day;
    ASSERT_EQ(DayNumberOf(q.year(), q.month(), q.day()), day);
}

TEST(DtCalendarCrossCheck, AgreesWithQtOverTheWholeCalendar)
{
    for (std::int64_t day = static_cast<std::int64_t>(FirstCalendarDay);
         day <= static_cast<std::int64_t>(LastFourDigitYearDay); day += 97)
        ExpectSameDay(day);
    for (int year = 1700; year <= 2400; ++year)
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            ExpectSameDay(DayZero.daysTo(first));
            ExpectSameDay(DayZero.daysTo(first.addDays(first.daysInMonth() - 1)));
        }
}

} // namespace
} // namespace zyntra
