// Painting on real raster bitmaps: surround, shadow, caption, grid, plot
// background and the repaint paths.
#include "chart/linavo.h"
#include "platform/recording_canvas.h"
#include "stored_chart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// Each test starts from the stored layout with its window created, so every paint renders at once.
// Px reads the frame bitmap and PlotPx the plot bitmap, whose pixel (0, 0) lies at (LRim, TRim) on
// the frame, as the data-line test checks on both.
class PaintTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testing::ApplyStoredLayout(c);
        // Before WindowCreated the chart renders nothing, as the window and loading test shows, so
        // without this call the bitmaps read here would never be painted.
        c.WindowCreated();
    }
    TColor Px(int x, int y) { return c.FrameBitmap().PixelAt(x, y); }
    TColor PlotPx(int x, int y) { return c.PlotBitmap().PixelAt(x, y); }

    TLinavo c;
};

// The loops cover the frame's outermost columns, 0 and 680, and rows, 0 and 280. At width zero
// every one of them is button face, so neither a shadow band nor the black outline is drawn.
TEST_F(PaintTest, NoShadowAndNoOutlineAtWidthZero)
{
    c.SetShadowWidth(0);
    c.Paint();
    // The system colour is turned into its RGB value, which is the form PixelAt gives for a pixel.
    const TColor face = ColorToRGB(clBtnFace);
    for (int y = 0; y < 281; ++y) {
        ASSERT_EQ(Px(680, y), face) << y;
        ASSERT_EQ(Px(0, y), face) << y;
    }
    for (int x = 0; x < 681; ++x) {
        ASSERT_EQ(Px(x, 280), face) << x;
        ASSERT_EQ(Px(x, 0), face) << x;
    }
}

// Left at the stored width and style, the shadow runs along the right and bottom edges. At the top
// right and bottom left, where the offset bands do not reach, two by two squares show the shadow's
// background colour rather than the button face.
TEST_F(PaintTest, FlyingShadowLeavesTheCornersInShadowBakColor)
{
    c.SetShadowBakColor(clYellow);
    c.SetShadowColor(clTeal);
    c.Paint();
    // Top right and bottom left, outside the outline and the shadow's edge.
    for (const TPoint p : {TPoint{679, 0}, TPoint{680, 0}, TPoint{679, 1}, TPoint{680, 1}, TPoint{0, 279},
                           TPoint{1, 279}, TPoint{0, 280}, TPoint{1, 280}})
        EXPECT_EQ(Px(p.X, p.Y), clYellow) << p.X << "," << p.Y;
    // The bands, offset by S-1 with square ends.
    EXPECT_EQ(Px(2, 279), clTeal);
    EXPECT_EQ(Px(340, 280), clTeal);
    EXPECT_EQ(Px(680, 2), clTeal);
    EXPECT_EQ(Px(679, 140), clTeal);
    // The black outline of the control.
    EXPECT_EQ(Px(0, 0), clBlack);
    // The outline's right and bottom edges lie at 678, which leaves columns and rows 679 and 680
    // to the shadow bands.
    EXPECT_EQ(Px(678, 100), clBlack);
    EXPECT_EQ(Px(300, 278), clBlack);
    EXPECT_EQ(Px(0, 150), clBlack);
}

TEST_F(PaintTest, BoxShadowHasSlantedEndsAndAnOutline)
{
    c.SetShadowWidth(6);
    c.SetShadowStyle(ssBox);
    c.SetShadowColor(clTeal);
    c.Paint();
    const TColor bak = ColorToRGB(clBtnFace);
    // The band starts at the chart's corner and runs down at 45 degrees.
    EXPECT_EQ(Px(1, 280), bak);
    EXPECT_EQ(Px(3, 277), clTeal);
    EXPECT_EQ(Px(679, 3), bak) << "the slanted end";
    EXPECT_EQ(Px(679, 10), clTeal);
    // The flying shadow left (340, 280) teal; the box style's black outline takes the frame's last
    // row instead.
    EXPECT_EQ(Px(340, 280), clBlack) << "outlined in black";
}

