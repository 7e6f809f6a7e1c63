// The tick layout of date/time axes: the level's generator gives the ticks,
// the label formatters their texts, and DateForTime which clock labels also
// carry their date.
#include "scale/tick_layout.h"

#include <optional>

namespace zyntra {

namespace {

// The unit of a clock level; none for the calendar levels.
std::optional<TClockUnit> ClockUnitOf(TDateTimeLevel level)
{
    // Only the four clock levels have a unit; Invalid, TooShort, Days, Months and Years give none.
    switch (level) {
    case TDateTimeLevel::Hundredths:
        return TClockUnit::Hundredths;
    case TDateTimeLevel::Seconds:
        return TClockUnit::Seconds;
    case TDateTimeLevel::Minutes:
        return TClockUnit::Minutes;
    case TDateTimeLevel::Hours:
        return TClockUnit::Hours;
    default:
        return std::nullopt;
    }
}

std::vector<TCalendarTick> CalendarTicks(TDateTimeLevel level, const TCalendarRange& r)
{
    // Clock levels share ClockTicks with their unit. Invalid and TooShort get no ticks, though
    // LayoutDateTime returns before asking for them.
    if (const std::optional<TClockUnit> unit = ClockUnitOf(level)) return ClockTicks(*unit, r);
    switch (level) {
    case TDateTimeLevel::Days:
        return DayTicks(r);
    case TDateTimeLevel::Months:
        return MonthTicks(r);
    case TDateTimeLevel::Years:
        return YearTicks(r);
    default:
        return {};
    }
}

// Which labelled ticks of a clock level also carry their date.
class DateForTimeRule
{
  public:
    // The rule keeps state across calls, so it must be asked in ascending tick order, once per
    // labelled tick.
    explicit DateForTimeRule(TDateForTime mode) : mode_(mode) {}
    bool Wants(std::int64_t dayNumber)
    {
        // Under dtOnePerDay, hourly ticks at 23:00, 00:00 and 01:00 give a date to 23:00 and to
        // 00:00 only. A mode outside these three never gives a date.
        const bool wants = mode_ == dtAllTicks || (mode_ == dtOnePerChart && !anyDrawn_) ||
                           (mode_ == dtOnePerDay && (!anyDrawn_ || dayNumber != lastDay_));
        if (wants) {
            anyDrawn_ = true;
            lastDay_ = dayNumber;
        }
        return wants;
    }

  private:
    TDateForTime mode_;
    bool anyDrawn_ = false;
    // Read only once anyDrawn_ is set, so its starting 0 is never compared as a real day.
    std::int64_t lastDay_ = 0;
};

} // namespace

void LayoutDateTime(const TTickLayoutSettings& s, TTickLayout& out)
{
    out.Kind = TTickLayoutKind::DateTime;
    const double L = s.RangeLow, H = s.RangeHigh;
    out.Level = ChooseDateTimeLevel(L, H, s.MinTicks, s.Vertical);
    if (out.Level == TDateTimeLevel::Invalid || out.Level == TDateTimeLevel::TooShort) {
        // Halves first: the sum of two huge ends would overflow.
        out.MessageValue = L / 2 + H / 2;
        if (out.Level == TDateTimeLevel::Invalid)
            out.Message = s.Vertical ? std::vector<std::string>{"invalid", "DateTime", "scale"}
                                     : std::vector<std::string>{"invalid DateTime scale"};
        else
            out.Message = s.Vertical ? std::vector<std::string>{"DateTime", "range is", "below 1", "second"}
                                     : std::vector<std::string>{"DateTime range is below 1 second"};
        return;
    }

    // A null MonthNames means the environment's names.
    const TMonthNames& names = s.MonthNames ? *s.MonthNames : ProgramMonthNames();
    const TDTLabelSettings& format = s.DateFormat;
    const std::optional<TClockUnit> clock = ClockUnitOf(out.Level);
    DateForTimeRule dates(format.DateForTime);
    // Labelled ticks are drawn longer than the short ones, which get length 4.
    const int labelledLength = s.Vertical ? 6 : 7;
    for (const TCalendarTick& tick : CalendarTicks(out.Level, {L, H, s.MinTicks, s.ShortTicks})) {
        TTickMark mark{tick.Value, tick.Labelled, tick.Labelled ? labelledLength : 4, true, {}, {}};
        if (tick.Labelled) {
            // Decoding rounds to hundredths, so a tick value a hair below midnight is labelled as
            // that midnight, on the new day.
            const TCivilDateTime t = DecodeDayValue(tick.Value);
            if (clock) {
                mark.Label = FormatClockLabel(t, *clock, format);
                // Only labelled clock ticks are passed to the rule, so short ticks neither carry a
                // date nor use up its one-per-chart or one-per-day allowance.
                if (dates.Wants(t.DayNumber)) mark.DateLabel = FormatDateLabel(t.Date, format, names);
            } else if (out.Level == TDateTimeLevel::Days) {
                mark.Label = FormatDayLabel(t.Date, format, names);
            } else if (out.Level == TDateTimeLevel::Months) {
                mark.Label = FormatMonthLabel(t.Date, format, names);
            } else {
                // Year labels use only the year length; DateOrder and the separators play no part.
                mark.Label = FormatYearLabel(t.Date.Year, format.YearLength);
            }
        }
        out.Marks.push_back(std::move(mark));
    }
}

} // namespace zyntra
