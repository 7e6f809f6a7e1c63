// The tick layout against worked ranges: step, first tick, the ticks drawn,
// their labels and the entries that go into the axis's tick list.
#include "scale/tick_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// One expected result of FindTickStep: the range, the minimum tick count asked for, and the step,
// the first tick and the subdivisions it must give.
struct StepCase
{
    double low, high;
    int minTicks;
    double step, first;
    // Short ticks per labelled step: a step of 0.2 split into 4 gives short ticks every 0.05.
    int subdivisions;
};

TEST(FindTickStepTest, WorkedRanges)
{
    // Every step here has a mantissa of 1, 2 or 5; steps with mantissa 2 are split into 4 and
    // those with 1 or 5 into 5.
    const StepCase cases[] = {
        {0, 1, 3, 0.2, 0, 4},
        {0, 100, 3, 20, 0, 4},
        {0, 10, 3, 2, 0, 4},
        {0, 3, 3, 1, 0, 5},
        {0, 6, 3, 1, 0, 5}, // exactly 2 × 10^0 per tick takes the smaller mantissa
        {0, 0.15, 3, 0.02, 0, 4},
        {-1, 1, 3, 0.5, -1, 5},
        {10, 0, 3, -2, 10, 4}, // reversed: negative step, first tick at RangeLow
        {0.05, 1, 3, 0.2, 0.2, 4},
        {-0.5, 1, 3, 0.2, -0.4, 4},
        {-7.3, -1.1, 3, 2, -6, 4},
        {1, 0, 3, -0.2, 1, 4},
        {0, 1e-5, 3, 2e-6, 0, 4},
        {0, 1e100, 3, 2e99, 0, 4},
        {0, 1, 10, 0.1, 0, 5},
        {0, 1, 2, 0.2, 0, 4}, // 0.5 per tick is exactly 5 × 10^-1: next smaller mantissa
        {1000, 1000.01, 3, 0.002, 1000, 4},
        {0.0001, 1, 3, 0.2, 0, 4},      // 0 lies within 0.1 % of a step below RangeLow
        {0.0009999, 1, 3, 0.2, 0.2, 4}, // 0 lies further below: the first tick is 0.2
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << " m=" << c.minTicks);
        // FindTickStep takes the high end before the low end.
        const TTickStep s = FindTickStep(c.minTicks, c.high, c.low);
        EXPECT_DOUBLE_EQ(s.Step, c.step);
        // The tolerance scales with the step, so rows from 2e-6 to 2e99 get the same relative
        // check.
        EXPECT_NEAR(s.First, c.first, std::fabs(c.step) * 1e-9);
        EXPECT_EQ(s.Subdivisions, c.subdivisions);
    }
}

TEST(FindTickStepTest, StepsBelowTheSmallestNormalNumberStillDraw)
{
    // A power of ten as 1 / 10^309 would be 1 / inf = 0.
    const TTickStep s = FindTickStep(3, 1e-308, 0);
    // 2e-309 is below the smallest normal double, yet it is still a nonzero step.
    EXPECT_DOUBLE_EQ(s.Step, 2e-309);
    TTickLayoutSettings axis;
    axis.RangeLow = 0;
    axis.RangeHigh = 1e-308;
    // The same range through the full layout still gives six labelled ticks, as 0 to 1 does.
    const TTickLayout layout = LayoutTicks(axis);
    int labelled = 0;
    for (const TTickMark& m : layout.Marks)
        labelled += m.Labelled;
    EXPECT_EQ(labelled, 6);
}