TEST_F(PaintTest, CaptionSitsCentredFourPixelsBelowTheTop)
{
    // The recording canvas wraps the frame's canvas, so the caption's TextOut call and its
    // position can be read back.
    RecordingCanvas rec(&c.FrameBitmap().GetCanvas());
    c.PaintSurround(rec);
    const auto texts = rec.CallsOf(CanvasCall::TextOut);
    ASSERT_FALSE(texts.empty());
    const CanvasCall& caption = texts.front();
    ASSERT_EQ(caption.Text, "Sync [us]");
    const int w = rec.TextWidth("Sync [us]");
    EXPECT_EQ(caption.Points[0].Y, 4);
    // The plot spans 681 - 50 - 20 - 3 = 608 pixels from x = 50, the same sum as the placement
    // test's 401 - 50 - 20 - 4, whose last term is the shadow width. The caption's left edge is
    // therefore 50 + 304 = 354, less half the text's width.
    EXPECT_EQ(caption.Points[0].X, 50 + (681 - 50 - 20 - 3) / 2 - w / 2);

    c.Paint();
    const int h = c.FrameBitmap().GetCanvas().TextHeight("Sync [us]");
    const TColor face = ColorToRGB(clBtnFace);
    // Rows 1 to 3 above the text must stay button face, and the text's box must hold more than 20
    // black pixels, so a caption drawn higher, lower or not at all fails.
    int inked = 0;
    for (int x = caption.Points[0].X; x < caption.Points[0].X + w; ++x) {
        for (int y = 1; y < 4; ++y) // row 0 is the control's outline
            ASSERT_EQ(Px(x, y), face) << x << "," << y;
        for (int y = 4; y < 4 + h; ++y)
            inked += Px(x, y) == clBlack;
    }
    EXPECT_GT(inked, 20);
}

// No window is created here: PaintSurround is called straight on a bare recording canvas. Each of
// the 5 × 5 × 3 combinations must place the text at the offset (7, -5), plus the anchor's point,
// less the alignment's shift.
TEST(CaptionPlacement, EveryAnchorAndAlignment)
{
    TLinavo c;
    c.SetBounds(401, 300);
    c.SetShadowWidth(4); // rims 50, 20, 20, 40
    c.SetCaption("Cap");
    c.SetCaptionPosX(7);
    c.SetCaptionPosY(-5);
    RecordingCanvas rec;
    const int t = rec.TextWidth("Cap");
    // The plot is 401 - 50 - 20 - 4 = 327 wide, so its centre is 50 + 163 = 213 and its right edge
    // 377, while the control's own edges are 0 and 401.
    const struct
    {
        TCaptionAnchorHoriz anchor;
        int x;
    } horiz[] = {{cahControlLeft, 0},
                 {cahChartLeft, 50},
                 {cahChartCenter, 50 + 327 / 2},
                 {cahChartRight, 401 - 20 - 4},
                 {cahControlRight, 401}};
    // The plot is 300 - 20 - 40 - 4 = 236 high, so its centre is 20 + 118 = 138. Its bottom is
    // 260, the bottom rim's edge with the shadow below it left out.
    const struct
    {
        TCaptionAnchorVert anchor;
        int y;
    } vert[] = {{cavControlTop, 0},
                {cavChartTop, 20},
                {cavChartCenter, 20 + 236 / 2},
                {cavChartBottom, 300 - 40}, // without the shadow
                {cavControlBottom, 300}};
    // Right-justified text ends at the anchor, so it moves left by its whole width; centred text
    // moves left by half its width.
    const struct
    {
        TAlignment alignment;
        int shift;
    } aligns[] = {{taLeftJustify, 0}, {taRightJustify, t}, {taCenter, t / 2}};
    for (const auto& h : horiz) {
        for (const auto& v : vert) {
            for (const auto& a : aligns) {
                c.SetCaptionAnchorHoriz(h.anchor);
                c.SetCaptionAnchorVert(v.anchor);
                c.SetCaptionAlignment(a.alignment);
                rec.Clear();
                c.PaintSurround(rec);
                const auto texts = rec.CallsOf(CanvasCall::TextOut);
                ASSERT_FALSE(texts.empty());
                EXPECT_EQ(texts.front().Text, "Cap");
                EXPECT_EQ(texts.front().Points[0], (TPoint{7 + h.x - a.shift, -5 + v.y}))
                    << "anchors " << h.anchor << ", " << v.anchor << ", alignment " << a.alignment;
            }
        }
    }
}

