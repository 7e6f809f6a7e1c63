// The window's chart shows every Y label whole, for offsets from -2,000,000
// to +2,000,000 us at every chart size the window allows: its left rim grows
// for the widest label. Checked on the recording canvas every picture is
// drawn through and in the metafile as a reader gets it.
#include "app/linavo_sync_chart.h"
#include "app/stored_settings.h"
#include "chart/linavo_export.h"
#include "chart/qt/linavo_picture.h"
#include "drawing/wmf_walk.h"
#include "platform/qt/qt_canvas.h"
#include "platform/recording_canvas.h"
#include "platform/textmeasure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zyntra::test {
namespace {

struct OffsetRun
{
    const char* Name;
    std::vector<double> Offsets;
};

// Chart widths of the window at its minimum, at 700, 800 and 940 pixels
// (its stored size) and maximised on a 1280-pixel screen.
constexpr int kChartWidths[] = {240, 441, 541, 681, 1021};

const OffsetRun kRuns[] = {
    {"first second, one sample", {-147}},
    {"near -12000", {-12000, -11998, -12003, -11997, -12001}},
    {"steady -12000", {-12000, -12000}},
    {"around zero", {-3, 2, 0, 1}},
    {"six digits", {-999998, -999999, -1000000}},
    {"full scale", {-2000000, 2000000, 0}},
    {"-2,000,000 alone", {-2000000}},
    {"+2,000,000 alone", {2000000}},
    {"just under two million", {1999990, 1999997}},
};

class LabelRoomPictures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InstallQtTextMeasurer();
        // No window: the chart is not painted on screen after every sample,
        // only drawn as the pictures below.
        ApplyLinavo1Settings(chart);
    }
    void Measure(const OffsetRun& run, int width)
    {
        chart.SetBounds(width, 281);
        LinavoSyncChart view(chart);
        view.ClearData();
        for (std::size_t i = 0; i < run.Offsets.size(); ++i) {
            if (i == 0)
                view.MoveToPoint(0, run.Offsets[i]);
            else
                view.LineToPoint(static_cast<double>(i), run.Offsets[i]);
            view.SampleTaken(static_cast<std::int32_t>(i));
        }
    }
    TLinavo chart;
};

TEST_F(LabelRoomPictures, EveryLabelIsWholeInsideTheChartAndReadsAValueOfTheAxis)
{
    for (const OffsetRun& run : kRuns) {
        for (int width : kChartWidths) {
            SCOPED_TRACE(std::string(run.Name) + ", chart " + std::to_string(width) + " px wide");
            Measure(run, width);
            RecordingCanvas canvas;
            {
                TLinavoPicture picture(chart, canvas, false);
                picture.Paint();
            }
            const double low = chart.Scale1Y().RangeLow(), high = chart.Scale1Y().RangeHigh();
            const double span = high - low;
            int yLabels = 0;
            for (const CanvasCall& c : canvas.CallsOf(CanvasCall::TextOut)) {
                const TPoint at = c.Points.front();
                const int right = at.X + MeasureTextWidth(c.Font, c.Text);
                EXPECT_GE(at.X, 0) << "\"" << c.Text << "\" cut at the left edge";
                EXPECT_LE(right, chart.Width()) << "\"" << c.Text << "\" cut at the right edge";
                EXPECT_GE(at.Y, 0) << c.Text;
                EXPECT_LE(at.Y + MeasureTextHeight(c.Font, c.Text), chart.Height()) << c.Text;
                if (right > chart.LRim()) continue; // not a Y label
                ++yLabels;
                // A cut label reads as another number: each must lie on the axis.
                char* end = nullptr;
                const double value = std::strtod(c.Text.c_str(), &end);
                ASSERT_NE(end, c.Text.c_str()) << "\"" << c.Text << "\" is no number";
                EXPECT_GE(value, low - span * 0.01) << c.Text;
                EXPECT_LE(value, high + span * 0.01) << c.Text;
            }
            EXPECT_GE(yLabels, 2) << "the Y axis shows its labels";
            // The plot keeps most of the chart.
            EXPECT_LE(chart.LRim(), 50 + 40);

            // The metafile as a reader gets it: each text starts inside the
            // picture and its character advances end inside it.
            testing::WmfFile file;
            std::string error;
            ASSERT_TRUE(testing::WalkWmf(RenderMetafile(chart, false), file, error)) << error;
            for (const testing::WmfRecord& r : file.Records) {
                if (r.Function != 0x0A32) continue;
                const int x = r.S(1), length = r.S(2);
                int advance = 0;
                const std::size_t dx = 4 + (static_cast<std::size_t>(length) + 1) / 2;
                for (std::size_t i = dx; i < r.Params.size() && i < dx + static_cast<std::size_t>(length);
                     ++i)
                    advance += r.S(i);
                EXPECT_GE(x, 0);
                EXPECT_LE(x + advance, chart.Width());
                if (x + advance > chart.LRim()) continue;
                std::string text;
                for (int i = 0; i < length; ++i)
                    text +=
                        static_cast<char>(i % 2 == 0 ? r.Params[4 + i / 2] & 0xFF : r.Params[4 + i / 2] >> 8);
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                ASSERT_NE(end, text.c_str()) << "\"" << text << "\" is no number";
                EXPECT_GE(value, low - span * 0.01) << text;
                EXPECT_LE(value, high + span * 0.01) << text;
            }
        }
    }
}

TEST_F(LabelRoomPictures, TheRimGrowsForWideLabelsAndReturnsForNarrowOnes)
{
    Measure(kRuns[3], 681); // around zero: the stored 50 pixels suffice
    EXPECT_EQ(chart.LRim(), 50);
    Measure(kRuns[1], 681);
    EXPECT_GT(chart.LRim(), 50) << "room for -12000.0";
    const int wide = chart.LRim();
    // Pictures are drawn at the chart's own rims.
    EXPECT_EQ(chart.PlotArea().Left, wide);
    Measure(kRuns[3], 681);
    EXPECT_EQ(chart.LRim(), 50);
    // A component with its rims fixed keeps them.
    chart.SetLabelRoom(false);
    Measure(kRuns[1], 681);
    EXPECT_EQ(chart.LRim(), 50);
}

} // namespace
} // namespace zyntra::test