// Widths that underflow once divided by the tick count have no power of ten
// for their step (log10(0) is -inf); the layout must end with no step, and
// every mark it does give must be a finite value within the range.
TEST(FindTickStepTest, WidthsAtTheBottomOfTheDoubleRangeEnd)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct
    {
        double low, high;
    } cases[] = {
        {0, tiny}, {0, 2 * tiny}, {-tiny, 0}, {1e-310, std::nextafter(1e-310, 1.0)}, {tiny, 0}, {0, 1e-320},
    };
    // Each range is tried with three tick counts for the step alone, then through the full layout,
    // both linear and logarithmic.
    for (const auto& c : cases) {
        for (int minTicks : {2, 3, 10}) {
            const TTickStep s = FindTickStep(minTicks, c.high, c.low);
            EXPECT_TRUE(std::isfinite(s.Step) && std::isfinite(s.First)) << c.low << ".." << c.high;
        }
        for (bool logarithmic : {false, true}) {
            TTickLayoutSettings axis;
            axis.RangeLow = c.low;
            axis.RangeHigh = c.high;
            axis.Logarithmic = logarithmic;
            // An empty list passes; each mark that is given must be finite and inside the range,
            // whichever way round the range runs.
            for (const TTickMark& m : LayoutTicks(axis).Marks) {
                EXPECT_TRUE(std::isfinite(m.Value));
                EXPECT_GE(m.Value, std::min(c.low, c.high));
                EXPECT_LE(m.Value, std::max(c.low, c.high));
            }
        }
    }
}

TEST(FindTickStepTest, EqualEndsGiveNoStepAndHugeOffsetsEnd)
{
    // Equal ends give step 0, a first tick at the common value and a single subdivision.
    const TTickStep same = FindTickStep(3, 5, 5);
    EXPECT_EQ(same.Step, 0.0);
    EXPECT_EQ(same.First, 5.0);
    EXPECT_EQ(same.Subdivisions, 1);
    // A step far below the resolution of the range's position must not hang.
    const TTickStep far = FindTickStep(3, 1e17 + 64, 1e17);
    EXPECT_GT(far.Step, 0.0);
    EXPECT_TRUE(std::isfinite(far.First));
}

TEST(DecimalsTest, LinearAndLogarithmicRules)
{
    // The same Case serves both tables; the field linear holds the expected result of whichever
    // function is being tested.
    struct Case
    {
        int decPlaces;
        double high, low;
        int linear;
    };
    // Arguments are decPlaces, then high, then low. With -2 or -3 the result follows the width: 1
    // gives 2, 10 gives 1, 0.1 gives 3, 0.001 gives 5, widths from 50 to 999999 give 0, and 1e6 or
    // 1e-4 give -1, the exponent form that FormatTickNumber prints for -1. A fixed 3 and -1 come
    // back unchanged.
    const Case linear[] = {
        {-2, 1, 0, 2},   {-2, 10, 0, 1},     {-2, 50, 0, 0},   {-2, 0.1, 0, 3},   {-2, 0.001, 0, 5},
        {-2, 100, 0, 0}, {-2, 999999, 0, 0}, {-2, 1e6, 0, -1}, {-2, 1e-4, 0, -1}, {-3, 1, 0, 2},
        {3, 1e9, 0, 3},  {-1, 1, 0, -1},     {0, 0, 1, 0},     {-2, 0, 10, 1},
    };
    for (const Case& c : linear)
        EXPECT_EQ(LinearDecimals(c.decPlaces, c.high, c.low), c.linear)
            << c.decPlaces << " " << c.low << ".." << c.high;

    // For logarithmic ranges: 1..1000 gives 0, 0.5..5 gives 1, 0.1..10 gives 2 and 0.002..1 gives
    // 4; seven decades give -1, and -3 and a fixed 2 come back unchanged.
    const Case log[] = {
        {-2, 1000, 1, 0}, {-2, 5, 0.5, 1},   {-2, 10, 0.1, 2}, {-2, 1, 0.002, 4},
        {-2, 1e7, 1, -1}, {-3, 1000, 1, -3}, {2, 1000, 1, 2},
    };
    for (const Case& c : log)
        EXPECT_EQ(LogDecimals(c.decPlaces, c.high, c.low), c.linear)
            << c.decPlaces << " " << c.low << ".." << c.high;
}

