#pragma once
// Calendar tick generators of date/time axes: which level suits a range, and
// where that level puts its ticks. The texts come from dt_labels.
#include "scale/dt_labels.h"

#include <vector>

namespace zyntra {

enum class TDateTimeLevel
{
    Invalid,  // range outside the calendar, reversed or not finite
    TooShort, // under a hundredth (vertical) or a second (horizontal) per tick
    Hundredths,
    Seconds,
    Minutes,
    Hours,
    Days,
    Months,
    Years
};

// The level for a range of days with minTicks intervals. Vertical axes have
// room for hundredths of a second, horizontal ones stop at seconds.
TDateTimeLevel ChooseDateTimeLevel(double rangeLow, double rangeHigh, int minTicks, bool vertical);

struct TCalendarTick
{
    double Value = 0.0; // day value
    bool Labelled = false;
};

struct TCalendarRange
{
    double Low = 0.0;
    double High = 1.0;
    int MinTicks = 3;
    bool ShortTicks = true;
};

// One generator per level. Each returns, in ascending order, the ticks from
// RangeLow to RangeHigh (both within a thousandth of a step, at most 1e-8 day), every one of them to be drawn
// and listed; a tick that is not labelled is a short one. Ranges a date axis
// refuses (reversed, not finite, outside the calendar) get none.
std::vector<TCalendarTick> ClockTicks(TClockUnit unit, const TCalendarRange& r);
std::vector<TCalendarTick> DayTicks(const TCalendarRange& r);
std::vector<TCalendarTick> MonthTicks(const TCalendarRange& r);
// Stops after year 9999, the last four-digit year.
std::vector<TCalendarTick> YearTicks(const TCalendarRange& r);

// The major step of the years level for a range (1, 2, 5, 10, 20, ...).
int YearStep(const TCalendarRange& r);

} // namespace zyntra