// The expected numbers of vertical lines, horizontal lines and single grid pixels for one style,
// and the pen style its lines use.
struct GridCase
{
    GridStyleType style;
    int vertical, horizontal, points;
    TPenStyle pen;
};

TEST_F(PaintTest, EveryGridStyleDrawsItsLinesOrPoints)
{
    c.SetGridColor(clRed);
    c.SetGridDx(0.25);
    c.SetGridDy(0.5);
    c.SetLayerRange(1, 0, 0, 1, 1);
    c.MoveToPoint(0, 0);
    c.LineToPoint(1, 1);
    // On the 0 to 1 range, steps of 0.25 and 0.5 give vertical lines at 0, 0.25, 0.5 and 0.75 and
    // horizontal lines at 0 and 0.5, with none at the upper bound 1. The points style sets one
    // pixel at each of the 4 × 2 = 8 crossings.
    const GridCase cases[] = {
        {gsNone, 0, 0, 0, psSolid},       {gsPoints, 0, 0, 8, psSolid}, {gsVertLines, 4, 0, 0, psSolid},
        {gsHorizLines, 0, 2, 0, psSolid}, {gsLines, 4, 2, 0, psSolid},  {gsHorizDotLines, 0, 2, 0, psDot},
        {gsVertDotLines, 4, 0, 0, psDot}, {gsDotLines, 4, 2, 0, psDot},
    };
    // PaintData at offset (0, 0) draws in plot bitmap coordinates, so world values are mapped onto
    // the frame and the rims taken off.
    const auto gx = [&](double v) { return c.WorldToPixel(1, v, 0).X - c.LRim(); };
    const auto gy = [&](double v) { return c.WorldToPixel(1, 0, v).Y - c.TRim(); };
    for (const GridCase& g : cases) {
        SCOPED_TRACE(::testing::Message() << "grid style " << g.style);
        c.SetGridStyle(g.style);
        RecordingCanvas rec;
        c.PaintData(rec, 0, 0, false);
        std::vector<int> xs, ys;
        bool verticalFirst = true;
        for (const CanvasCall& call : rec.CallsOf(CanvasCall::LineTo)) {
            // Only red calls belong to the grid; the data line and the plot frame use other
            // colours.
            if (call.Pen.Color != clRed) continue;
            EXPECT_EQ(call.Pen.Style, g.pen);
            // Equal x at both ends marks a vertical line, which must run the whole height. A
            // horizontal line must run the whole width, from gx(0) to gx(1).
            if (call.PenPos.X == call.Points[0].X) {
                // From the y axis's RangeLow up to its RangeHigh.
                EXPECT_EQ(call.PenPos.Y, gy(0));
                EXPECT_EQ(call.Points[0].Y, gy(1));
                xs.push_back(call.Points[0].X);
                // This turns false if any vertical line follows a horizontal one, so all vertical
                // lines must come first.
                verticalFirst = verticalFirst && ys.empty();
            } else {
                EXPECT_EQ(call.PenPos.X, gx(0));
                EXPECT_EQ(call.Points[0].X, gx(1));
                ys.push_back(call.Points[0].Y);
            }
        }
        EXPECT_TRUE(verticalFirst);
        EXPECT_EQ(static_cast<int>(xs.size()), g.vertical);
        if (g.vertical) {
            EXPECT_EQ(xs, (std::vector<int>{gx(0), gx(0.25), gx(0.5), gx(0.75)}));
        }
        EXPECT_EQ(static_cast<int>(ys.size()), g.horizontal);
        if (g.horizontal) {
            EXPECT_EQ(ys, (std::vector<int>{gy(0), gy(0.5)}));
        }
        int points = 0;
        for (const CanvasCall& call : rec.CallsOf(CanvasCall::SetPixel)) {
            EXPECT_EQ(call.Color, clRed);
            ++points;
        }
        EXPECT_EQ(points, g.points);
        // The data after the grid: solid, in its own colour.
        const auto lines = rec.CallsOf(CanvasCall::Polyline);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Pen.Style, psSolid);
        EXPECT_EQ(lines[0].Pen.Color, clNavy);
    }

    // At most 1000 grid points, however dense the grid.
    c.SetGridStyle(gsPoints);
    // Steps of 0.01 would give 100 × 100 = 10000 crossings on this range, yet exactly 1000 pixels
    // are set.
    c.SetGridDx(0.01);
    c.SetGridDy(0.01);
    RecordingCanvas rec;
    c.PaintData(rec, 0, 0, false);
    EXPECT_EQ(rec.CallsOf(CanvasCall::SetPixel).size(), 1000u);
}