// Collected results of one layout.
struct Summary
{
    // The kind the layout actually chose, which can differ from the one the settings asked for.
    TTickLayoutKind kind;
    std::vector<double> labelledValues;
    std::vector<std::string> labels;
    std::vector<double> shortValues;
    // Every value with Listed set, labelled or not, in layout order.
    std::vector<double> listed;
};

// Runs LayoutTicks once and sorts its marks: Labelled decides between labelled and short, while
// Listed is collected separately, so one mark can land in two vectors.
Summary Summarize(const TTickLayoutSettings& s)
{
    const TTickLayout layout = LayoutTicks(s);
    Summary out{layout.Kind, {}, {}, {}, {}};
    for (const TTickMark& m : layout.Marks) {
        if (m.Labelled) {
            out.labelledValues.push_back(m.Value);
            out.labels.push_back(m.Label);
        } else {
            out.shortValues.push_back(m.Value);
        }
        if (m.Listed) out.listed.push_back(m.Value);
    }
    return out;
}

// Linear settings with only the range, the minimum tick count and the orientation changed; every
// other field keeps its TTickLayoutSettings default.
TTickLayoutSettings Axis(double low, double high, int minTicks = 3, bool vertical = false)
{
    TTickLayoutSettings s;
    s.RangeLow = low;
    s.RangeHigh = high;
    s.MinTicks = minTicks;
    s.Vertical = vertical;
    return s;
}

// The sizes must match exactly; values of magnitude under 1 get an absolute 1e-9 and larger ones a
// relative 1e-9.
void ExpectValues(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << "entry " << i;
}

// A step of 0.2 split into 4 gives 21 short ticks every 0.05, including those under the labels; a
// vertical axis lists the 6 labelled ones again, making 27.
TEST(LinearLayoutTest, ZeroToOneHasTwentyOneShortTicksAndSixLabels)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const Summary r = Summarize(Axis(0, 1, 3, vertical));
        EXPECT_EQ(r.kind, TTickLayoutKind::Linear);
        ExpectValues(r.labelledValues, {0, 0.2, 0.4, 0.6, 0.8, 1.0});
        EXPECT_EQ(r.labels, (std::vector<std::string>{"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"}));
        ASSERT_EQ(r.shortValues.size(), 21u);
        for (int i = 0; i < 21; ++i)
            EXPECT_NEAR(r.shortValues[i], i * 0.05, 1e-12);
        // The tick list: the short ticks, then on vertical axes the labelled ones again.
        EXPECT_EQ(r.listed.size(), vertical ? 27u : 21u);
    }
    // Without short ticks, the labelled ticks enter the list instead.
    TTickLayoutSettings noShort = Axis(0, 1);
    noShort.ShortTicks = false;
    const Summary r = Summarize(noShort);
    EXPECT_TRUE(r.shortValues.empty());
    EXPECT_EQ(r.listed.size(), 6u) << "without short ticks a horizontal axis lists its labelled ones";
}

struct LabelCase
{
    const char* name;
    TTickLayoutSettings settings;
    std::vector<double> values;
    std::vector<std::string> labels;
};

// Takes the settings by value, so each case changes only its own copy.
TTickLayoutSettings With(TTickLayoutSettings s, std::function<void(TTickLayoutSettings&)> f)
{
    f(s);
    return s;
}

