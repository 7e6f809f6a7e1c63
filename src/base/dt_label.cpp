/*
 * Setters of the date and time label settings, each writing into the value struct s_ and
 * funnelling into Notify, which calls OnChange only when a handler is set.
 */
#include "base/dt_label.h"

namespace zyntra {

void TDTLabel::Notify()
{
    if (OnChange) OnChange(this);
}

void TDTLabel::SetTimeFormat(TTimeFormat value)
{
    s_.TimeFormat = value;
    Notify();
}

void TDTLabel::SetDateSeparator(char value)
{
    if (value == s_.DateSeparator) return;
    s_.DateSeparator = value;
    Notify();
}

void TDTLabel::SetTimeSeparator(char value)
{
    if (value == s_.TimeSeparator) return;
    s_.TimeSeparator = value;
    Notify();
}

void TDTLabel::SetYearLength(TYearLength value)
{
    if (value == s_.YearLength) return;
    s_.YearLength = value;
    Notify();
}

void TDTLabel::SetMonthName(bool value)
{
    if (value == s_.MonthName) return;
    s_.MonthName = value;
    Notify();
}

void TDTLabel::SetDateOrder(TDateOrder value)
{
    s_.DateOrder = value;
    Notify();
}

void TDTLabel::SetDateForTime(TDateForTime value)
{
    if (value == s_.DateForTime) return;
    s_.DateForTime = value;
    Notify();
}

bool TDTLabel::SameSettings(const TDTLabel& o) const
{
    return s_ == o.s_;
}

void TDTLabel::Assign(const TDTLabel& source)
{
    // Returns early on self-assignment or equal settings, compared field by field through the
    // struct's defaulted ==, so the owner hears nothing when nothing changed.
    if (&source == this || SameSettings(source)) return;
    s_ = source.s_;
    Notify();
}

} // namespace zyntra
