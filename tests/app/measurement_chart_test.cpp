// The measurement on the real chart: the chart holds the run (trimmed by
// sample number once it is longer than the chart keeps, a trimmed line still
// starting with a move) while the view follows the last hour of it.
#include "app/core/sync_measurement.h"
#include "app/linavo_sync_chart.h"
#include "chart/linavo.h"

#include <gtest/gtest.h>

namespace zyntra {
namespace {

class MeasurementOnChart : public ::testing::Test
{
  protected:
    void ExpectWindow()
    {
        ASSERT_GT(chart.ItemCount(), 0);
        EXPECT_EQ(chart.Item(0).Kind, ikMoveTo);
        const double newest = m.SampleCount() - 1;
        EXPECT_EQ(chart.Item(chart.ItemCount() - 1).X, newest);
        for (int i = 0; i < chart.ItemCount(); ++i)
            EXPECT_GE(chart.Item(i).X, newest - 3600) << "item " << i;
        EXPECT_EQ(chart.ScaleX(1).RangeHigh(), newest);
    }

    TLinavo chart;
    LinavoSyncChart view{chart};
    // A chart that keeps an hour, so that trimming shows in a few thousand
    // samples instead of a week's.
    SyncMeasurement m{view, 3600};
};

TEST_F(MeasurementOnChart, TrimmingAt3600KeepsTheLastSamples)
{
    m.Start();
    for (int i = 0; i <= 3600; ++i)
        m.Sample(true, static_cast<std::uint16_t>(i % 200));
    EXPECT_EQ(chart.ItemCount(), 3602); // samples 0..3600 and the opening move
    m.Sample(true, 7);
    EXPECT_EQ(chart.ItemCount(), 3601);
    EXPECT_EQ(chart.Item(0).X, 1);
    ExpectWindow();
    EXPECT_EQ(chart.ScaleX(1).RangeLow(), 1);
}

TEST_F(MeasurementOnChart, TrimmingAcrossGapsKeepsEveryLineStartingWithAMove)
{
    m.Start();
    for (int i = 0; i < 3700; ++i)
        m.Sample(i % 10 >= 3, static_cast<std::uint16_t>(i)); // three of every ten readings fail
    ExpectWindow();
    for (int i = 1; i < chart.ItemCount(); ++i) {
        const auto& item = chart.Item(i);
        const bool startsLine = static_cast<int>(item.X) % 10 == 3 && chart.Item(i - 1).X != item.X;
        EXPECT_EQ(item.Kind, startsLine ? ikMoveTo : ikLineTo) << "item " << i << " at " << item.X;
    }
    EXPECT_EQ(m.MissedCount(), 1110);
}

// The view, not the measurement, fits the chart: after each sample and on
// request after the operator zoomed.
TEST_F(MeasurementOnChart, TheViewFitsEachSampleAndAgainOnRequest)
{
    view.Fit();
    EXPECT_NEAR(chart.ScaleY(1).RangeLow(), -0.11, 1e-9);
    EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), 0.11, 1e-9);
    m.Start();
    m.Sample(true, 10);
    m.Sample(true, 30);
    EXPECT_NEAR(chart.ScaleY(1).RangeLow(), 9, 1e-9);
    EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), 31, 1e-9);
    chart.SetLayerRange(0, -5, -5, 5, 5); // the operator zoomed
    view.Fit();
    EXPECT_NEAR(chart.ScaleX(1).RangeLow(), 0, 1e-9);
    EXPECT_NEAR(chart.ScaleX(1).RangeHigh(), 1, 1e-9);
    EXPECT_NEAR(chart.ScaleY(1).RangeLow(), 9, 1e-9);
}

// A box holding its offset steady is the normal case: samples of no height
// get the register's resolution as margin, so the axis has distinct labels
// rather than equal bounds.
TEST_F(MeasurementOnChart, ASteadyOffsetGetsAMarginOfOneMicrosecond)
{
    const struct
    {
        std::int16_t Offset;
        int Samples;
    } cases[] = {{100, 2}, {100, 300}, {0, 10}, {-32768, 5}};
    for (const auto& c : cases) {
        m.Start();
        for (int i = 0; i < c.Samples; ++i)
            m.Sample(true, static_cast<std::uint16_t>(c.Offset));
        EXPECT_NEAR(chart.ScaleY(1).RangeLow(), c.Offset - 1.0, 1e-9) << c.Offset;
        EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), c.Offset + 1.0, 1e-9) << c.Offset;
    }
    // One sample keeps its narrow view; two of different value their 5 %.
    m.Start();
    m.Sample(true, 100);
    EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), 100.11, 1e-9);
    m.Sample(true, 120);
    EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), 121, 1e-9);
}

// A run longer than the view follows stays on the chart whole: the view
// shows the last hour, fitted to the offsets of that hour alone, and shows
// the whole run, or the last five minutes, when it is told to follow that.
TEST(MeasurementOnAWeeksChart, TheViewFollowsTheSpanItIsGivenOfTheWholeRun)
{
    TLinavo chart;
    LinavoSyncChart view(chart);
    SyncMeasurement m(view);
    m.Start();
    for (int i = 0; i < 5000; ++i)
        m.Sample(i != 20, static_cast<std::uint16_t>(i == 10 ? 1000 : i % 2 == 0 ? 10 : 30));
    EXPECT_EQ(chart.ItemCount(), 4999 + 2); // every drawn sample and the moves of two lines
    EXPECT_EQ(chart.Item(0).X, 0);
    const struct
    {
        std::int32_t Span;
        double XLow, YLow, YHigh;
    } cases[] = {
        {3600, 4999 - 3600, 9, 31},
        {300, 4999 - 300, 9, 31},
        {0, 0, 10 - 49.5, 1000 + 49.5}, // the spike at sample 10 is in view now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Span);
        view.SetFollowSpan(c.Span);
        view.Fit();
        EXPECT_EQ(chart.ScaleX(1).RangeLow(), c.XLow);
        EXPECT_EQ(chart.ScaleX(1).RangeHigh(), 4999);
        EXPECT_NEAR(chart.ScaleY(1).RangeLow(), c.YLow, 1e-9);
        EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), c.YHigh, 1e-9);
    }
    // The next sample moves the view it follows.
    m.Sample(true, 20);
    EXPECT_EQ(chart.ScaleX(1).RangeLow(), 0);
    EXPECT_EQ(chart.ScaleX(1).RangeHigh(), 5000);
}

TEST(MeasurementOnUnwatchedChart, LeavesTheRangeUntilFitted)
{
    TLinavo chart;
    LinavoSyncChart view(chart, false);
    SyncMeasurement m(view);
    chart.SetLayerRange(0, -5, -5, 5, 5);
    m.Start();
    m.Sample(true, 100);
    m.Sample(true, 120);
    EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), 5, 1e-9);
    view.Fit();
    EXPECT_NEAR(chart.ScaleY(1).RangeLow(), 99, 1e-9);
    EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), 121, 1e-9);
}

} // namespace
} // namespace zyntra