TEST(LinearLayoutTest, LabelTable)
{
    // Each case sets a range and label options, then expects the labelled values and the exact
    // label strings of a linear layout.
    const LabelCase cases[] = {
        {"reversed", Axis(10, 0), {10, 8, 6, 4, 2, 0}, {"10.0", "8.0", "6.0", "4.0", "2.0", "0.0"}},
        {"negative to positive",
         Axis(-1, 1),
         {-1, -0.5, 0, 0.5, 1},
         {"-1.00", "-0.50", "0.00", "0.50", "1.00"}},
        {"hundreds", Axis(0, 100), {0, 20, 40, 60, 80, 100}, {"0", "20", "40", "60", "80", "100"}},
        {"exponent labels",
         Axis(0, 1e-5),
         {0, 2e-6, 4e-6, 6e-6, 8e-6, 1e-5},
         {" 0.0E+00", " 2.0E-06", " 4.0E-06", " 6.0E-06", " 8.0E-06", " 1.0E-05"}},
        {"three exponent digits become asterisks",
         Axis(0, 1e100),
         {0, 2e99, 4e99, 6e99, 8e99, 1e100},
         {"0.0", " 2.0E+99", " 4.0E+99", " 6.0E+99", " 8.0E+99", "********"}},
        {"zero on a wide fixed range",
         Axis(-200000, 400000),
         {-200000, -100000, 0, 100000, 200000, 300000, 400000},
         {"-200000", "-100000", "0", "100000", "200000", "300000", "400000"}},
        {"fixed decimals",
         With(Axis(0, 3), [](auto& s) { s.DecPlaces = 3; }),
         {0, 1, 2, 3},
         {"0.000", "1.000", "2.000", "3.000"}},
        {"exponent by choice",
         With(Axis(0, 3), [](auto& s) { s.DecPlaces = -1; }),
         {0, 1, 2, 3},
         {" 0.0E+00", " 1.0E+00", " 2.0E+00", " 3.0E+00"}},
        {"user texts repeat their last item",
         With(Axis(0, 4),
              [](auto& s) {
                  s.LabelType = ftUserText;
                  s.UserTickText = "low|mid|high";
              }),
         {0, 1, 2, 3, 4},
         {"low", "mid", "high", "high", "high"}},
        {"inscript around the number",
         With(Axis(0, 250), [](auto& s) { s.ScaleInscript = "&%"; }),
         {0, 50, 100, 150, 200, 250},
         {"0%", "50%", "100%", "150%", "200%", "250%"}},
        {"inscript before the number",
         With(Axis(0, 6),
              [](auto& s) {
                  s.ScaleInscript = "x=";
                  s.DecPlaces = 0;
              }),
         {0, 1, 2, 3, 4, 5, 6},
         {"x=0", "x=1", "x=2", "x=3", "x=4", "x=5", "x=6"}},
        {"labels cut to 14 characters",
         With(Axis(0, 30), [](auto& s) { s.DecPlaces = 12; }),
         {0, 10, 20, 30},
         {"0.000000000000", "10.00000000000", "20.00000000000", "30.00000000000"}},
        {"no figures",
         With(Axis(0, 3), [](auto& s) { s.LabelType = ftNoFigs; }),
         {0, 1, 2, 3},
         {"", "", "", ""}},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Summary r = Summarize(c.settings);
        EXPECT_EQ(r.kind, TTickLayoutKind::Linear);
        ExpectValues(r.labelledValues, c.values);
        EXPECT_EQ(r.labels, c.labels);
    }
}

// A step of -2 split into 4 gives short ticks every -0.5 from 10 down to 0, 21 of them.
TEST(LinearLayoutTest, ReversedShortTicksRunDownward)
{
    const Summary r = Summarize(Axis(10, 0));
    ASSERT_EQ(r.shortValues.size(), 21u);
    for (int i = 0; i < 21; ++i)
        EXPECT_NEAR(r.shortValues[i], 10 - i * 0.5, 1e-12);
}

// Ten minimum ticks on 0..1 give a step of 0.1 split into 5, so short ticks every 0.02, 51 of
// them; the vertical axis lists those plus its 11 labelled ones.
TEST(LinearLayoutTest, TenMinimumTicksListMoreThanFifty)
{
    // The layout lists every tick; the axis keeps the first 50 (checked with
    // the painting tests).
    const Summary r = Summarize(Axis(0, 1, 10, true));
    EXPECT_EQ(r.shortValues.size(), 51u);
    EXPECT_EQ(r.listed.size(), 51u + 11u);
}

