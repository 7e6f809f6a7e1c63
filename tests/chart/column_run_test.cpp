// Long line runs drawn by pixel columns, on real raster bitmaps: a thin pen
// gives exactly the picture of drawing every point, a wide pen one within a
// pixel of it, and a chart of many samples hands the canvas only a few
// points per column.
#include "chart/linavo.h"
#include "platform/recording_canvas.h"
#include "stored_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zyntra {
namespace {

struct RunCase
{
    const char* name;
    int samples;
    int penWidth;
    bool reversedX;    // the x axis runs from right to left
    int gapEvery;      // a single-sample gap (a move-to) every so many samples; 0: none
    int nanEvery;      // a NaN sample every so many samples; 0: none
    double spikeShare; // share of samples that jump far out
};

void PrintTo(const RunCase& rc, std::ostream* os)
{
    *os << rc.name;
}

std::vector<double> Samples(const RunCase& rc, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 3);
    std::uniform_real_distribution<double> share(0, 1);
    std::vector<double> ys;
    double y = 0;
    for (int i = 0; i < rc.samples; ++i) {
        y += step(rng);
        double v = y;
        if (share(rng) < rc.spikeShare) v += share(rng) < 0.5 ? 400 : -400;
        if (rc.nanEvery && i % rc.nanEvery == rc.nanEvery - 1) v = NAN;
        ys.push_back(v);
    }
    return ys;
}

// The plot bitmap's pixels, row by row.
std::vector<TColor> PlotPixels(TLinavo& c)
{
    const TBitmap& plot = c.PlotBitmap();
    std::vector<TColor> pixels;
    for (int y = 0; y < plot.Height(); ++y)
        for (int x = 0; x < plot.Width(); ++x)
            pixels.push_back(plot.PixelAt(x, y));
    return pixels;
}

// The plot bitmap of the samples. With everyPoint the items alternate
// between two classes, which draws the same picture but breaks every run, so
// the data pass takes each point on its own: the reference picture.
std::vector<TColor> Plot(const RunCase& rc, const std::vector<double>& ys, bool everyPoint)
{
    TLinavo c;
    testing::ApplyStoredLayout(c);
    c.WindowCreated();
    c.SetGridStyle(gsNone);
    c.SetLineWidth(static_cast<std::uint8_t>(rc.penWidth));
    c.SetDataColor(clRed);
    for (int i = 0; i < rc.samples; ++i) {
        if (everyPoint) c.SetClassDefault(static_cast<std::uint8_t>(i % 2));
        if (i == 0 || (rc.gapEvery && i % rc.gapEvery == 0))
            c.MoveToPoint(i, ys[i]);
        else
            c.LineToPoint(i, ys[i]);
    }
    double minX, minY, maxX, maxY;
    c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    if (rc.reversedX) std::swap(minX, maxX);
    c.SetLayerRange(0, minX, minY - 20, maxX, maxY + 20);
    c.Paint();
    return PlotPixels(c);
}

const RunCase Cases[] = {
    {"dense thin", 20000, 1, false, 0, 0, 0.0},
    {"dense thin, spikes", 20000, 1, false, 0, 0, 0.02},
    {"thin, single-sample gaps", 12000, 1, false, 97, 0, 0.01},
    {"thin, NaN samples", 12000, 1, false, 0, 301, 0.01},
    {"thin, reversed x axis", 15000, 1, true, 0, 0, 0.02},
    {"sparse thin", 400, 1, false, 0, 0, 0.05},
    {"width 2", 20000, 2, false, 0, 0, 0.02},
    {"width 3, gaps", 15000, 3, false, 131, 0, 0.02},
    {"width 4, reversed", 15000, 4, true, 0, 0, 0.02},
    {"width 5", 8000, 5, false, 0, 0, 0.05},
};

