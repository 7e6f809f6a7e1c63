#pragma once
// Where an axis puts its ticks and what its labels read, computed without a
// canvas: TScale draws the result, the tests check it directly.
#include "base/dt_label.h"
#include "base/scale_types.h"
#include "scale/dt_layout.h"

#include <string>
#include <vector>

namespace zyntra {

struct TTickStep
{
    double First = 0.0;   // first labelled tick
    double Step = 0.0;    // signed: negative on a reversed axis
    int Subdivisions = 1; // short-tick intervals per step
};

// 1-2-5 step for at least minTicks intervals between rangeLow and rangeHigh.
TTickStep FindTickStep(int minTicks, double rangeHigh, double rangeLow);
// Decimals of linear labels: decPlaces unless automatic (-2, -3); -1 means
// exponent notation.
int LinearDecimals(int decPlaces, double rangeHigh, double rangeLow);
// Decimals of logarithmic labels (hi, lo ascending): decPlaces unless -2.
int LogDecimals(int decPlaces, double hi, double lo);

enum class TTickLayoutKind
{
    Linear,
    Logarithmic,
    TimeOfDay,
    DateTime
};

struct TTickMark
{
    double Value = 0.0;
    bool Labelled = false;
    int Length = 4;      // pixels, away from the base line
    bool Listed = false; // goes into the axis's tick list
    std::string Label;   // empty: no text
    // Date/time axes: the date added to a clock label, drawn one line
    // further from the base line than the label.
    std::string DateLabel;
};

struct TTickLayoutSettings
{
    double RangeLow = 0.0;
    double RangeHigh = 100.0;
    int MinTicks = 3;
    bool ShortTicks = true;
    bool Logarithmic = false;
    TFigType LabelType = ftNum;
    int DecPlaces = -2;
    bool Vertical = false;
    std::string UserTickText;
    std::string ScaleInscript;
    TDTLabelSettings DateFormat;
    // Month abbreviations of date labels; nullptr: the program's locale.
    const TMonthNames* MonthNames = nullptr;
};

struct TTickLayout
{
    TTickLayoutKind Kind = TTickLayoutKind::Linear;
    // In drawing order; the tick list takes the Listed ones up to 50.
    std::vector<TTickMark> Marks;
    // Date/time axes: the calendar level, and for the Invalid and TooShort
    // levels the message lines drawn instead of ticks around the middle
    // value of the range.
    TDateTimeLevel Level = TDateTimeLevel::Invalid;
    std::vector<std::string> Message;
    double MessageValue = 0.0;
};

TTickLayout LayoutTicks(const TTickLayoutSettings& settings);
// The part of LayoutTicks for ftDateTime axes: calendar ticks, or the
// invalid-range or too-short message.
void LayoutDateTime(const TTickLayoutSettings& settings, TTickLayout& out);

} // namespace zyntra
