// A saved run on the window's chart: drawn with its gaps, shown over any
// span of sample numbers (the views the chart's menu offers), and the
// tolerance's limit lines on real raster bitmaps.
#include "app/run_chart.h"
#include "app/stored_settings.h"
#include "platform/qt/qt_canvas.h"
#include "support/qt_services.h"

#include <gtest/gtest.h>

#include <vector>

namespace zyntra {
namespace {

class RunChart : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ApplyLinavo1Settings(chart);
        chart.SetBounds(kLinavo1Width, kLinavo1Height);
        chart.WindowCreated();
    }
    struct Item
    {
        bool Move;
        double X, Y;
        friend bool operator==(const Item&, const Item&) = default;
    };
    std::vector<Item> Items() const
    {
        std::vector<Item> items;
        for (int i = 0; i < chart.ItemCount(); ++i)
            items.push_back({chart.Item(i).Kind == ikMoveTo, chart.Item(i).X, chart.Item(i).Y});
        return items;
    }
    // Rows of the plot that are mostly the limit lines' colour.
    std::vector<int> LimitRows()
    {
        chart.Paint();
        std::vector<int> rows;
        const TRect plot = chart.PlotArea();
        for (int y = plot.Top; y <= plot.Bottom; ++y) {
            int n = 0;
            for (int x = plot.Left; x <= plot.Right; ++x)
                n += chart.FrameBitmap().PixelAt(x, y) == ColorToRGB(kLimitLineColor);
            if (n > (plot.Right - plot.Left) / 2) rows.push_back(y);
        }
        return rows;
    }
    Services services = test::QtDrawingServices();
    TLinavo chart{services};
};

TEST_F(RunChart, ARunIsDrawnAsTheMeasurementDrewItWithItsGaps)
{
    const struct
    {
        std::vector<SampleRecord> Records;
        std::vector<Item> Expected;
    } cases[] = {
        {{{0, 0, true, 5}, {1, 0, true, 6}, {2, 0, true, 7}},
         {{true, 0, 5}, {false, 0, 5}, {false, 1, 6}, {false, 2, 7}}},
        // A missed row and a skipped number both break the line.
        {{{0, 0, true, 5}, {1, 0, false, 0}, {2, 0, true, 7}, {4, 0, true, 9}},
         {{true, 0, 5}, {false, 0, 5}, {true, 2, 7}, {false, 2, 7}, {true, 4, 9}, {false, 4, 9}}},
        {{{3, 0, false, 0}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        chart.MoveToPoint(99, 99); // an earlier run goes
        DrawRun(chart, c.Records);
        EXPECT_EQ(Items(), c.Expected);
    }
}

TEST_F(RunChart, SpansShowExactlyTheSampleNumbersWithTheirOffsetsFitted)
{
    std::vector<SampleRecord> run;
    for (int n = 0; n < 7200; ++n)
        run.push_back({n, 0, true, n < 3600 ? 0.0 : static_cast<double>(n - 3600) / 36});
    DrawRun(chart, run);
    const struct
    {
        double From, To;
        double YLow, YHigh;
    } cases[] = {
        {0, 7199, -4.99861, 104.97083},    // the whole run: 0..99.97 us with 5 % each way
        {6899, 7199, 91.22222, 100.38889}, // the last 5 minutes
        {0, 3599, -1, 1},                  // a steady stretch gets 1 us each way
        {100, 100, -0.11, 0.11},           // one sample: a unit wide view, 0.1 us each way
    };
    for (const auto& c : cases) {
        ShowSampleSpan(chart, c.From, c.To);
        EXPECT_EQ(chart.ScaleX(1).RangeLow(), c.From);
        EXPECT_EQ(chart.ScaleX(1).RangeHigh(), c.To > c.From ? c.To : c.From + 1);
        EXPECT_NEAR(chart.ScaleY(1).RangeLow(), c.YLow, 1e-4) << c.From;
        EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), c.YHigh, 1e-4) << c.From;
    }
    double first, last;
    ASSERT_TRUE(DataSpan(chart, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 7199);
}

TEST_F(RunChart, LimitLinesLieAtTheLimitsAndGoWhenTurnedOff)
{
    std::vector<SampleRecord> run;
    for (int n = 0; n < 100; ++n)
        run.push_back({n, 0, true, n % 2 ? 100.0 : -100.0});
    DrawRun(chart, run);
    ShowSampleSpan(chart, 0, 99);
    EXPECT_TRUE(LimitRows().empty());
    SetLimitLines(chart, 50);
    const std::vector<int> rows = LimitRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], chart.WorldToPixel(1, 0, 50).Y);
    EXPECT_EQ(rows[1], chart.WorldToPixel(1, 0, -50).Y);
    // Limits beyond the view are not drawn at its edge.
    SetLimitLines(chart, 500);
    EXPECT_TRUE(LimitRows().empty());
    SetLimitLines(chart, 0);
    EXPECT_TRUE(LimitRows().empty());
}

} // namespace
} // namespace zyntra
