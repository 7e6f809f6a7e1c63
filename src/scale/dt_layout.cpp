#include "scale/dt_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zyntra {

namespace {

// Ticks this close (in days, about a millisecond) to either range end still
// count as inside, so that an end tick is not lost to rounding.
constexpr double EndTolerance = 1e-8;

// No level comes near this many ticks; it only guarantees that every walk
// ends whatever the numbers.
constexpr int MaxWalk = 10000;

constexpr double Second = 1.0 / 86400.0;

struct ClockTable
{
    std::int64_t unitsPerDay;
    std::array<int, 6> major;
    std::array<int, 6> minor;
};

const ClockTable& TableOf(TClockUnit unit)
{
    static const ClockTable hundredths{HundredthsPerDay, {1, 2, 5, 10, 20, 50}, {1, 1, 1, 5, 10, 10}};
    static const ClockTable seconds{86400, {1, 2, 5, 10, 20, 30}, {1, 1, 1, 2, 5, 10}};
    static const ClockTable minutes{1440, {1, 2, 5, 10, 20, 30}, {1, 1, 1, 2, 5, 10}};
    static const ClockTable hours{24, {1, 2, 3, 6, 8, 12}, {1, 1, 1, 2, 2, 3}};
    switch (unit) {
    case TClockUnit::Hundredths:
        return hundredths;
    case TClockUnit::Seconds:
        return seconds;
    case TClockUnit::Minutes:
        return minutes;
    case TClockUnit::Hours:
        break;
    }
    return hours;
}

// A step that fits the range but for rounding still fits: an hour's range
// with MinTicks 3 is 19.999999999 minutes per tick in binary arithmetic and
// should get 20-minute labels, not 10-minute ones. Day values near the
// present resolve about a microsecond, so a range of hundredths is known to
// about 1e-4 of a unit: a thousandth of the level's unit covers that.
constexpr double FitSlack = 1e-3;

// Index (0-based) of the largest step not above perTick; the first when none is.
template <std::size_t N> std::size_t StepIndex(const std::array<int, N>& steps, double perTick)
{
    for (std::size_t i = N; i-- > 0;)
        if (steps[i] <= perTick + FitSlack) return i;
    return 0;
}

double PerTick(const TCalendarRange& r)
{
    return (r.High - r.Low) / std::max(1, r.MinTicks);
}

bool AtOrAfterLow(double v, const TCalendarRange& r)
{
    return v >= r.Low - EndTolerance;
}

bool NotPastHigh(double v, const TCalendarRange& r)
{
    return v - r.High < EndTolerance;
}

// The generators walk only ranges a date axis accepts, so every day number
// they touch fits the calendar and the 64-bit counts.
bool Walkable(const TCalendarRange& r)
{
    return std::isfinite(r.Low) && std::isfinite(r.High) && r.Low <= r.High && r.Low >= FirstCalendarDay &&
           r.High <= LastAcceptedDay;
}

std::int64_t FloorDay(double v)
{
    return static_cast<std::int64_t>(std::floor(v));
}

} // namespace

TDateTimeLevel ChooseDateTimeLevel(double rangeLow, double rangeHigh, int minTicks, bool vertical)
{
    if (!std::isfinite(rangeLow) || !std::isfinite(rangeHigh) || rangeHigh < rangeLow ||
        rangeLow < FirstCalendarDay || rangeHigh > LastAcceptedDay)
        return TDateTimeLevel::Invalid;
    const double p = (rangeHigh - rangeLow) / std::max(1, minTicks);
    if (vertical) {
        if (p <= 0.01 * Second) return TDateTimeLevel::TooShort;
        if (p <= Second) return TDateTimeLevel::Hundredths;
        if (p <= 60 * Second) return TDateTimeLevel::Seconds;
    } else {
        if (p <= 1.1574e-5) return TDateTimeLevel::TooShort;
        if (p <= 6.9444e-4) return TDateTimeLevel::Seconds;
    }
    if (p <= 0.041667) return TDateTimeLevel::Minutes;
    if (p <= 1) return TDateTimeLevel::Hours;
    if (p <= 30) return TDateTimeLevel::Days;
    if (p > 366) return TDateTimeLevel::Years;
    return TDateTimeLevel::Months;
}

std::vector<TCalendarTick> ClockTicks(TClockUnit unit, const TCalendarRange& r)
{
    if (!Walkable(r)) return {};
    const ClockTable& table = TableOf(unit);
    const double upd = static_cast<double>(table.unitsPerDay);
    const std::size_t i = StepIndex(table.major, PerTick(r) * upd);
    const std::int64_t major = table.major[i];
    const std::int64_t step = r.ShortTicks ? table.minor[i] : major;

    // Ticks are counted in whole units from midnight of RangeLow's day; every
    // major step divides a day, so the count never needs to restart.
    // The ends take in a tick a thousandth of a step outside them, as the
    // time-of-day axes do: a fixed slack in days is most of a hundredth of a
    // second and puts ticks well off a long axis.
    const double slack = std::min(EndTolerance, 1e-3 * static_cast<double>(step) / upd);
    const TCalendarRange ends{r.Low - slack, r.High + slack, r.MinTicks, r.ShortTicks};
    const std::int64_t day0 = FloorDay(r.Low);
    const double fromMidnight = (ends.Low - static_cast<double>(day0)) * upd;
    // The first major tick at or after RangeLow, moved back by short steps
    // as far as they still lie in the range: the first multiple of the walk's
    // step there, since every major step is a multiple of its short step.
    std::int64_t j = static_cast<std::int64_t>(std::ceil(fromMidnight / static_cast<double>(step))) * step;

    std::vector<TCalendarTick> ticks;
    for (int n = 0; n < MaxWalk; ++n, j += step) {
        const double v = static_cast<double>(day0) + static_cast<double>(j) / upd;
        if (!(v <= ends.High)) break;
        if (v >= ends.Low) ticks.push_back({v, j % major == 0});
    }
    return ticks;
}

