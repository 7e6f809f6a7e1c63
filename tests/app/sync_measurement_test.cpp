#include "app/core/sync_measurement.h"

#include "fake_sync_chart.h"
#include "run_lines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zyntra {
namespace {

using test::FakeSyncChart;

std::uint16_t Raw(int value)
{
    return static_cast<std::uint16_t>(value);
}

class SyncMeasurementTest : public ::testing::Test
{
  protected:
    explicit SyncMeasurementTest(std::int32_t chartSpan = SyncMeasurement::ChartSpan)
        : span(chartSpan), m{chart, chartSpan}
    {
    }
    void ExpectRange(long double xLow, long double yLow, long double xHigh, long double yHigh)
    {
        EXPECT_NEAR(static_cast<double>(chart.XLow), static_cast<double>(xLow), 1e-9);
        EXPECT_NEAR(static_cast<double>(chart.YLow), static_cast<double>(yLow), 1e-9);
        EXPECT_NEAR(static_cast<double>(chart.XHigh), static_cast<double>(xHigh), 1e-9);
        EXPECT_NEAR(static_cast<double>(chart.YHigh), static_cast<double>(yHigh), 1e-9);
    }
    // Every item on the chart lies within the samples it must keep, and the
    // first one starts a line instead of drawing in from the plot's corner.
    void ExpectChartWindow()
    {
        ASSERT_FALSE(chart.Items.empty());
        EXPECT_TRUE(chart.Items.front().Move);
        const double newest = m.SampleCount() - 1;
        for (const auto& it : chart.Items) {
            EXPECT_GE(it.X, newest - span);
            EXPECT_LE(it.X, newest);
        }
    }

    std::vector<std::string> Lines() const { return test::DatLines(m.Run()); }

    FakeSyncChart chart;
    std::int32_t span;
    SyncMeasurement m;
};

// A chart that keeps an hour, so that trimming shows in a few thousand
// samples instead of a week's.
class HourChartTest : public SyncMeasurementTest
{
  protected:
    HourChartTest() : SyncMeasurementTest(3600) {}
};

TEST_F(SyncMeasurementTest, FirstAndSecondTickFitTheView)
{
    m.Start();
    m.Sample(true, Raw(-12));
    ASSERT_EQ(chart.Items.size(), 2u);
    EXPECT_TRUE(chart.Items[0].Move);
    EXPECT_FALSE(chart.Items[1].Move);
    EXPECT_EQ(chart.Items[0].X, 0);
    EXPECT_EQ(chart.Items[1].Y, -12);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "0\t-12");
    ExpectRange(0, -12.11L, 1, -11.89L);
    EXPECT_EQ(chart.Redraws, 1);
    EXPECT_EQ(m.SampleCount(), 1);

    m.Sample(true, Raw(8));
    EXPECT_EQ(chart.Items.size(), 3u);
    ExpectRange(0, -13, 1, 9); // height 20, margin 1
    EXPECT_EQ(Lines()[1], "1\t8");
}

TEST_F(SyncMeasurementTest, ReadingsAreSigned16Bit)
{
    m.Start();
    m.Sample(true, 0x8000);
    m.Sample(true, 0x7FFF);
    EXPECT_EQ(chart.Items[1].Y, -32768);
    EXPECT_EQ(chart.Items[2].Y, 32767);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0\t-32768", "1\t32767"}));
}

