// The measurement on the real chart: trimming keeps the chart's list at the
// last 3601 sample numbers, and a trimmed line still starts with a move.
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
    SyncMeasurement m{view};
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
