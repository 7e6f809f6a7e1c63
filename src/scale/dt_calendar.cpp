#include "scale/dt_calendar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zyntra {

namespace {

using namespace std::chrono;

// Day 0, 30 December 1899, counted from the standard library's epoch.
constexpr std::int64_t DayZeroFromEpoch = -25569;

// Well inside the years the standard library's calendar can hold (±32767).
constexpr double MaxDecodedDays = 1e7;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

TCivilDate CivilFromDayNumber(std::int64_t dayNumber)
{
    const year_month_day ymd{sys_days{days{dayNumber + DayZeroFromEpoch}}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

std::int64_t DayNumberOf(int y, int m, int d)
{
    // Months past December (or before January) carry into the year, so that
    // callers can step by months without their own carry rule.
    const int m0 = m - 1;
    const int carry = static_cast<int>(FloorDiv(m0, 12));
    const year_month ym = year{y + carry} / month{static_cast<unsigned>(m0 - carry * 12 + 1)};
    const sys_days first{ym / day{1}};
    return first.time_since_epoch().count() - DayZeroFromEpoch + (d - 1);
}

TCivilDateTime DecodeDayValue(double value)
{
    if (!std::isfinite(value)) value = 0.0;
    value = std::clamp(value, -MaxDecodedDays, MaxDecodedDays);
    // Rounding the whole value once, then splitting it with a floored
    // division, keeps the time of day positive before day 0 and never yields
    // 24:00.
    const std::int64_t total = std::llround(value * static_cast<double>(HundredthsPerDay));
    TCivilDateTime out;
    out.DayNumber = FloorDiv(total, HundredthsPerDay);
    std::int64_t inDay = total - out.DayNumber * HundredthsPerDay;
    out.Date = CivilFromDayNumber(out.DayNumber);
    out.Hundredths = static_cast<int>(inDay % 100);
    inDay /= 100;
    out.Second = static_cast<int>(inDay % 60);
    inDay /= 60;
    out.Minute = static_cast<int>(inDay % 60);
    out.Hour = static_cast<int>(inDay / 60);
    return out;
}

} // namespace zyntra