class ColumnRunTest : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(ColumnRunTest, DrawsThePictureOfEveryPoint)
{
    const RunCase& rc = GetParam();
    for (unsigned seed : {11u, 12u}) {
        const std::vector<double> ys = Samples(rc, seed);
        const std::vector<TColor> reduced = Plot(rc, ys, false);
        const std::vector<TColor> full = Plot(rc, ys, true);
        ASSERT_EQ(reduced.size(), full.size());
        const int width = 681 - 50 - 20 - 3 + 1;
        const int height = static_cast<int>(full.size()) / width;
        const auto red = [&](const std::vector<TColor>& px, int x, int y) {
            return x >= 0 && y >= 0 && x < width && y < height && px[y * width + x] == clRed;
        };
        const auto nearRed = [&](const std::vector<TColor>& px, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (red(px, x + dx, y + dy)) return true;
            return false;
        };
        int inked = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                inked += red(full, x, y);
                if (rc.penWidth == 1) {
                    ASSERT_EQ(reduced[y * width + x], full[y * width + x])
                        << rc.name << ", seed " << seed << ", pixel " << x << "," << y;
                } else {
                    // Joins differ where points were left out; nothing more.
                    if (red(reduced, x, y)) {
                        ASSERT_TRUE(nearRed(full, x, y)) << rc.name << " " << x << "," << y;
                    }
                    if (red(full, x, y)) {
                        ASSERT_TRUE(nearRed(reduced, x, y)) << rc.name << " " << x << "," << y;
                    }
                }
            }
        }
        EXPECT_GT(inked, width) << rc.name << ": the line is drawn at all";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ColumnRunTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(ColumnRun, ManySamplesReachTheCanvasAsAFewPointsPerColumn)
{
    TLinavo c;
    c.SetBounds(681, 281);
    c.MoveToPoint(0, 0);
    for (int i = 1; i < 200000; ++i)
        c.LineToPoint(i, std::sin(i * 0.01) * 100 + (i % 7));
    c.SetLayerRange(1, 0, -120, 199999, 120);
    RecordingCanvas rec;
    c.PaintData(rec, 0, 0, false);
    std::size_t points = 0;
    for (const CanvasCall& call : rec.Calls())
        if (call.Kind == CanvasCall::Op::Polyline) points += call.Points.size();
    const std::size_t columns = 681 - 50 - 20 + 1;
    EXPECT_GT(points, columns);
    EXPECT_LE(points, 4 * columns + 4 * (points / 200 + 1)) << "first, lowest, highest and last per column";
}

// A live chart keeps its columns' extents from one tick to the next; each
// tick's plot must be the one a chart holding the same items paints afresh,
// for noisy, spiky and NaN-holding traces, thin and wide pens.
TEST(ColumnRun, EachLiveTickPaintsWhatAFreshChartPaints)
{
    const RunCase live[] = {
        {"dense, spikes", 30000, 2, false, 0, 0, 0.01},
        {"thin, NaN samples", 30000, 1, false, 0, 997, 0.01},
    };
    for (const RunCase& rc : live) {
        const std::vector<double> ys = Samples(rc, 5);
        constexpr int N = 25000, Ticks = 40;
        const auto fill = [&](TLinavo& c, int from) {
            testing::ApplyStoredLayout(c);
            c.WindowCreated();
            c.SetGridStyle(gsNone);
            c.SetLineWidth(static_cast<std::uint8_t>(rc.penWidth));
            c.MoveToPoint(from, ys[from]);
            for (int i = from + 1; i < from + N; ++i)
                c.LineToPoint(i, ys[i]);
        };
        const auto plot = [](TLinavo& c) {
            c.SetLayerRange(0, c.Item(0).X, -300, c.Item(c.ItemCount() - 1).X, 300);
            c.Paint();
            return PlotPixels(c);
        };
        TLinavo c;
        fill(c, 0);
        plot(c);
        for (int t = 1; t <= Ticks; ++t) {
            // A tick, now and then two.
            for (int k = 0; k < (t % 7 == 0 ? 2 : 1); ++k) {
                c.LineToPoint(c.Item(c.ItemCount() - 1).X + 1, ys[static_cast<std::size_t>(c.Item(0).X) + N]);
                c.RemoveFirstItem();
            }
            TLinavo fresh;
            fill(fresh, static_cast<int>(c.Item(0).X));
            ASSERT_EQ(plot(c), plot(fresh)) << rc.name << ", tick " << t;
        }
    }
}

} // namespace
} // namespace zyntra
