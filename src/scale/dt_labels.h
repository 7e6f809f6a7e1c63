#pragma once
// Label texts of date/time axes: clock times, dates, months and years, in
// the patterns the axis's TDTLabel settings choose.
#include "base/dt_label.h"
#include "scale/dt_calendar.h"

#include <array>
#include <string>

namespace zyntra {

using TMonthNames = std::array<std::string, 12>;

// "Jan" .. "Dec".
const TMonthNames& EnglishMonthNames();
// Abbreviated month names of the named locale ("" = the environment's);
// English for every month the locale gives no name for, or when the locale
// cannot be loaded.
TMonthNames LocaleMonthNames(const char* localeName);
// The environment's names, read once: the locale does not change while the
// program runs.
const TMonthNames& ProgramMonthNames();

// The clock levels of a date/time axis, finest first.
enum class TClockUnit
{
    Hundredths,
    Seconds,
    Minutes,
    Hours
};

// The time of day in the pattern of the level and TimeFormat: "09:05:30.25",
// "9h05:30.25", "9:05.30.25pm" for hundredths, down to "09:00", "9h", "9am"
// for hours.
std::string FormatClockLabel(const TCivilDateTime& t, TClockUnit unit, const TDTLabelSettings& s);
// The date added to clock labels: day, month and year in DateOrder; without
// the year (and its separator) under ylNone.
std::string FormatDateLabel(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names);
// Labels of the days and months levels: under ylNone the year is empty but
// its separator stays, so every label of the axis has the same shape.
std::string FormatDayLabel(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names);
std::string FormatMonthLabel(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names);
// Labels of the years level: "2002", "02" or empty; no leading zeros in the
// four-digit form ("800", not "0800").
std::string FormatYearLabel(int year, TYearLength length);

} // namespace zyntra