// With three minimum ticks on 1..1000 only the decades are labelled and there are no short ticks;
// DecPlaces -3 then labels each decade by its power of ten.
TEST(LogLayoutTest, DecadesOnlyWhenMinTicksIsSmall)
{
    TTickLayoutSettings s = Axis(1, 1000);
    s.Logarithmic = true;
    const Summary r = Summarize(s);
    EXPECT_EQ(r.kind, TTickLayoutKind::Logarithmic);
    ExpectValues(r.labelledValues, {1, 10, 100, 1000});
    EXPECT_EQ(r.labels, (std::vector<std::string>{"1", "10", "100", "1000"}));
    EXPECT_TRUE(r.shortValues.empty());

    s.DecPlaces = -3;
    EXPECT_EQ(Summarize(s).labels, (std::vector<std::string>{"0", "1", "2", "3"}));
}

// With five minimum ticks each decade labels 1, 2 and 5 times its power and makes the other whole
// multiples short ticks. This horizontal log axis lists all 28 marks (10 labelled + 18 short),
// unlike the horizontal linear axis. DecPlaces -3 keeps only the decade labels and leaves the
// others empty.
TEST(LogLayoutTest, DenseDecadesWithMinTicksFive)
{
    TTickLayoutSettings s = Axis(1, 1000, 5);
    s.Logarithmic = true;
    Summary r = Summarize(s);
    ExpectValues(r.labelledValues, {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000});
    EXPECT_EQ(r.labels,
              (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}));
    ExpectValues(r.shortValues, {3, 4, 6, 7, 8, 9, 30, 40, 60, 70, 80, 90, 300, 400, 600, 700, 800, 900});
    EXPECT_EQ(r.listed.size(), 28u);

    s.DecPlaces = -3;
    r = Summarize(s);
    EXPECT_EQ(r.labels, (std::vector<std::string>{"0", "", "", "1", "", "", "2", "", "", "3"}));

    s.DecPlaces = -2;
    s.ShortTicks = false;
    r = Summarize(s);
    EXPECT_TRUE(r.shortValues.empty());
    EXPECT_EQ(r.labelledValues.size(), 10u);
}

TEST(LogLayoutTest, LabelRules)
{
    // 0.5 to 50 spans two decades with labels at 1, 2 and 5 times each power.
    TTickLayoutSettings s = Axis(0.5, 50, 5);
    s.Logarithmic = true;
    // Decimals 1 from lo = 0.5, trailing zeros dropped from automatic labels.
    EXPECT_EQ(Summarize(s).labels, (std::vector<std::string>{"0.5", "1", "2", "5", "10", "20", "50"}));
    s.DecPlaces = 2;
    EXPECT_EQ(Summarize(s).labels,
              (std::vector<std::string>{"0.50", "1.00", "2.00", "5.00", "10.00", "20.00", "50.00"}));
    s.DecPlaces = -2;
    s.ScaleInscript = "& Hz";
    EXPECT_EQ(Summarize(s).labels.front(), "0.5 Hz");

    // A reversed log range still gives its labelled values from low to high.
    TTickLayoutSettings reversed = Axis(1000, 1);
    reversed.Logarithmic = true;
    ExpectValues(Summarize(reversed).labelledValues, {1, 10, 100, 1000});

    // 1 to 1e8 spans eight decades, so it has nine decade labels.
    TTickLayoutSettings wide = Axis(1, 1e8);
    wide.Logarithmic = true;
    const Summary w = Summarize(wide);
    EXPECT_EQ(w.labels.front(), " 1.0E+00") << "a range of a million or more gives exponent labels";
    EXPECT_EQ(w.labels.size(), 9u);
}

TEST(LogLayoutTest, FallsBackToLinearBelowOneDecadeOrAtZero)
{
    // 1 to 5 is less than one decade, so the layout turns linear with step 1.
    TTickLayoutSettings s = Axis(1, 5);
    s.Logarithmic = true;
    const Summary r = Summarize(s);
    EXPECT_EQ(r.kind, TTickLayoutKind::Linear);
    ExpectValues(r.labelledValues, {1, 2, 3, 4, 5});

    TTickLayoutSettings zero = Axis(0, 1000);
    zero.Logarithmic = true; // taken while a stored layout was read
    EXPECT_EQ(Summarize(zero).kind, TTickLayoutKind::Linear);
}