std::vector<TCalendarTick> DayTicks(const TCalendarRange& r)
{
    if (!Walkable(r)) return {};
    static constexpr std::array<int, 6> majors = {1, 2, 3, 7, 14, 28};
    const std::size_t i = StepIndex(majors, PerTick(r));
    const std::int64_t major = majors[i];
    const std::int64_t minor = i < 4 ? 1 : 7;
    const std::int64_t step = r.ShortTicks ? minor : major;

    // Counted from 1 January of RangeLow's year, so a two-week axis shows the
    // same days whatever part of the year it starts in.
    const std::int64_t lowDay = FloorDay(r.Low);
    const std::int64_t jan1 = DayNumberOf(CivilFromDayNumber(lowDay).Year, 1, 1);
    const std::int64_t first = jan1 + (lowDay - jan1) / major * major;

    std::vector<TCalendarTick> ticks;
    std::int64_t day = first;
    for (int n = 0; n < MaxWalk; ++n, day += step) {
        const double v = static_cast<double>(day);
        if (!NotPastHigh(v, r)) break;
        if (AtOrAfterLow(v, r)) ticks.push_back({v, (day - first) % major == 0});
    }
    return ticks;
}

std::vector<TCalendarTick> MonthTicks(const TCalendarRange& r)
{
    if (!Walkable(r)) return {};
    static constexpr std::array<int, 5> steps = {1, 2, 3, 4, 6};
    const double q = (r.High - r.Low) / 30.4375 / std::max(1, r.MinTicks);
    const int major = steps[StepIndex(steps, q)];
    const int step = r.ShortTicks ? 1 : major;

    const TCivilDate low = CivilFromDayNumber(FloorDay(r.Low));
    // Months counted from January of year 0, so that stepping needs no carry.
    std::int64_t month = static_cast<std::int64_t>(low.Year) * 12 + (low.Month - 1);
    auto monthNumber = [](std::int64_t m) { return static_cast<int>(m % 12) + 1; };
    // Without short ticks the walk keeps to the labelled months (1, 1 + step,
    // ...). The first of RangeLow's own month stays when it is one of them:
    // it may be RangeLow itself.
    if (major > 1 && !r.ShortTicks)
        while (monthNumber(month) % major != 1)
            ++month;

    std::vector<TCalendarTick> ticks;
    for (int n = 0; n < MaxWalk; ++n, month += step) {
        const int year = static_cast<int>(month / 12);
        const double v = static_cast<double>(DayNumberOf(year, monthNumber(month), 1));
        if (!NotPastHigh(v, r)) break;
        if (AtOrAfterLow(v, r)) ticks.push_back({v, major == 1 || monthNumber(month) % major == 1});
    }
    return ticks;
}

int YearStep(const TCalendarRange& r)
{
    const double q = std::max(1.0, (r.High - r.Low) / 365.25 / std::max(1, r.MinTicks) + FitSlack);
    const double lg = std::log10(q);
    const double k = std::floor(lg);
    const double mantissa = std::pow(10.0, lg - k);
    const int f = mantissa < 2 ? 1 : mantissa < 5 ? 2 : 5;
    return static_cast<int>(std::lround(f * std::pow(10.0, k)));
}

std::vector<TCalendarTick> YearTicks(const TCalendarRange& r)
{
    if (!Walkable(r)) return {};
    const int h = YearStep(r);
    // The mantissa of h: 1, 2 or 5 times a power of ten.
    int f = h;
    while (f >= 10)
        f /= 10;
    const int s = (!r.ShortTicks || h <= 1) ? h : static_cast<int>(std::lround(f == 5 ? h / 5.0 : h / 2.0));

    const int lowYear = CivilFromDayNumber(FloorDay(r.Low)).Year;
    int year = ((lowYear - 1) / s + 1) * s;
    if (year == lowYear && r.Low - static_cast<double>(DayNumberOf(year, 1, 1)) > EndTolerance) year += s;

    std::vector<TCalendarTick> ticks;
    for (int n = 0; n < MaxWalk && year <= 9999; ++n, year += s) {
        const double v = static_cast<double>(DayNumberOf(year, 1, 1));
        if (!NotPastHigh(v, r)) break;
        ticks.push_back({v, year % h == 0});
    }
    return ticks;
}

} // namespace zyntra
