#pragma once
// Format settings of date and time labels, owned by every axis and face.
#include "base/object.h"

#include <cstdint>

namespace zyntra {

enum TTimeFormat : std::uint8_t
{
    tfHHMMSS,
    tfHHhMM,
    tfAMPM
};
enum TYearLength : std::uint8_t
{
    ylNone,
    ylYY,
    ylYYYY
};
enum TDateOrder : std::uint8_t
{
    doMMDDYY,
    doDDMMYY,
    doYYMMDD
};
enum TDateForTime : std::uint8_t
{
    dtNone,
    dtOnePerChart,
    dtOnePerDay,
    dtAllTicks
};

class TDTLabel : public TPersistent
{
  public:
    TDTLabel() = default;
    // The owner's change hook must not travel with the settings: use Assign.
    TDTLabel(const TDTLabel&) = delete;
    TDTLabel& operator=(const TDTLabel&) = delete;

    TTimeFormat TimeFormat() const { return timeFormat_; }
    char DateSeparator() const { return dateSeparator_; }
    char TimeSeparator() const { return timeSeparator_; }
    TYearLength YearLength() const { return yearLength_; }
    bool MonthName() const { return monthName_; }
    TDateOrder DateOrder() const { return dateOrder_; }
    TDateForTime DateForTime() const { return dateForTime_; }

    // TimeFormat and DateOrder notify on every call, the others only when the
    // value changes.
    void SetTimeFormat(TTimeFormat value);
    void SetDateSeparator(char value);
    void SetTimeSeparator(char value);
    void SetYearLength(TYearLength value);
    void SetMonthName(bool value);
    void SetDateOrder(TDateOrder value);
    void SetDateForTime(TDateForTime value);

    // Copies the seven settings (not the change hook) and notifies once when
    // anything differed.
    void Assign(const TDTLabel& source);

    bool SameSettings(const TDTLabel& other) const;

    TNotifyEvent OnChange;

  private:
    void Notify();

    TTimeFormat timeFormat_ = tfHHMMSS;
    char dateSeparator_ = '-';
    char timeSeparator_ = ':';
    TYearLength yearLength_ = ylYYYY;
    bool monthName_ = true;
    TDateOrder dateOrder_ = doDDMMYY;
    TDateForTime dateForTime_ = dtOnePerDay;
};

} // namespace zyntra