TEST_F(SyncMeasurementTest, FailedReadingsAreGapsNotZeros)
{
    m.Start();
    m.Sample(true, Raw(5));
    m.Sample(false, 0);
    m.Sample(false, 0);
    m.Sample(true, Raw(7));
    m.Sample(true, Raw(9));
    EXPECT_EQ(m.SampleCount(), 5);
    EXPECT_EQ(m.MissedCount(), 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0\t5", "3\t7", "4\t9"}));
    // The line breaks: the sample after the gap starts a new one.
    ASSERT_EQ(chart.Items.size(), 5u);
    EXPECT_TRUE(chart.Items[2].Move);
    EXPECT_EQ(chart.Items[2].X, 3);
    for (const auto& it : chart.Items)
        EXPECT_NE(it.Y, 0);
    ExpectRange(0, 5 - 0.2L, 4, 9 + 0.2L);

    m.Start(); // a new run counts afresh
    EXPECT_EQ(m.MissedCount(), 0);
}

TEST_F(SyncMeasurementTest, SilentBoxFromTheStartDrawsNothing)
{
    m.Start();
    for (int i = 0; i < 5; ++i)
        m.Sample(false, 0);
    EXPECT_TRUE(chart.Items.empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m.MissedCount(), 5);
    // The missed samples 0 to 4 show as empty space.
    ExpectRange(0, -0.11L, 4, 0.11L);
    // The first good sample after the gap: the single-sample height, and the
    // gap before it still in view.
    m.Sample(true, Raw(40));
    ExpectRange(0, 39.89L, 6, 40.11L);
}

TEST_F(SyncMeasurementTest, MissesAtTheEndStayInView)
{
    m.Start();
    m.Sample(true, Raw(10));
    m.Sample(true, Raw(30));
    for (int i = 0; i < 3; ++i)
        m.Sample(false, 0);
    ExpectRange(0, 9, 4, 31);
    chart.Fit(); // as a double click does
    ExpectRange(0, 9, 4, 31);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0\t10", "1\t30"})); // the file is unchanged
}

// Equal bounds would leave the axis nothing to label: samples of no height
// get the register's resolution, 1 us, above and below.
TEST_F(SyncMeasurementTest, AllEqualSamplesGetAMarginOfOneMicrosecond)
{
    m.Start();
    for (int i = 0; i < 4; ++i)
        m.Sample(true, 0);
    ExpectRange(0, -1, 3, 1);
    m.Start();
    for (int i = 0; i < 3; ++i)
        m.Sample(true, Raw(100));
    ExpectRange(0, 99, 2, 101);
}

TEST_F(HourChartTest, ChartKeepsTheLast3601SampleNumbers)
{
    m.Start();
    for (int i = 0; i <= 3599; ++i)
        m.Sample(true, Raw(i % 100));
    EXPECT_EQ(chart.Items.size(), 3601u); // the move and 3600 lines
    m.Sample(true, Raw(1));               // sample 3600: still 0..3600
    EXPECT_EQ(chart.Items.size(), 3602u);
    EXPECT_EQ(chart.Items.front().X, 0);
    m.Sample(true, Raw(2)); // sample 3601: sample 0 leaves
    EXPECT_EQ(chart.Items.size(), 3601u);
    EXPECT_EQ(chart.Items.front().X, 1);
    ExpectChartWindow();
    EXPECT_EQ(chart.XLow, 1);
    EXPECT_EQ(chart.XHigh, 3601);
    for (int i = 0; i < 50; ++i)
        m.Sample(true, Raw(i));
    EXPECT_EQ(chart.Items.size(), 3601u);
    ExpectChartWindow();
    EXPECT_EQ(Lines().size(), 3652u); // the log grows on
}

TEST_F(HourChartTest, TrimmingCountsSampleNumbersAcrossGaps)
{
    m.Start();
    for (int i = 0; i < 4000; ++i)
        m.Sample(i % 7 != 3, Raw(i % 50 + 1)); // every seventh reading fails
    ExpectChartWindow();
    EXPECT_EQ(chart.Items.back().X, 3999);
    // A line starts exactly where a gap ends (and at the chart's head); no
    // failed sample is drawn.
    for (std::size_t k = 1; k < chart.Items.size(); ++k) {
        const int x = static_cast<int>(chart.Items[k].X);
        EXPECT_NE(x % 7, 3);
        const bool afterGap = (x - 1) % 7 == 3;
        EXPECT_EQ(chart.Items[k].Move, afterGap && chart.Items[k - 1].X != x) << "item " << k;
    }
    EXPECT_EQ(chart.XLow, 399);
}

// The run keeps every sample, far past the 100,000 that a list of lines in
// memory once held; the chart holds them all (up to a week) while the view
// follows the last hour.
TEST_F(SyncMeasurementTest, TheRunAndTheChartKeepEverySampleAndTheViewFollowsTheLastHour)
{
    chart.FitEachSample = false; // fitted once, at the end
    m.Start();
    for (int i = 0; i <= 100001; ++i)
        m.Sample(i % 1000 != 999, Raw(i & 0xFF), 1000LL * i);
    EXPECT_EQ(m.SampleCount(), 100002);
    ASSERT_EQ(m.Run().Count(), 100002);
    EXPECT_EQ(m.Run().Waiting(), 0);
    // 99,902 samples drawn in 101 lines, each begun by a move.
    ASSERT_EQ(chart.Items.size(), 99902u + 101u);
    EXPECT_EQ(m.ChartItemCount(), chart.Items.size());
    EXPECT_EQ(chart.Items.front().X, 0);
    EXPECT_EQ(chart.Items.back().X, 100001);
    ExpectChartWindow();
    chart.Fit();
    EXPECT_EQ(chart.XLow, 100001 - 3600);
    EXPECT_EQ(chart.XHigh, 100001);
    // Sample by sample from the file, the records are the readings in order.
    std::int32_t next = 0, wrong = 0;
    m.Run().ForEach(0, m.Run().Count(), [&](const SampleRecord& r) {
        const bool ok = next % 1000 != 999;
        if (!(r == SampleRecord{next, 1000LL * next, ok, ok ? static_cast<double>(next & 0xFF) : 0})) ++wrong;
        ++next;
    });
    EXPECT_EQ(next, 100002);
    EXPECT_EQ(wrong, 0);
    for (std::int64_t n : {0, 100000, 100001, 99999, 1023, 1024})
        EXPECT_EQ(m.Run().At(n).Number, n);
    EXPECT_EQ(m.Statistics().Count(), 100002 - 100);
}

// Trimming by sample number keeps the item count the measurement reports
// equal to the chart's, whether the cut falls inside a line, on its first
// point or in a gap.
TEST_F(HourChartTest, TheItemCountFollowsTheChartThroughEveryKindOfCut)
{
    chart.FitEachSample = false;
    m.Start();
    for (int i = 0; i < 3 * 3600 + 50; ++i) {
        // Lines of 1 to 11 samples between gaps of 1 to 3.
        const int phase = i % 17;
        m.Sample(phase > 2 && phase != 9, Raw(i % 300));
        ASSERT_EQ(m.ChartItemCount(), chart.Items.size()) << "sample " << i;
    }
    ExpectChartWindow();
}

TEST_F(SyncMeasurementTest, StopKeepsTheRunAndStartReplacesIt)
{
    EXPECT_FALSE(m.HasLines());
    m.Start();
    EXPECT_TRUE(m.Measuring());
    m.Sample(true, Raw(3));
    m.Sample(true, Raw(4));
    m.Stop();
    EXPECT_FALSE(m.Measuring());
    EXPECT_EQ(m.SampleCount(), 2);
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_EQ(chart.Items.size(), 3u);

    m.Start();
    EXPECT_EQ(m.SampleCount(), 0);
    EXPECT_TRUE(m.HasLines());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(chart.Items.empty());
    EXPECT_EQ(m.Run().Count(), 0);
}

TEST_F(SyncMeasurementTest, FitWithoutSamplesShowsTheUnitView)
{
    const int redraws = chart.Redraws;
    chart.Fit();
    ExpectRange(0, -0.11L, 1, 0.11L);
    EXPECT_EQ(chart.Redraws, redraws + 1);
}

TEST_F(SyncMeasurementTest, FitAfterSamplesRestoresTheDataView)
{
    m.Start();
    m.Sample(true, Raw(10));
    m.Sample(true, Raw(30));
    chart.XLow = chart.YLow = -5; // the operator zoomed
    chart.XHigh = chart.YHigh = 5;
    chart.Fit();
    ExpectRange(0, 9, 1, 31);
    EXPECT_EQ(m.SampleCount(), 2); // nothing read, added or counted
    EXPECT_EQ(chart.Items.size(), 3u);
}

TEST_F(SyncMeasurementTest, StatisticsCoverTheRunsGoodSamplesOnly)
{
    m.Start();
    for (int v : {2, 4, 4, 4, 5, 5, 7, 9})
        m.Sample(true, Raw(v));
    m.Sample(false, 0); // a miss is no zero
    const OffsetStatistics& s = m.Statistics();
    EXPECT_EQ(s.Count(), 8);
    EXPECT_DOUBLE_EQ(s.Mean(), 5);
    EXPECT_NEAR(s.StandardDeviation(), 2.138089935299395, 1e-12); // sample deviation, n - 1
    EXPECT_EQ(s.Min(), 2);
    EXPECT_EQ(s.Max(), 9);

    m.Start();
    m.Sample(true, Raw(-32768));
    EXPECT_EQ(m.Statistics().Count(), 1);
    EXPECT_EQ(m.Statistics().Min(), -32768);
    EXPECT_EQ(m.Statistics().StandardDeviation(), 0);
}

// The readout names a sample and the value measured for it, never a value
// read off the pointer's height.
TEST_F(SyncMeasurementTest, TheReadoutNamesTheNearestSampleAndItsValue)
{
    EXPECT_EQ(SampleReadout(m.Run(), 0, false, "."), "") << "no run";
    m.Start();
    EXPECT_EQ(SampleReadout(m.Run(), 0, false, "."), "") << "no sample yet";
    for (int v : {-70, -72, 15})
        m.Sample(true, Raw(v));
    m.Sample(false, 0);
    m.Sample(true, Raw(-32768));
    const struct
    {
        double X;
        bool Elapsed;
        const char* Text;
    } cases[] = {
        {1, false, "Sample 1   Offset -72 us"},
        {1.4, false, "Sample 1   Offset -72 us"},
        {1.6, false, "Sample 2   Offset 15 us"},
        {3, false, "Sample 3   missed"},
        {-40, false, "Sample 0   Offset -70 us"},
        {99, false, "Sample 4   Offset -32768 us"},
        {2, true, "Elapsed 0:00:02   Offset 15 us"},
        {3.2, true, "Elapsed 0:00:03   missed"},
        {std::nan(""), false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleReadout(m.Run(), c.X, c.Elapsed, "."), c.Text) << c.X;
    for (int i = 5; i < 3 * 3600 + 125; ++i)
        m.Sample(true, Raw(i % 100));
    EXPECT_EQ(SampleReadout(m.Run(), 3 * 3600 + 124, true, "."), "Elapsed 3:02:04   Offset 24 us");
    EXPECT_EQ(SampleReadout(m.Run(), 3, false, "."), "Sample 3   missed")
        << "also before the chart's last hour";
}

TEST(OffsetStatisticsTest, StayPreciseFarFromZero)
{
    // A naive sum of squares loses the spread of values near a large offset.
    OffsetStatistics s;
    for (int i = 0; i < 100000; ++i)
        s.Add(30000 + (i % 2 == 0 ? 0.5 : -0.5));
    EXPECT_NEAR(s.Mean(), 30000, 1e-9);
    EXPECT_NEAR(s.StandardDeviation(), std::sqrt(0.25 * 100000 / 99999), 1e-9);
}

} // namespace
} // namespace zyntra
