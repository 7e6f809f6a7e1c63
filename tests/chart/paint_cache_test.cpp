// The screen's paint keeps what it drew around and under the data and draws
// it again only when it would change. Whatever changes, the picture must be
// the one painting everything afresh gives: each change of the table is made
// on a live chart, and its frame bitmap is compared pixel for pixel with the
// chart painted step by step onto new bitmaps.
#include "chart/linavo.h"
#include "platform/qt/qt_canvas.h"
#include "platform/services.h"
#include "stored_chart.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zyntra {
namespace {

double Sample(long i)
{
    return std::round(40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11);
}

// The whole control painted without anything kept: surround, plot
// background, grid and data, the plot copied in as the screen's paths do.
QImage PaintedAfresh(TCustomLinavo& c)
{
    const SystemPalette& colours = c.Context().Colours;
    auto frame = CreateBitmap(c.Width(), c.Height(), colours);
    c.PaintSurround(frame->GetCanvas());
    auto plot = CreateBitmap(c.PlotBitmapWidth(), c.PlotBitmapHeight(), colours);
    c.PaintPlotBackground(plot->GetCanvas(), 0, 0);
    c.PaintData(plot->GetCanvas(), 0, 0, false);
    frame->GetCanvas().Draw(c.LRim(), c.TRim(), *plot);
    auto& qt = static_cast<QtBitmap&>(*frame);
    qt.FinishDrawing();
    return qt.Image().copy();
}

QImage Shown(TCustomLinavo& c)
{
    auto& frame = static_cast<QtBitmap&>(c.FrameBitmap());
    frame.FinishDrawing();
    return frame.Image();
}

// "" when equal, else where and how the pictures first differ.
std::string FirstDifference(const QImage& shown, const QImage& fresh)
{
    if (shown.size() != fresh.size())
        return "size " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
               " instead of " + std::to_string(fresh.width()) + "x" + std::to_string(fresh.height());
    if (shown.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32)) return "";
    int differing = 0;
    std::string first;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                if (differing++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ") " +
                            QString::number(shown.pixel(x, y), 16).toStdString() + " instead of " +
                            QString::number(fresh.pixel(x, y), 16).toStdString();
            }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, first " + first;
}

class PaintCacheTest : public ::testing::Test
{
  public:
    void SetUp() override
    {
        testing::ApplyStoredLayout(c);
        c.WindowCreated();
        c.MoveToPoint(0, Sample(0));
        for (next = 1; next < 3601; ++next)
            c.LineToPoint(static_cast<double>(next), Sample(next));
        testing::FitLayersToData(c);
    }
    // The measurement's tick: a sample in, the oldest out, the ranges fitted.
    void Tick()
    {
        c.LineToPoint(static_cast<double>(next), Sample(next));
        ++next;
        c.RemoveFirstItem();
        testing::FitLayersToData(c);
    }

    // A sample that leaves the ranges as they are.
    void Append()
    {
        c.LineToPoint(static_cast<double>(next), Sample(next));
        ++next;
        c.Redraw();
    }

    // A dark theme's window and button colours; declared before the chart,
    // which keeps them by reference.
    Services dark = [] {
        Services s;
        s.Colours.Set(5, RGBColor(30, 30, 30));
        s.Colours.Set(15, RGBColor(53, 53, 53));
        s.Colours.Set(8, RGBColor(230, 230, 230));
        return s;
    }();
    TLinavo c;
    long next = 0;
};

struct Change
{
    const char* name;
    std::function<void(PaintCacheTest&, TLinavo&)> make;
};

