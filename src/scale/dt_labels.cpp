/*
 * Turns decoded dates and times into the label texts of date/time axes, following a
 * TDTLabelSettings. Small helpers make the parts: two-digit numbers, the year in its chosen
 * length, and the month as a name or a number. FullDate and Join put those parts in DateOrder,
 * separated by the setting's character. Month names start as English and are overwritten by the
 * locale's abbreviated names. ProgramMonthNames reads the environment's names once and keeps them
 * for later calls.
 */
#include "scale/dt_labels.h"

#include <cstdio>
#include <langinfo.h>
#include <locale.h>

namespace zyntra {

namespace {

std::string TwoDigits(int v)
{
    char buf[16];
    // "%02d" pads only to two digits, so larger values print in full; 16 bytes hold any int.
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string YearText(int year, TYearLength length)
{
    char buf[16];
    switch (length) {
    case ylNone:
        return {};
    case ylYY:
        // Adding 100 before the second modulo keeps years before 0 non-negative: year -5 gives -5
        // % 100 = -5, then 95 % 100 = 95, so the text is "95".
        return TwoDigits(((year % 100) + 100) % 100);
    case ylYYYY:
        // Pads to four characters including any sign: year 800 gives "0800" and year -5 gives
        // "-005".
        std::snprintf(buf, sizeof buf, "%04d", year);
        return buf;
    }
    // Reached only for a length outside the three enumerators.
    return {};
}

std::string MonthText(int month, const TDTLabelSettings& s, const TMonthNames& names)
{
    // A month outside 1..12 falls back to its number even when names are wanted.
    if (s.MonthName && month >= 1 && month <= 12) return names[month - 1];
    return TwoDigits(month);
}

std::string Join(const std::string& a, char sep, const std::string& b)
{
    return a + sep + b;
}

std::string Join(const std::string& a, char sep, const std::string& b, const std::string& c)
{
    return a + sep + b + sep + c;
}

// Day, month and year in DateOrder, the year text given (possibly empty).
std::string FullDate(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names)
{
    const std::string day = TwoDigits(d.Day), month = MonthText(d.Month, s, names),
                      year = YearText(d.Year, s.YearLength);
    const char sep = s.DateSeparator;
    switch (s.DateOrder) {
    case doMMDDYY:
        return Join(month, sep, day, year);
    case doDDMMYY:
        return Join(day, sep, month, year);
    case doYYMMDD:
        return Join(year, sep, month, day);
    }
    return {};
}

std::string AmPm(int hour)
{
    // Combined with TwelveHour, hour 0 reads "12am" and hour 12 reads "12pm".
    return hour < 12 ? "am" : "pm";
}

int TwelveHour(int hour)
{
    // 0 and 12 both map to 12, and 13 maps to 1.
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

} // namespace

const TMonthNames& EnglishMonthNames()
{
    static const TMonthNames names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names;
}

TMonthNames LocaleMonthNames(const char* localeName)
{
    TMonthNames names = EnglishMonthNames();
    // Only the time category is loaded; a null name means the environment's locale, the same as
    // "".
    locale_t loc = newlocale(LC_TIME_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return names;
    for (int i = 0; i < 12; ++i) {
        const char* name = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
        // Assigning to std::string copies the locale-owned text before freelocale releases it; an
        // empty or null name keeps the English default.
        if (name && *name) names[i] = name;
    }
    freelocale(loc);
    return names;
}

const TMonthNames& ProgramMonthNames()
{
    // A function-local static is initialised once, on the first call, even when threads race to
    // make it.
    static const TMonthNames names = LocaleMonthNames("");
    return names;
}

std::string FormatClockLabel(const TCivilDateTime& t, TClockUnit unit, const TDTLabelSettings& s)
{
    const std::string T(1, s.TimeSeparator);
    const std::string nn = TwoDigits(t.Minute), ss = TwoDigits(t.Second);
    // Two digits of hundredths: 0.05 s reads ".05", half a second ".50".
    const std::string zz = TwoDigits(t.Hundredths);
    switch (s.TimeFormat) {
    case tfHHMMSS: {
        // Hours and minutes share the "HH:MM" form, so an hours label reads "09:00".
        const std::string hm = TwoDigits(t.Hour) + T + nn;
        switch (unit) {
        case TClockUnit::Hours:
        case TClockUnit::Minutes:
            return hm;
        case TClockUnit::Seconds:
            return hm + T + ss;
        case TClockUnit::Hundredths:
            return hm + T + ss + "." + zz;
        }
        break;
    }
    case tfHHhMM: {
        // The hour is unpadded and the minutes follow "h" directly: 9:05 gives "9h05".
        const std::string h = std::to_string(t.Hour) + "h";
        switch (unit) {
        case TClockUnit::Hours:
            return h;
        case TClockUnit::Minutes:
            return h + nn;
        case TClockUnit::Seconds:
            return h + nn + T + ss;
        case TClockUnit::Hundredths:
            return h + nn + T + ss + "." + zz;
        }
        break;
    }
    case tfAMPM: {
        // Seconds follow a dot here, not the time separator: 13:05:30 at seconds gives "1:05.30pm"
        // with ':' as the separator.
        const std::string h = std::to_string(TwelveHour(t.Hour)), ap = AmPm(t.Hour);
        switch (unit) {
        case TClockUnit::Hours:
            return h + ap;
        case TClockUnit::Minutes:
            return h + T + nn + ap;
        case TClockUnit::Seconds:
            return h + T + nn + "." + ss + ap;
        case TClockUnit::Hundredths:
            return h + T + nn + "." + ss + "." + zz + ap;
        }
        break;
    }
    }
    // Reached only for a TimeFormat or unit outside the enumerators.
    return {};
}

std::string FormatDateLabel(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names)
{
    if (s.YearLength != ylNone) return FullDate(d, s, names);
    const std::string day = TwoDigits(d.Day), month = MonthText(d.Month, s, names);
    // Without a year, only doDDMMYY puts the day first; doYYMMDD falls to month then day.
    return s.DateOrder == doDDMMYY ? Join(day, s.DateSeparator, month) : Join(month, s.DateSeparator, day);
}

std::string FormatDayLabel(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names)
{
    return FullDate(d, s, names);
}

std::string FormatMonthLabel(const TCivilDate& d, const TDTLabelSettings& s, const TMonthNames& names)
{
    const std::string month = MonthText(d.Month, s, names), year = YearText(d.Year, s.YearLength);
    // Under ylNone the year is empty and the separator stays, so March reads "Mar/" with '/' as
    // the separator.
    return s.DateOrder == doYYMMDD ? Join(year, s.DateSeparator, month) : Join(month, s.DateSeparator, year);
}

std::string FormatYearLabel(int year, TYearLength length)
{
    // std::to_string does not pad, so year 800 gives "800" rather than YearText's "0800".
    if (length == ylYYYY) return std::to_string(year);
    return YearText(year, length);
}

} // namespace zyntra