TEST_F(PaintTest, GridStopsBeforeTheUpperBound)
{
    c.SetGridColor(clRed);
    c.SetGridDx(0.25);
    c.SetGridDy(0.25);
    c.SetLayerRange(1, 0, 0, 1, 1);
    // The recording canvas wraps the plot bitmap's canvas, and the background is painted before
    // the data as in a full plot paint. The pixel checks below therefore read what this pass drew.
    RecordingCanvas rec(&c.PlotBitmap().GetCanvas());
    c.PaintPlotBackground(rec, 0, 0);
    c.PaintData(rec, 0, 0, false);
    std::vector<int> xs;
    for (const CanvasCall& call : rec.CallsOf(CanvasCall::LineTo)) {
        if (call.Pen.Color != clRed) continue;
        EXPECT_EQ(call.Pen.Style, psDot);
        if (call.Points[0].X == call.PenPos.X) xs.push_back(call.Points[0].X);
    }
    const auto gx = [&](double v) { return c.WorldToPixel(1, v, 0).X - c.LRim(); };
    EXPECT_EQ(xs, (std::vector<int>{gx(0), gx(0.25), gx(0.5), gx(0.75)}));

    // On the pixels: dotted lines inside, nothing of the grid at 1.
    const auto gy = [&](double v) { return c.WorldToPixel(1, 0, v).Y - c.TRim(); };
    // Counts the red pixels in column x between the first and last rows. Rows of horizontal grid
    // lines are skipped, so only a vertical line's dots are counted.
    const auto reds = [&](int x) {
        int n = 0;
        for (int y = 1; y < c.PlotBitmap().Height() - 1; ++y) {
            const bool horizontalLine = y == gy(0.25) || y == gy(0.5) || y == gy(0.75);
            n += !horizontalLine && PlotPx(x, y) == clRed;
        }
        return n;
    };
    for (double v : {0.25, 0.5, 0.75})
        EXPECT_GT(reds(gx(v)), 20) << v;
    // Neither the column at the upper bound nor the one to its left holds any grid dots.
    EXPECT_EQ(reds(gx(1)), 0);
    EXPECT_EQ(reds(gx(1) - 1), 0);
    EXPECT_EQ(PlotPx(gx(1), 100), clBlack) << "the plot frame";
}

// Negative steps down to -3 are kept and select the logarithmic patterns tested below. -4 is
// refused and leaves the earlier -3 in place.
TEST_F(PaintTest, GridDxBelowMinusThreeIsIgnored)
{
    c.SetGridDx(-3);
    EXPECT_EQ(c.GridDx(), -3);
    c.SetGridDx(-4);
    EXPECT_EQ(c.GridDx(), -3);
}

// NaN and both infinities are each refused, and each leaves the steps 0.25 and 0.5 set before.
TEST_F(PaintTest, GridStepsThatAreNoFiniteNumberAreRefused)
{
    c.SetGridStyle(gsLines);
    c.SetGridDx(0.25);
    c.SetGridDy(0.5);
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        c.SetGridDx(v);
        c.SetGridDy(v);
        EXPECT_EQ(c.GridDx(), 0.25) << v;
        EXPECT_EQ(c.GridDy(), 0.5) << v;
    }
    c.Paint(); // with the steps kept, under the sanitizers: no overflow
}