TEST(TimeLayoutTest, Table)
{
    struct Case
    {
        const char* name;
        double low, high;
        TTickLayoutKind kind;
        std::vector<double> labelled;
        std::vector<std::string> labels;
        std::size_t shortCount;
    };
    // Ranges are in seconds. 0..300 has 60 s labels and 10 s short ticks, 300/10 + 1 = 31; the
    // hours row has 3600 s labels and 600 s short ticks, 14400/600 + 1 = 25; -300..300 has 180 s
    // labels and 30 s short ticks, 21. The day row turns linear with 100000 steps and 20000 short
    // ticks, 16.
    const Case cases[] = {
        {"five minutes: 60 s steps, 10 s short ticks",
         0,
         300,
         TTickLayoutKind::TimeOfDay,
         {0, 60, 120, 180, 240, 300},
         {" 00:00:00", " 00:01:00", " 00:02:00", " 00:03:00", " 00:04:00", " 00:05:00"},
         31},
        {"one second: 0.2 s steps with milliseconds",
         0,
         1,
         TTickLayoutKind::TimeOfDay,
         {0, 0.2, 0.4, 0.6, 0.8, 1},
         {" 00:00:00.000", " 00:00:00.200", " 00:00:00.400", " 00:00:00.600", " 00:00:00.800",
          " 00:00:01.000"},
         21},
        {"hours",
         36000,
         50400,
         TTickLayoutKind::TimeOfDay,
         {36000, 39600, 43200, 46800, 50400},
         {" 10:00:00", " 11:00:00", " 12:00:00", " 13:00:00", " 14:00:00"},
         25},
        {"reversed keeps both ends",
         300,
         0,
         TTickLayoutKind::TimeOfDay,
         {300, 240, 180, 120, 60, 0},
         {" 00:05:00", " 00:04:00", " 00:03:00", " 00:02:00", " 00:01:00", " 00:00:00"},
         31},
        {"across zero keeps the ticks before the first step",
         -300,
         300,
         TTickLayoutKind::TimeOfDay,
         {-180, 0, 180},
         {"-00:03:00", " 00:00:00", " 00:03:00"},
         21},
        {"a day per tick falls back to numbers",
         0,
         300000,
         TTickLayoutKind::Linear,
         {0, 100000, 200000, 300000},
         {"0", "100000", "200000", "300000"},
         16},
        {"under a millisecond per tick falls back to numbers",
         0,
         0.002,
         TTickLayoutKind::Linear,
         {0, 0.0005, 0.001, 0.0015, 0.002},
         {"0.0000", "0.0005", "0.0010", "0.0015", "0.0020"},
         21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTickLayoutSettings s = Axis(c.low, c.high);
        s.LabelType = ftTime;
        // Rows expected to turn linear use automatic decimals (-2); time rows use 4.
        s.DecPlaces = c.kind == TTickLayoutKind::Linear ? -2 : 4;
        const Summary r = Summarize(s);
        EXPECT_EQ(r.kind, c.kind);
        ExpectValues(r.labelledValues, c.labelled);
        EXPECT_EQ(r.labels, c.labels);
        EXPECT_EQ(r.shortValues.size(), c.shortCount);
    }
}

// In a time layout each labelled mark comes right after a short mark with the same value.
// Horizontally the labelled one is not listed and has length 7; vertically it is listed, with
// length 6, and the short one has length 4.
TEST(TimeLayoutTest, LabelledTicksFollowTheirShortTickAndListByOrientation)
{
    TTickLayoutSettings s = Axis(0, 300);
    s.LabelType = ftTime;
    const TTickLayout h = LayoutTicks(s);
    ASSERT_GE(h.Marks.size(), 2u);
    EXPECT_FALSE(h.Marks[0].Labelled);
    EXPECT_TRUE(h.Marks[1].Labelled);
    EXPECT_EQ(h.Marks[1].Value, h.Marks[0].Value);
    EXPECT_FALSE(h.Marks[1].Listed);
    EXPECT_EQ(h.Marks[1].Length, 7);
    s.Vertical = true;
    const TTickLayout v = LayoutTicks(s);
    EXPECT_TRUE(v.Marks[1].Listed);
    EXPECT_EQ(v.Marks[1].Length, 6);
    EXPECT_EQ(v.Marks[0].Length, 4);
}

// Ranges that end at exactly 0, in both directions: the tick at 0 and its
// label must not be lost to a first tick computed a hair past zero.
TEST(TimeLayoutTest, TickAtAnEndOfZeroIsKept)
{
    // Twenty widths: -0.13 and -1.01 to -1.19 in hundredths. Each range's zero label shows
    // milliseconds, as the expected ' 00:00:00.000' requires.
    std::vector<double> starts = {-0.13};
    for (int i = 101; i <= 119; ++i)
        starts.push_back(-i / 100.0);
    for (double start : starts) {
        // The range itself, its reversal, and both mirrored to positive values.
        const std::pair<double, double> ranges[] = {{start, 0}, {0, start}, {-start, 0}, {0, -start}};
        for (const auto& [low, high] : ranges) {
            SCOPED_TRACE(testing::Message() << low << " .. " << high);
            TTickLayoutSettings s = Axis(low, high);
            s.LabelType = ftTime;
            const Summary r = Summarize(s);
            ASSERT_EQ(r.kind, TTickLayoutKind::TimeOfDay);
            ASSERT_FALSE(r.labelledValues.empty());
            // Ticks run from RangeLow to RangeHigh: 0 is the first or the last.
            const bool zeroFirst = low == 0;
            EXPECT_EQ(zeroFirst ? r.labelledValues.front() : r.labelledValues.back(), 0.0);
            EXPECT_EQ(zeroFirst ? r.labels.front() : r.labels.back(), " 00:00:00.000");
        }
    }
}

// Epoch-style seconds: the slack at the ends follows the step, not the size
// of the values, so no tick lands outside the range.
TEST(TimeLayoutTest, TicksStayInsideRangesFarFromZero)
{
    struct Case
    {
        double low, high;
        std::size_t labelled;
    };
    // Values near 1.7e9 s with widths from 50 ms to 10 s, in both directions and on both sides of
    // zero.
    const Case cases[] = {
        {1.7e9, 1.7e9 + 0.05, 6}, // 10 ms labels
        {1.7e9, 1.7e9 + 10, 6},   // 2 s labels
        {1.7e9 + 10, 1.7e9, 6},   // reversed
        {-1.7e9 - 10, -1.7e9, 6}, // before zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::setprecision(15) << c.low << " .. " << c.high);
        TTickLayoutSettings s = Axis(c.low, c.high);
        s.LabelType = ftTime;
        const TTickLayout layout = LayoutTicks(s);
        ASSERT_EQ(layout.Kind, TTickLayoutKind::TimeOfDay);
        const double lo = std::min(c.low, c.high), hi = std::max(c.low, c.high);
        std::size_t labelled = 0;
        for (const TTickMark& m : layout.Marks) {
            // A slack of 1e-6 s is only a few units of double spacing near 1.7e9, where doubles
            // lie about 2.4e-7 apart.
            EXPECT_GE(m.Value, lo - 1e-6);
            EXPECT_LE(m.Value, hi + 1e-6);
            labelled += m.Labelled;
        }
        EXPECT_EQ(labelled, c.labelled);
    }
}

// An infinite or NaN end gives no marks at all.
TEST(LayoutTest, NonFiniteRangesDrawNothing)
{
    EXPECT_TRUE(LayoutTicks(Axis(0, INFINITY)).Marks.empty());
    EXPECT_TRUE(LayoutTicks(Axis(NAN, 1)).Marks.empty());
}

} // namespace
} // namespace zyntra
