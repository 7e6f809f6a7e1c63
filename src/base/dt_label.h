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

// The seven settings as a value, for code that formats labels without
// holding the settings object.
struct TDTLabelSettings
{
    TTimeFormat TimeFormat = tfHHMMSS;
    char DateSeparator = '-';
    char TimeSeparator = ':';
    TYearLength YearLength = ylYYYY;
    bool MonthName = true;
    TDateOrder DateOrder = doDDMMYY;
    TDateForTime DateForTime = dtOnePerDay;

    bool operator==(const TDTLabelSettings&) const = default;
};

class TDTLabel : public TPersistent
{
  public:
    TDTLabel() = default;
    // The owner's change hook must not travel with the settings: use Assign.
    TDTLabel(const TDTLabel&) = delete;
    TDTLabel& operator=(const TDTLabel&) = delete;

    TTimeFormat TimeFormat() const { return s_.TimeFormat; }
    char DateSeparator() const { return s_.DateSeparator; }
    char TimeSeparator() const { return s_.TimeSeparator; }
    TYearLength YearLength() const { return s_.YearLength; }
    bool MonthName() const { return s_.MonthName; }
    TDateOrder DateOrder() const { return s_.DateOrder; }
    TDateForTime DateForTime() const { return s_.DateForTime; }
    const TDTLabelSettings& Settings() const { return s_; }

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

    TDTLabelSettings s_;
};

} // namespace zyntra