// Ranges at the edge of what a double holds map the grid to pixels beyond any
// bitmap; adding the plot's offset to them must not wrap round, nor give
// lines far longer than the plot (drawn dot by dot, they took seconds).
TEST_F(PaintTest, GridOfExtremeRangesStaysNearThePlot)
{
    const double max = std::numeric_limits<double>::max();
    c.SetLayerRange(1, -max, -max, max, max);
    c.SetGridStyle(gsLines);
    c.SetGridColor(clRed);
    c.SetGridDx(1e300);
    c.SetGridDy(std::numeric_limits<double>::denorm_min()); // the first line at -inf
    RecordingCanvas rec;
    c.PaintData(rec, 0, 0, false);
    int lines = 0;
    for (const CanvasCall& call : rec.CallsOf(CanvasCall::LineTo)) {
        if (call.Pen.Color != clRed) continue;
        ++lines;
        // Both ends of every red line must lie within one pixel of the plot bitmap, from -1 up to
        // its width or height.
        for (const TPoint p : {call.PenPos, call.Points[0]}) {
            EXPECT_GE(p.X, -1);
            EXPECT_LE(p.X, c.PlotBitmapWidth());
            EXPECT_GE(p.Y, -1);
            EXPECT_LE(p.Y, c.PlotBitmapHeight());
        }
    }
    EXPECT_GT(lines, 0);
}

