#include "base/dt_label.h"

namespace zyntra {

void TDTLabel::Notify()
{
    if (OnChange) OnChange(this);
}

void TDTLabel::SetTimeFormat(TTimeFormat value)
{
    timeFormat_ = value;
    Notify();
}

void TDTLabel::SetDateSeparator(char value)
{
    if (value == dateSeparator_) return;
    dateSeparator_ = value;
    Notify();
}

void TDTLabel::SetTimeSeparator(char value)
{
    if (value == timeSeparator_) return;
    timeSeparator_ = value;
    Notify();
}

void TDTLabel::SetYearLength(TYearLength value)
{
    if (value == yearLength_) return;
    yearLength_ = value;
    Notify();
}

void TDTLabel::SetMonthName(bool value)
{
    if (value == monthName_) return;
    monthName_ = value;
    Notify();
}

void TDTLabel::SetDateOrder(TDateOrder value)
{
    dateOrder_ = value;
    Notify();
}

void TDTLabel::SetDateForTime(TDateForTime value)
{
    if (value == dateForTime_) return;
    dateForTime_ = value;
    Notify();
}

bool TDTLabel::SameSettings(const TDTLabel& o) const
{
    return timeFormat_ == o.timeFormat_ && dateSeparator_ == o.dateSeparator_ &&
           timeSeparator_ == o.timeSeparator_ && yearLength_ == o.yearLength_ && monthName_ == o.monthName_ &&
           dateOrder_ == o.dateOrder_ && dateForTime_ == o.dateForTime_;
}

void TDTLabel::Assign(const TDTLabel& source)
{
    if (&source == this || SameSettings(source)) return;
    timeFormat_ = source.timeFormat_;
    dateSeparator_ = source.dateSeparator_;
    timeSeparator_ = source.timeSeparator_;
    yearLength_ = source.yearLength_;
    monthName_ = source.monthName_;
    dateOrder_ = source.dateOrder_;
    dateForTime_ = source.dateForTime_;
    Notify();
}

} // namespace zyntra