TEST_F(PaintCacheTest, EveryChangeShowsWhatPaintingAfreshShows)
{
    // In order, on one chart, so each change meets what the ones before it
    // left kept.
    const std::vector<Change> changes = {
        {"a new sample", [](PaintCacheTest& t, TLinavo&) { t.Tick(); }},
        {"a minute of samples, moving ticks",
         [](PaintCacheTest& t, TLinavo&) {
             for (int i = 0; i < 60; ++i)
                 t.Tick();
         }},
        {"a range change", [](PaintCacheTest&, TLinavo& c) { c.SetLayerRange(0, 100, -80, 2000, 80); }},
        {"back to fitted", [](PaintCacheTest& t, TLinavo&) { t.Tick(); }},
        {"a fixed range ahead of the samples",
         [](PaintCacheTest& t, TLinavo& c) {
             c.SetLayerRange(0, static_cast<double>(t.next - 3000), -80, static_cast<double>(t.next + 600),
                             80);
         }},
        {"a sample within the fixed range", [](PaintCacheTest& t, TLinavo&) { t.Append(); }},
        {"another sample on the same background", [](PaintCacheTest& t, TLinavo&) { t.Append(); }},
        {"a third sample on the kept background", [](PaintCacheTest& t, TLinavo&) { t.Append(); }},
        {"the grid moving again", [](PaintCacheTest& t, TLinavo&) { t.Tick(); }},
        {"a sample after the grid moved", [](PaintCacheTest& t, TLinavo&) { t.Append(); }},
        {"the system colours of a dark theme", [](PaintCacheTest& t, TLinavo& c) { c.UseServices(t.dark); }},
        {"a sample in the dark theme", [](PaintCacheTest& t, TLinavo&) { t.Append(); }},
        {"another in the dark theme", [](PaintCacheTest& t, TLinavo&) { t.Append(); }},
        {"the plain colours again", [](PaintCacheTest&, TLinavo& c) { c.UseServices(Services::Plain()); }},
        {"a resize", [](PaintCacheTest&, TLinavo& c) { c.SetBounds(600, 320); }},
        {"a smaller size", [](PaintCacheTest&, TLinavo& c) { c.SetBounds(500, 240); }},
        {"the plot colour", [](PaintCacheTest&, TLinavo& c) { c.SetChartColor(clYellow); }},
        {"the window colour", [](PaintCacheTest&, TLinavo& c) { c.SetWindColor(clAqua); }},
        {"the grid colour", [](PaintCacheTest&, TLinavo& c) { c.SetGridColor(clRed); }},
        {"the plot frame colour", [](PaintCacheTest&, TLinavo& c) { c.SetChartFrameColor(clGreen); }},
        {"an axis colour", [](PaintCacheTest&, TLinavo& c) { c.Scale1X().SetColorScale(clBlue); }},
        {"the shadow colour", [](PaintCacheTest&, TLinavo& c) { c.SetShadowColor(clMaroon); }},
        {"the caption", [](PaintCacheTest&, TLinavo& c) { c.SetCaption("Offset [ms]"); }},
        {"a shorter caption, where the longer one was",
         [](PaintCacheTest&, TLinavo& c) { c.SetCaption("ms"); }},
        {"the axis inscription", [](PaintCacheTest&, TLinavo& c) { c.Scale1Y().SetScaleInscript("us"); }},
        {"the labels' decimals", [](PaintCacheTest&, TLinavo& c) { c.Scale1Y().SetDecPlaces(3); }},
        {"the font",
         [](PaintCacheTest&, TLinavo& c) {
             TFont f = c.Font();
             f.SetSize(f.Size() + 3);
             c.SetFont(f);
         }},
        {"the grid style", [](PaintCacheTest&, TLinavo& c) { c.SetGridStyle(gsLines); }},
        {"no grid", [](PaintCacheTest&, TLinavo& c) { c.SetGridStyle(gsNone); }},
        {"a grid of points", [](PaintCacheTest&, TLinavo& c) { c.SetGridStyle(gsPoints); }},
        {"the left margin", [](PaintCacheTest&, TLinavo& c) { c.SetLRim(70); }},
        {"the shadow width", [](PaintCacheTest&, TLinavo& c) { c.SetShadowWidth(8); }},
        {"a handler drawing under the grid",
         [](PaintCacheTest&, TLinavo& c) {
             c.SetGridStyle(gsDotLines);
             c.OnBeforeRenderData = [](TObject*, Canvas*& canvas, int, int) {
                 canvas->Brush().Color = clLime;
                 canvas->FillRect({10, 10, 60, 40});
             };
             c.Paint();
         }},
        {"a sample with the handler", [](PaintCacheTest& t, TLinavo&) { t.Tick(); }},
        {"the handler gone",
         [](PaintCacheTest&, TLinavo& c) {
             c.OnBeforeRenderData = nullptr;
             c.Paint();
         }},
        {"a last sample", [](PaintCacheTest& t, TLinavo&) { t.Tick(); }},
    };
    for (const Change& change : changes) {
        change.make(*this, c);
        EXPECT_EQ(FirstDifference(Shown(c), PaintedAfresh(c)), "") << "after " << change.name;
    }
}