// With a logarithmic x axis from 1 to 1000, each negative step picks a pattern within every
// decade, while a positive step is spaced evenly. In no case is a line drawn at the upper bound
// 1000.
TEST_F(PaintTest, LogarithmicGridSteps)
{
    c.SetLayerRange(1, 1, 0, 1000, 1);
    c.ScaleX(1).SetLogarithmic(true);
    ASSERT_TRUE(c.ScaleX(1).Logarithmic());
    c.SetGridStyle(gsVertLines);
    c.SetGridColor(clRed);
    struct Case
    {
        double dx;
        std::vector<double> at;
    };
    // -1 gives the decades, -2 gives 2, 5 and 10 within each decade without 1, and -3 gives every
    // whole multiple. The step 250 gives 250, 500 and 750.
    const Case cases[] = {
        {-1, {1, 10, 100}},
        {-2, {2, 5, 10, 20, 50, 100, 200, 500}},
        {-3, {1,  2,  3,  4,  5,   6,   7,   8,   9,   10,  20,  30,  40, 50,
              60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
        {250, {250, 500, 750}},
    };
    for (const Case& tc : cases) {
        c.SetGridDx(tc.dx);
        RecordingCanvas rec;
        c.PaintData(rec, 0, 0, false);
        std::vector<int> got;
        for (const CanvasCall& call : rec.CallsOf(CanvasCall::LineTo))
            if (call.Pen.Color == clRed) got.push_back(call.Points[0].X);
        std::vector<int> want;
        for (double v : tc.at)
            want.push_back(c.WorldToPixel(1, v, 0).X - c.LRim());
        EXPECT_EQ(got, want) << tc.dx;
    }
}

// No grid step is set here. The horizontal lines must fall on the y axis's short ticks, which the
// axes hand over only when they are painted.
TEST_F(PaintTest, GridAtTheAxisTicks)
{
    c.SetGridStyle(gsHorizLines);
    c.SetGridColor(clRed);
    c.SetLayerRange(1, 0, 0, 1, 1);
    c.Paint(); // draws the axes, which hand their ticks to the grid
    RecordingCanvas rec;
    c.PaintData(rec, 0, 0, false);
    std::vector<int> ys;
    for (const CanvasCall& call : rec.CallsOf(CanvasCall::LineTo))
        if (call.Pen.Color == clRed) ys.push_back(call.Points[0].Y);
    // Short ticks every 0.05 from 0, stopping before 1.
    ASSERT_EQ(ys.size(), 20u);
    EXPECT_EQ(ys.front(), c.WorldToPixel(1, 0, 0).Y - c.TRim());
    EXPECT_EQ(ys.back(), c.WorldToPixel(1, 0, 0.95).Y - c.TRim());
}

// A picture file that cannot be found has its name cleared by the paint and leaves the plot white.
TEST_F(PaintTest, MissingBackgroundPictureIsDropped)
{
    c.BackGroundImg().SetName("no-such-picture.png");
    c.Paint();
    EXPECT_EQ(c.BackGroundImg().Name(), "");
    EXPECT_EQ(PlotPx(100, 100), clWhite);
}

// Makes a 10 × 6 red picture with its top left 5 × 3 in blue and saves it in the temporary
// directory. The file name includes the process id, so runs in parallel use different files. The
// grid is turned off so that no grid pixel covers a sampled one.
class BackgroundPictureTest : public PaintTest
{
  protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        c.SetGridStyle(gsNone);
        path = std::filesystem::temp_directory_path() / ("linavo_bkg_" + std::to_string(::getpid()) + ".png");
        auto picture = CreateBitmap(10, 6);
        picture->GetCanvas().Brush().Color = clRed;
        picture->GetCanvas().FillRect({0, 0, 10, 6});
        picture->GetCanvas().Brush().Color = clBlue;
        picture->GetCanvas().FillRect({0, 0, 5, 3});
        ASSERT_TRUE(picture->SaveToFile(path.string()));
        // Without IncludePath, SetName keeps only the file's name, as the BakGndImg test shows, so
        // the path is switched on before the name is set.
        c.BackGroundImg().SetIncludePath(true);
        c.BackGroundImg().SetName(path.string());
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::filesystem::path path;
};

// The simple mode draws the picture once at the top left, so (2, 1) is blue, (7, 4) is red and
// (20, 20) is plain white background.
TEST_F(BackgroundPictureTest, SimpleStretchAndTile)
{
    c.BackGroundImg().SetFillMode(bfSimple);
    c.Paint();
    EXPECT_EQ(PlotPx(2, 1), clBlue);
    EXPECT_EQ(PlotPx(7, 4), clRed);
    EXPECT_EQ(PlotPx(20, 20), clWhite);

    // The tile mode repeats the picture every 10 by 6 pixels. (12, 7) and (602, 211) fall on (2,
    // 1) of a copy, since 602 mod 10 is 2 and 211 mod 6 is 1, and (17, 10) falls on (7, 4).
    c.BackGroundImg().SetFillMode(bfTile);
    c.Paint();
    EXPECT_EQ(PlotPx(12, 7), clBlue);
    EXPECT_EQ(PlotPx(17, 10), clRed);
    EXPECT_EQ(PlotPx(602, 211), clBlue);

    // The stretch mode scales the picture over the whole plot, so its blue quarter covers the
    // plot's top left quarter. Unlike a missing file's name, this name is kept after loading.
    c.BackGroundImg().SetFillMode(bfStretch);
    c.Paint();
    EXPECT_EQ(PlotPx(100, 50), clBlue);
    EXPECT_EQ(PlotPx(500, 200), clRed);
    EXPECT_EQ(c.BackGroundImg().Name(), path.string());
}

// OnChange fires once for each of the two SetName and two SetIncludePath calls, 4 in all. Turning
// IncludePath off again also shortens the name already kept.
TEST(BakGndImg, NameKeepsOnlyTheFileUnlessIncludePath)
{
    TBakGndImg img;
    int changes = 0;
    img.OnChange = [&](TObject*) { ++changes; };
    img.SetName("/some/dir/pic.bmp");
    EXPECT_EQ(img.Name(), "pic.bmp");
    img.SetIncludePath(true);
    img.SetName("/some/dir/pic.bmp");
    EXPECT_EQ(img.Name(), "/some/dir/pic.bmp");
    img.SetIncludePath(false);
    EXPECT_EQ(img.Name(), "pic.bmp");
    EXPECT_EQ(changes, 4);
}

// Setting the range paints the chart, so the navy line shows both at p on the frame and at p less
// the rims on the plot bitmap.
TEST_F(PaintTest, DataLineIsDrawnInItsColour)
{
    c.MoveToPoint(0, 0);
    for (int i = 1; i <= 100; ++i)
        c.LineToPoint(i, 5);
    c.SetLayerRange(0, 0, 0, 100, 10);
    const TPoint p = c.WorldToPixel(1, 50, 5);
    EXPECT_EQ(Px(p.X, p.Y), clNavy);
    EXPECT_EQ(PlotPx(p.X - c.LRim(), p.Y - c.TRim()), clNavy);
}

struct RenderCounts
{
    int scales = 0;
    int data = 0;
};

// Installs handlers that count full paints, through OnScalesRendered, and data passes, through
// OnBeforeRenderData. They hold counts by reference, so counts must stay alive while the chart can
// paint.
RenderCounts& Count(TCustomLinavo& c, RenderCounts& counts)
{
    c.OnScalesRendered = [&counts](TObject*, Canvas*&, int, int) { ++counts.scales; };
    c.OnBeforeRenderData = [&counts](TObject*, Canvas*&, int, int) { ++counts.data; };
    return counts;
}

// With AutoRedraw on, Redraw runs only the data pass (scales 0, data 1). With it off, Redraw
// paints everything and raises both counts.
TEST_F(PaintTest, RedrawRepaintsOnlyThePlotUnlessAutoRedrawIsOff)
{
    RenderCounts n;
    Count(c, n);
    c.Redraw();
    EXPECT_EQ(n.scales, 0);
    EXPECT_EQ(n.data, 1);
    c.SetAutoRedraw(false);
    c.Redraw();
    EXPECT_EQ(n.scales, 1);
    EXPECT_EQ(n.data, 2);
}

// LineToPoint alone leaves the frame as it was; only Redraw brings the new line onto it.
TEST_F(PaintTest, FastRedrawShowsNewDataOnTheFramePicture)
{
    c.SetLayerRange(0, 0, 0, 10, 10);
    c.MoveToPoint(0, 5);
    c.LineToPoint(10, 5);
    const TPoint p = c.WorldToPixel(1, 5, 5);
    EXPECT_NE(Px(p.X, p.Y), clNavy);
    c.Redraw();
    EXPECT_EQ(Px(p.X, p.Y), clNavy);
}

// Layer 0 sets every layer, and the 17 full paints are one for each of 16 layers plus one more.
TEST_F(PaintTest, SetLayerRangeOfAllLayersPaintsOncePerLayerAndOnceMore)
{
    RenderCounts n;
    Count(c, n);
    c.SetLayerRange(0, 0, 0, 5, 5);
    EXPECT_EQ(n.scales, 17) << "headless, every paint renders";
}

// A chart without a window renders nothing. WindowCreated and Loaded each paint once, while Paint
// renders nothing during loading or on a hidden chart.
TEST_F(PaintTest, NothingIsPaintedBeforeTheWindowExistsOrWhileLoading)
{
    TLinavo fresh;
    RenderCounts n;
    Count(fresh, n);
    fresh.SetLayerRange(0, 0, 0, 1, 1);
    fresh.Paint();
    EXPECT_EQ(n.scales, 0);
    fresh.WindowCreated();
    EXPECT_EQ(n.scales, 1);
    fresh.BeginLoading();
    fresh.Paint();
    EXPECT_EQ(n.scales, 1);
    fresh.Loaded();
    EXPECT_EQ(n.scales, 2);
    fresh.SetVisible(false);
    fresh.Paint();
    EXPECT_EQ(n.scales, 2);
}

// The hidden chart skips its own data pass, but the chart that uses its data still gets a full
// paint.
TEST_F(PaintTest, RedrawOfAnInvisibleChartStillRepaintsItsDataUsers)
{
    TLinavo user;
    user.WindowCreated();
    user.SetUseDataOf(&c);
    RenderCounts mine, theirs;
    Count(c, mine);
    Count(user, theirs);
    c.SetVisible(false);
    c.Redraw();
    EXPECT_EQ(mine.data, 0);
    EXPECT_EQ(theirs.scales, 1);
}

// ClearData turns the pixel the line had drawn back to the plot's white.
TEST_F(PaintTest, ClearDataEmptiesThePlotBitmap)
{
    c.SetLayerRange(0, 0, 0, 10, 10);
    c.MoveToPoint(0, 5);
    c.LineToPoint(10, 5);
    c.Redraw();
    const TPoint p = c.WorldToPixel(1, 5, 5);
    ASSERT_EQ(PlotPx(p.X - c.LRim(), p.Y - c.TRim()), clNavy);
    c.ClearData();
    EXPECT_EQ(PlotPx(p.X - c.LRim(), p.Y - c.TRim()), clWhite);
}

} // namespace
} // namespace zyntra