TEST_F(PaintCacheTest, OnlyWhatChangedIsDrawnAgain)
{
    // Pixels no painting of the chart would leave: where they survive, that
    // place was not drawn again.
    const TPoint aside{3, 100};   // left of the plot, away from the axis labels
    const TPoint caption{354, 9}; // within the caption, centred over the plot
    Canvas& frame = c.FrameBitmap().GetCanvas();
    frame.SetPixel(aside.X, aside.Y, clFuchsia);
    frame.SetPixel(caption.X, caption.Y, clFuchsia);

    // The sample's fit keeps every range: nothing around the plot changes.
    c.LineToPoint(100, Sample(100));
    c.RemoveItem(c.ItemCount() - 1);
    testing::FitLayersToData(c);
    EXPECT_EQ(c.FrameBitmap().PixelAt(aside.X, aside.Y), clFuchsia) << "the surround was drawn again";
    EXPECT_EQ(c.FrameBitmap().PixelAt(caption.X, caption.Y), clFuchsia) << "the surround was drawn again";

    // A new caption is drawn where the old one was, and only there.
    c.SetCaption("Offset");
    EXPECT_EQ(c.FrameBitmap().PixelAt(aside.X, aside.Y), clFuchsia) << "drawn again away from the caption";
    EXPECT_NE(c.FrameBitmap().PixelAt(caption.X, caption.Y), clFuchsia) << "the old caption's place kept";
    frame.SetPixel(aside.X, aside.Y, ColorToRGB(c.WindColor()));
    EXPECT_EQ(FirstDifference(Shown(c), PaintedAfresh(c)), "");
}

TEST_F(PaintCacheTest, APictureLostByTheBitmapIsDrawnAgain)
{
    // A new pixel density empties the bitmaps without any setting changing.
    auto& frame = static_cast<QtBitmap&>(c.FrameBitmap());
    auto& plot = static_cast<QtBitmap&>(c.PlotBitmap());
    frame.SetPixelRatio(2);
    plot.SetPixelRatio(2);
    frame.SetPixelRatio(1);
    plot.SetPixelRatio(1);
    c.Paint();
    EXPECT_EQ(FirstDifference(Shown(c), PaintedAfresh(c)), "");
}

// A view of the last part of a long run (the last hour of a week) shows what
// a chart holding only that part shows: the hidden head of the run changes
// no pixel, whatever the pen.
TEST(PaintOfALongRun, TheHiddenHeadChangesNothingInTheView)
{
    for (int pen : {1, 2, 5}) {
        SCOPED_TRACE(pen);
        TLinavo week, tail;
        for (TLinavo* c : {&week, &tail}) {
            testing::ApplyStoredLayout(*c);
            c->WindowCreated();
            c->SetLineWidth(static_cast<std::uint8_t>(pen));
        }
        week.MoveToPoint(0, Sample(0));
        for (long i = 1; i < 40000; ++i)
            week.LineToPoint(static_cast<double>(i), Sample(i));
        // The tail starts well left of the view, so that it enters the plot
        // from the same hidden points.
        tail.MoveToPoint(36000 - 200, Sample(36000 - 200));
        for (long i = 36000 - 199; i < 40000; ++i)
            tail.LineToPoint(static_cast<double>(i), Sample(i));
        for (TLinavo* c : {&week, &tail}) {
            c->SetLayerRange(0, 36000, -80, 39999, 80);
            c->Redraw();
        }
        EXPECT_EQ(FirstDifference(PaintedAfresh(week), PaintedAfresh(tail)), "");
    }
}

} // namespace
} // namespace zyntra
