// The Qt raster canvas on real bitmaps: the desktop's pixel conventions that
// the chart's and the axes' pixel arithmetic relies on.
#include "drawing/test_pattern.h"
#include "platform/canvas.h"
#include "platform/fonts.h"
#include "platform/qt/qt_canvas.h"
#include "platform/rasterize.h"
#include "platform/textmeasure.h"
#include "platform/wmf_canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace zyntra {
namespace {

// The inclusive extent of the pixels found, with how many there were. The bounds start inverted,
// so the first pixel found sets all four; with none found they stay inverted, which is why Empty
// looks at Count and not at the bounds.
struct Box
{
    int Left = 1 << 30, Top = 1 << 30, Right = -(1 << 30), Bottom = -(1 << 30); // inclusive
    int Count = 0;
    bool Empty() const { return Count == 0; }
};

// The pixels of a bitmap that differ from a background colour.
Box InkBox(const TBitmap& b, TColor background, const TRect* within = nullptr)
{
    // Scans every pixel row by row. When `within` is given (half-open, like TRect), pixels outside
    // it are skipped and not counted.
    Box box;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            if (within && (x < within->Left || x >= within->Right || y < within->Top || y >= within->Bottom))
                continue;
            // Any colour other than the exact background counts as ink, so a pixel blended only
            // slightly towards the background still widens the box.
            if (b.PixelAt(x, y) == background) continue;
            box.Left = std::min(box.Left, x);
            box.Top = std::min(box.Top, y);
            box.Right = std::max(box.Right, x);
            box.Bottom = std::max(box.Bottom, y);
            ++box.Count;
        }
    return box;
}

// Counts pixels of exactly this colour over the whole bitmap. The comparison gives 0 or 1, which
// is added straight to the count.
int CountColor(const TBitmap& b, TColor c)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += b.PixelAt(x, y) == c;
    return n;
}

// Only valid for bitmaps that are QtBitmaps. Comparing whole QImages lets a test ask whether two
// pictures are identical in one step.
QImage ImageOf(const TBitmap& b)
{
    return static_cast<const QtBitmap&>(b).Image();
}

// Each test gets a fresh 64×48 white bitmap. `c` is declared after `bmp` so that the bitmap exists
// before its canvas is taken: members are initialised in the order they are declared.
class Raster : public ::testing::Test
{
  protected:
    std::unique_ptr<TBitmap> bmp = CreateBitmap(64, 48);
    Canvas& c = bmp->GetCanvas();
};

// ---------------------------------------------------------------- lines

TEST_F(Raster, LinesLeaveOutTheirEndPixelInEveryDirection)
{
    const TPoint from{30, 24};
    // All eight directions from the start: level, upright, 45°, shallow and steep both ways, and
    // two single diagonal steps, (31,25) and (29,23), where only the start pixel is drawn.
    const TPoint ends[] = {{50, 24}, {10, 24}, {30, 40}, {30, 5}, {45, 39}, {15, 9},
                           {50, 30}, {12, 20}, {33, 44}, {27, 2}, {31, 25}, {29, 23}};
    for (const TPoint& to : ends) {
        // A fresh white picture for each end, while the canvas keeps its pen, so the counts below
        // see only this line.
        bmp->SetSize(64, 48);
        c.Pen().Color = clRed;
        c.MoveTo(from.X, from.Y);
        c.LineTo(to.X, to.Y);
        SCOPED_TRACE(::testing::Message() << "to (" << to.X << "," << to.Y << ")");
        EXPECT_EQ(c.PenPos(), to);
        EXPECT_EQ(c.GetPixel(from.X, from.Y), clRed) << "the start pixel is drawn";
        EXPECT_EQ(c.GetPixel(to.X, to.Y), clWhite) << "the end pixel is left out";
        // A line puts one pixel per step along its longer axis, counting the start but not the
        // end. For example, to (50,30) that is max(20, 6) = 20 red pixels.
        const int steps = std::max(std::abs(to.X - from.X), std::abs(to.Y - from.Y));
        EXPECT_EQ(CountColor(*bmp, clRed), steps) << "one pixel per step along the major axis";
        // Nothing may be drawn outside the box spanned by the two end points.
        const Box ink = InkBox(*bmp, clWhite);
        EXPECT_GE(ink.Left, std::min(from.X, to.X));
        EXPECT_LE(ink.Right, std::max(from.X, to.X));
        EXPECT_GE(ink.Top, std::min(from.Y, to.Y));
        EXPECT_LE(ink.Bottom, std::max(from.Y, to.Y));
    }
}

TEST_F(Raster, LineToItsOwnStartDrawsNothing)
{
    // Zero steps: not even the start pixel is drawn.
    c.MoveTo(5, 5);
    c.LineTo(5, 5);
    EXPECT_TRUE(InkBox(*bmp, clWhite).Empty());
}

TEST_F(Raster, ConsecutiveLinesJoinWithoutGapOrOverlap)
{
    // In XOR mode a pixel drawn twice would vanish, one left out stays white.
    c.Pen().Mode = pmXor;
    // White XOR white gives black, and a second pass brings back white. So the count of black
    // pixels is the number of pixels drawn an odd number of times.
    c.Pen().Color = clWhite;
    const std::vector<TPoint> path = {{5, 5}, {40, 5}, {40, 30}, {10, 42}, {10, 12}};
    c.MoveTo(path[0].X, path[0].Y);
    int steps = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        c.LineTo(path[i].X, path[i].Y);
        // Steps per segment: 35, 25, max(30, 12) = 30 and 30, which adds up to 120 black pixels if
        // every pixel is drawn exactly once.
        steps += std::max(std::abs(path[i].X - path[i - 1].X), std::abs(path[i].Y - path[i - 1].Y));
    }
    EXPECT_EQ(CountColor(*bmp, clBlack), steps);
    // (40,5) ends the first segment, which leaves it out, and starts the second, which draws it,
    // so it toggles once.
    EXPECT_EQ(c.GetPixel(40, 5), clBlack) << "a corner is drawn once, by the segment that starts there";
    // The path's last point is the end of the last segment and is never drawn.
    EXPECT_EQ(c.GetPixel(10, 12), clWhite);
}

TEST_F(Raster, PolylineMatchesItsLinesAndKeepsThePenPosition)
{
    const std::vector<TPoint> path = {{3, 40}, {20, 10}, {21, 30}, {60, 31}};
    c.Pen().Color = clNavy;
    // Polyline draws from its own first point and must leave the pen where MoveTo put it.
    c.MoveTo(1, 1);
    c.Polyline(path);
    EXPECT_EQ(c.PenPos(), (TPoint{1, 1}));
    // The same path drawn segment by segment on a second bitmap must give exactly the same
    // picture.
    auto other = CreateBitmap(64, 48);
    Canvas& o = other->GetCanvas();
    o.Pen().Color = clNavy;
    o.MoveTo(path[0].X, path[0].Y);
    for (std::size_t i = 1; i < path.size(); ++i)
        o.LineTo(path[i].X, path[i].Y);
    EXPECT_EQ(ImageOf(*bmp), ImageOf(*other));
    EXPECT_EQ(c.GetPixel(60, 31), clWhite) << "the last point is left out";
}

TEST_F(Raster, WidePensAreRoundAndCoverBothEnds)
{
    // A width of 3 covers one row on each side of the line's row. The rows two away from it stay
    // white.
    c.Pen().Width = 3;
    c.Pen().Color = clMaroon;
    c.MoveTo(10, 20);
    c.LineTo(40, 20);
    for (int y = 19; y <= 21; ++y)
        EXPECT_EQ(c.GetPixel(25, y), clMaroon) << y;
    EXPECT_EQ(c.GetPixel(25, 17), clWhite);
    EXPECT_EQ(c.GetPixel(25, 23), clWhite);
    EXPECT_EQ(c.GetPixel(10, 20), clMaroon);
    // Unlike a thin line, the wide pen also covers the end point.
    EXPECT_EQ(c.GetPixel(40, 20), clMaroon) << "a wide pen's round end covers the end point";
    const Box ink = InkBox(*bmp, clWhite);
    // The round ends may reach at most two pixels past each end point.
    EXPECT_GE(ink.Left, 8);
    EXPECT_LE(ink.Right, 42);
}

// The desktop's cosmetic styles: dot 3/3, dash 18/6, dash-dot 9/6/3/6, with
// the gaps in the brush colour while the brush is solid.
TEST_F(Raster, StyledThinPensFollowTheDesktopPatterns)
{
    struct Case
    {
        TPenStyle style;
        // Pixel i along the line takes character i modulo the period's length.
        const char* pattern; // one period, '#' pen, '.' gap
    };
    const Case cases[] = {{psDot, "###..."},
                          {psDash, "##################......"},
                          {psDashDot, "#########......###......"},
                          {psDashDotDot, "#########...###...###..."}};
    for (const Case& k : cases) {
        for (bool opaque : {true, false}) {
            // A fresh 64×8 picture for each style and brush mode.
            bmp->SetSize(64, 8);
            c.Pen().Style = k.style;
            c.Pen().Color = clBlue;
            c.Brush().Style = opaque ? bsSolid : bsClear;
            c.Brush().Color = clYellow;
            c.MoveTo(0, 3);
            // The line covers x = 0..59 in row 3, since the end pixel at x = 60 is left out.
            c.LineTo(60, 3);
            const std::string period = k.pattern;
            for (int x = 0; x < 60; ++x) {
                // For psDot, x = 4 gives period[4] = '.', a gap, and x = 6 wraps round to '#'.
                const bool on = period[x % period.size()] == '#';
                // With a solid brush the gaps take the brush colour. With a clear brush they keep
                // the white underneath.
                const TColor want = on ? clBlue : (opaque ? clYellow : clWhite);
                // ASSERT ends the test at the first wrong pixel instead of reporting each of up to
                // 60.
                ASSERT_EQ(c.GetPixel(x, 3), want)
                    << "style " << int(k.style) << " opaque " << opaque << " x " << x;
            }
        }
    }
    c.Pen().Style = psSolid;
}

TEST_F(Raster, DashPatternRunsOnAroundCorners)
{
    c.Pen().Style = psDot;
    c.Brush().Style = bsClear;
    c.Pen().Color = clBlack;
    // A horizontal segment of four pixels, then a vertical one from the corner. The corner belongs
    // to the second segment.
    c.Polyline({{0, 0}, {4, 0}, {4, 10}});
    // Pixels along the path: (0..3,0) then (4,0..9); pattern ###... across both.
    const TPoint along[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}};
    // (4,0) is pixel 4 of the path and falls in a gap. If the pattern started over at the corner,
    // it would be drawn.
    const char* want = "###...###.";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c.GetPixel(along[i].X, along[i].Y), want[i] == '#' ? clBlack : clWhite) << i;
}

// Level and upright styled lines in every direction, partly beyond the
// bitmap and the clip, give the pixels of the shared line rule with the
// pattern carried on around every turn, also through the parts cut off.
TEST_F(Raster, StyledLevelAndUprightLinesFollowTheLineRuleThroughClipsAndTurns)
{
    // Every segment is level or upright. The path starts left of the bitmap, runs past its right
    // edge (x = 70) and above its top (y = -4), and turns nine times.
    const std::vector<TPoint> path = {{-5, 10}, {70, 10}, {70, 40}, {3, 40}, {3, -4},
                                      {20, -4}, {20, 30}, {50, 30}, {50, 5}, {30, 5}};
    // Each clip in colours of its own, so that nothing drawn in the colours
    // before is reused.
    struct Clip
    {
        TRect rect;
        TColor pen, gap;
    };
    // The first clip is the whole bitmap, the second is inset on every side.
    const Clip clips[] = {{{0, 0, 64, 48}, clBlue, clYellow}, {{8, 6, 56, 44}, clRed, clLime}};
    for (TPenStyle style : {psDot, psDash, psDashDot, psDashDotDot}) {
        for (bool opaque : {true, false}) {
            for (const Clip& k : clips) {
                const TRect& clip = k.rect;
                const TColor pen = k.pen, gapColour = k.gap;
                SCOPED_TRACE(::testing::Message() << "style " << int(style) << " opaque " << opaque
                                                  << " clip " << clip.Left << "," << clip.Top);
                // A new picture for each combination of style, brush mode and clip.
                bmp->SetSize(64, 48);
                c.SetClipRect(clip);
                c.Pen().Style = style;
                c.Pen().Color = pen;
                c.Brush().Style = opaque ? bsSolid : bsClear;
                c.Brush().Color = gapColour;
                c.Polyline(path.data(), static_cast<int>(path.size()));
                c.ResetClip();
                // What the rule says, later pixels over earlier ones.
                std::vector<TColor> want(64 * 48, clWhite);
                // Passed by pointer to each segment in turn, so the pattern goes on from where the
                // previous segment stopped, as the canvas is expected to do around each turn.
                int phase = 0;
                for (std::size_t i = 0; i + 1 < path.size(); ++i)
                    RasterThinLine(
                        path[i], path[i + 1], PenDashPattern(style), &phase, [&](const PixelRun& run) {
                            // A clear brush leaves gap pixels alone.
                            if (!run.On && !opaque) return;
                            for (int k = 0; k < run.Length; ++k) {
                                const int x = run.Horizontal ? run.X + k : run.X;
                                const int y = run.Horizontal ? run.Y : run.Y + k;
                                // The clip is applied per pixel after rasterising, so pixels cut
                                // off still advance the pattern. Both clips lie inside the bitmap,
                                // so this test also drops pixels beyond its edges.
                                if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom)
                                    want[static_cast<std::size_t>(y * 64 + x)] = run.On ? pen : gapColour;
                            }
                        });
                // Counts every wrong pixel instead of stopping at the first, so one failure shows
                // how far off the picture is.
                int differing = 0;
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x)
                        differing += c.GetPixel(x, y) != want[static_cast<std::size_t>(y * 64 + x)];
                EXPECT_EQ(differing, 0);
            }
        }
    }
    c.Pen().Style = psSolid;
}

TEST_F(Raster, ClearPenDrawsNoLine)
{
    // A clear pen draws nothing, but LineTo still moves the pen and Polyline still leaves it
    // alone, so the position ends at (40,40).
    c.Pen().Style = psClear;
    c.MoveTo(0, 0);
    c.LineTo(40, 40);
    c.Polyline({{0, 10}, {30, 10}});
    EXPECT_TRUE(InkBox(*bmp, clWhite).Empty());
    EXPECT_EQ(c.PenPos(), (TPoint{40, 40}));
}

// ----------------------------------------------------------- rectangles

TEST_F(Raster, RectangleCoverage)
{
    struct Case
    {
        const char* name;
        TPenStyle pen;
        TBrushStyle brush;
        int x1, y1, x2, y2;
        // Only the four bounds are compared; Count is not.
        Box want; // inclusive extent of everything drawn
        bool outline;
        bool filled;
    };
    // Rectangle leaves out its right column and bottom row: (10,5)–(30,20) covers 10..29 by 5..19,
    // whichever corner comes first.
    const Case cases[] = {
        {"pen and brush", psSolid, bsSolid, 10, 5, 30, 20, {10, 5, 29, 19, 0}, true, true},
        {"reversed corners", psSolid, bsSolid, 30, 20, 10, 5, {10, 5, 29, 19, 0}, true, true},
        {"outline only", psSolid, bsClear, 10, 5, 30, 20, {10, 5, 29, 19, 0}, true, false},
        // Without an outline the desktop stops one pixel short each way.
        {"fill only", psClear, bsSolid, 10, 5, 30, 20, {10, 5, 28, 18, 0}, false, true},
        {"one pixel", psSolid, bsSolid, 7, 7, 8, 8, {7, 7, 7, 7, 0}, true, false},
        {"one column", psSolid, bsSolid, 7, 3, 8, 9, {7, 3, 7, 8, 0}, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        bmp->SetSize(64, 48);
        c.Pen().Style = k.pen;
        c.Pen().Color = clRed;
        c.Brush().Style = k.brush;
        c.Brush().Color = clLime;
        c.Rectangle(k.x1, k.y1, k.x2, k.y2);
        const Box ink = InkBox(*bmp, clWhite);
        // Stops the whole test here, since the bounds below mean nothing for an empty box.
        ASSERT_FALSE(ink.Empty());
        EXPECT_EQ(ink.Left, k.want.Left);
        EXPECT_EQ(ink.Top, k.want.Top);
        EXPECT_EQ(ink.Right, k.want.Right);
        EXPECT_EQ(ink.Bottom, k.want.Bottom);
        if (k.outline) {
            // The two opposite corners of the extent belong to the outline.
            EXPECT_EQ(c.GetPixel(ink.Left, ink.Top), clRed);
            EXPECT_EQ(c.GetPixel(ink.Right, ink.Bottom), clRed);
        }
        const int cx = (ink.Left + ink.Right) / 2, cy = (ink.Top + ink.Bottom) / 2;
        if (k.filled) {
            EXPECT_EQ(c.GetPixel(cx, cy), clLime);
        }
        // The interior is checked only when the outline leaves at least one pixel inside it.
        if (k.outline && !k.filled && ink.Right - ink.Left > 1 && ink.Bottom - ink.Top > 1) {
            EXPECT_EQ(c.GetPixel(cx, cy), clWhite);
        }
    }
}

TEST_F(Raster, EmptyRectangleDrawsNothing)
{
    // A rectangle with zero width or zero height, and an ellipse with both zero, draw nothing, not
    // even an outline.
    c.Rectangle(10, 10, 10, 30);
    c.Rectangle(10, 10, 30, 10);
    c.Ellipse(5, 5, 5, 5);
    EXPECT_TRUE(InkBox(*bmp, clWhite).Empty());
}

TEST_F(Raster, FillRectUsesTheBrushOnlyAndCoversExactly)
{
    c.Pen().Color = clRed;
    c.Pen().Mode = pmXor; // a whole-rectangle fill ignores the pen's mode
    c.Brush().Color = clTeal;
    // Ten columns (4..13) by three rows (6..8) make 30 pixels. The right and bottom edges are
    // exclusive.
    c.FillRect({4, 6, 14, 9});
    const Box ink = InkBox(*bmp, clWhite);
    EXPECT_EQ(ink.Left, 4);
    EXPECT_EQ(ink.Top, 6);
    EXPECT_EQ(ink.Right, 13);
    EXPECT_EQ(ink.Bottom, 8);
    EXPECT_EQ(ink.Count, 30);
    // Every inked pixel has the brush colour: no pen outline and no XOR.
    EXPECT_EQ(CountColor(*bmp, clTeal), 30);
    c.Brush().Style = bsClear;
    c.FillRect({20, 20, 30, 30});
    // The count stays at the earlier 30.
    EXPECT_EQ(InkBox(*bmp, clWhite).Count, 30) << "a clear brush fills nothing";
}

// -------------------------------------------------------------- ellipses

TEST_F(Raster, EllipseFitsItsBoxAndIsSymmetric)
{
    // Odd and even sizes, a tiny 3×3, a narrow tall one, and one with its corners given the other
    // way round.
    const int boxes[][4] = {{10, 5, 41, 26}, {10, 5, 40, 25}, {3, 3, 6, 6}, {20, 10, 22, 30}, {40, 30, 8, 2}};
    for (const auto& b : boxes) {
        bmp->SetSize(64, 48);
        c.Pen().Color = clBlue;
        c.Brush().Color = clYellow;
        c.Ellipse(b[0], b[1], b[2], b[3]);
        // The same half-open convention as Rectangle. For {40, 30, 8, 2}: l = 8, r = 39, t = 2,
        // btm = 29.
        const int l = std::min(b[0], b[2]), r = std::max(b[0], b[2]) - 1;
        const int t = std::min(b[1], b[3]), btm = std::max(b[1], b[3]) - 1;
        SCOPED_TRACE(::testing::Message() << "box " << l << "," << t << " - " << r << "," << btm);
        const Box ink = InkBox(*bmp, clWhite);
        EXPECT_EQ(ink.Left, l);
        EXPECT_EQ(ink.Right, r);
        EXPECT_EQ(ink.Top, t);
        EXPECT_EQ(ink.Bottom, btm);
        // Each pixel must equal its mirror image about the vertical and about the horizontal
        // middle of the box.
        for (int y = t; y <= btm; ++y)
            for (int x = l; x <= r; ++x) {
                ASSERT_EQ(c.GetPixel(x, y), c.GetPixel(l + r - x, y)) << x << "," << y;
                ASSERT_EQ(c.GetPixel(x, y), c.GetPixel(x, t + btm - y)) << x << "," << y;
            }
        // Left and right ends of the middle row are outline.
        EXPECT_EQ(c.GetPixel(l, (t + btm) / 2), clBlue);
        EXPECT_EQ(c.GetPixel(r, (t + btm) / 2), clBlue);
    }
    // The pen is still blue and the brush still yellow from the loop: the canvas keeps its tools
    // across SetSize.
    bmp->SetSize(64, 48);
    c.Ellipse(10, 10, 41, 31);
    EXPECT_EQ(c.GetPixel(25, 20), clYellow) << "filled with the brush";
    EXPECT_EQ(c.GetPixel(10, 10), clWhite) << "corners of the box stay free";
}

TEST_F(Raster, EllipseWithoutOutlineIsOnePixelSmaller)
{
    c.Pen().Style = psClear;
    c.Brush().Color = clYellow;
    // With an outline this box would reach 29 and 19. Without one it stops at 28 and 18.
    c.Ellipse(10, 10, 30, 20);
    const Box ink = InkBox(*bmp, clWhite);
    EXPECT_EQ(ink.Left, 10);
    EXPECT_EQ(ink.Right, 28);
    EXPECT_EQ(ink.Top, 10);
    EXPECT_EQ(ink.Bottom, 18);
}

// ---------------------------------------------------------------- polygons

TEST_F(Raster, PolygonIsFilledAndOutlinedAndClosed)
{
    c.Pen().Color = clPurple;
    c.Brush().Color = clFuchsia;
    // Unlike Rectangle, a polygon reaches its vertices' coordinates: the extent includes x = 40
    // and y = 30.
    c.Polygon({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
    const Box ink = InkBox(*bmp, clWhite);
    EXPECT_EQ(ink.Left, 10);
    EXPECT_EQ(ink.Top, 10);
    EXPECT_EQ(ink.Right, 40);
    EXPECT_EQ(ink.Bottom, 30);
    // (10,20) lies only on the edge from the last vertex back to the first.
    EXPECT_EQ(c.GetPixel(10, 20), clPurple) << "the closing edge is drawn";
    EXPECT_EQ(c.GetPixel(40, 30), clPurple);
    EXPECT_EQ(c.GetPixel(25, 20), clFuchsia);
    c.Brush().Style = bsClear;
    c.Pen().Color = clBlack;
    c.Polygon({{45, 5}, {60, 5}, {52, 20}});
    // (52,9) is inside the triangle, away from its edges.
    EXPECT_EQ(c.GetPixel(52, 9), clWhite) << "a clear brush leaves the inside";
}

// ------------------------------------------------------------------- XOR

TEST_F(Raster, XorDrawnTwiceRestoresThePicture)
{
    // A striped background so that XOR has something to invert.
    for (int x = 0; x < 64; x += 4) {
        // Strips four pixels wide, each of its own colour, so that an inversion would show in
        // every strip.
        c.Brush().Color = RGBColor(x * 4, 255 - x * 3, (x * 37) & 0xFF);
        c.FillRect({x, 0, x + 4, 48});
    }
    const QImage before = ImageOf(*bmp);
    c.Pen().Mode = pmXor;
    c.Pen().Color = clWhite;
    c.Brush().Style = bsClear;
    // Each shape in XOR mode, with a clear brush so that only the pens toggle pixels, including
    // the dotted line's pen pixels.
    auto drawAll = [&] {
        c.Rectangle(5, 5, 50, 40); // the zoom window of the chart
        c.MoveTo(0, 47);
        c.LineTo(63, 0);
        c.Polyline({{2, 2}, {30, 44}, {60, 3}});
        c.Ellipse(20, 10, 44, 30);
        c.Pen().Style = psDot;
        c.MoveTo(0, 24);
        c.LineTo(63, 24);
        c.Pen().Style = psSolid;
    };
    drawAll();
    EXPECT_NE(ImageOf(*bmp), before);
    // (5,20) lies on the rectangle's left edge and on none of the other shapes. The mask drops the
    // alpha byte of the QRgb.
    const TColor under = before.pixel(5, 20) & 0xFFFFFF;
    EXPECT_EQ(static_cast<unsigned>(c.GetPixel(5, 20)), static_cast<unsigned>(FromQRgb(under) ^ 0xFFFFFF))
        << "white XOR inverts";
    // Every pixel is toggled the same number of times again, and XOR applied twice with the same
    // colour is no change.
    drawAll();
    EXPECT_EQ(ImageOf(*bmp), before);
}

// ------------------------------------------------------------------ pixels

TEST_F(Raster, PixelsRoundTripAndSystemColoursResolve)
{
    c.SetPixel(3, 4, RGBColor(12, 34, 56));
    EXPECT_EQ(c.GetPixel(3, 4), RGBColor(12, 34, 56));
    // A system colour is resolved to RGB when the pixel is written, so it reads back as that RGB.
    c.SetPixel(5, 5, clBtnFace);
    EXPECT_EQ(c.GetPixel(5, 5), ColorToRGB(clBtnFace));
    c.Pen().Mode = pmXor;
    // The XOR mode set on the line above does not apply here.
    c.SetPixel(6, 6, clRed); // setting a pixel is never XOR
    EXPECT_EQ(c.GetPixel(6, 6), clRed);
    // Reads outside the bitmap give black.
    EXPECT_EQ(c.GetPixel(-1, 0), clBlack);
    EXPECT_EQ(c.GetPixel(64, 0), clBlack);
    c.SetPixel(-1, -1, clRed); // off the bitmap: ignored
    // Only the pixel at (6,6) is red. The one written at (-1,-1) went nowhere.
    EXPECT_EQ(CountColor(*bmp, clRed), 1);
}

// -------------------------------------------------------------------- text

TEST_F(Raster, TextIsPlacedByItsTopLeftCorner)
{
    auto big = CreateBitmap(200, 60);
    Canvas& t = big->GetCanvas();
    t.Font().Name = "MS Sans Serif";
    t.Font().Height = -11;
    t.Font().Color = clBlack;
    t.Brush().Style = bsClear;
    // Capitals, brackets, digits and lower case, so the ink reaches both near the top and near the
    // bottom of the cell.
    const std::string text = "Sync [us] 1.5E+03";
    const int w = t.TextWidth(text);
    const int h = t.TextHeight(text);
    // Bounds loose enough for whatever face the font table resolves the name to.
    EXPECT_GT(w, 40);
    EXPECT_GE(h, 11);
    EXPECT_LE(h, 16);
    t.TextOut(20, 10, text);
    const Box ink = InkBox(*big, clWhite);
    ASSERT_FALSE(ink.Empty());
    // Glyphs may start up to two pixels right of x and end up to three pixels inside the measured
    // width.
    EXPECT_GE(ink.Left, 20);
    EXPECT_LE(ink.Left, 22);
    EXPECT_LE(ink.Right, 20 + w - 1);
    EXPECT_GE(ink.Right, 20 + w - 4);
    EXPECT_GE(ink.Top, 10);
    EXPECT_LE(ink.Top, 10 + h / 3) << "capitals start near the top of the cell";
    EXPECT_LE(ink.Bottom, 10 + h - 1) << "descenders stay inside the cell";
    EXPECT_GE(ink.Bottom, 10 + h / 2);
}

TEST_F(Raster, OpaqueTextFillsExactlyItsCell)
{
    // The brush is left solid, so the text's whole cell is painted in yellow behind the glyphs.
    auto big = CreateBitmap(120, 40);
    Canvas& t = big->GetCanvas();
    t.Font().Name = "Arial";
    t.Font().Height = -13;
    t.Font().Color = clNavy;
    t.Brush().Color = clYellow;
    t.TextOut(10, 8, "0.25 Hz");
    const int w = t.TextWidth("0.25 Hz"), h = t.TextHeight("0.25 Hz");
    const Box ink = InkBox(*big, clWhite);
    EXPECT_EQ(ink.Left, 10);
    EXPECT_EQ(ink.Top, 8);
    EXPECT_EQ(ink.Right, 10 + w - 1);
    EXPECT_EQ(ink.Bottom, 8 + h - 1);
    // The extent equals the cell, and every pixel in it is one of the two colours, with no blended
    // shades.
    EXPECT_EQ(CountColor(*big, clYellow) + CountColor(*big, clNavy), w * h);
    EXPECT_GT(CountColor(*big, clNavy), 20);

    // Transparent: the cell's background stays.
    auto other = CreateBitmap(120, 40);
    Canvas& u = other->GetCanvas();
    // The same font on another bitmap, with a clear brush.
    u.Font() = t.Font();
    u.Brush().Style = bsClear;
    u.TextOut(10, 8, "0.25 Hz");
    EXPECT_EQ(CountColor(*other, clYellow), 0);
    EXPECT_EQ(CountColor(*other, clNavy), CountColor(*big, clNavy)) << "the same glyphs either way";
}

TEST_F(Raster, TextMeasurement)
{
    c.Font().Height = -11;
    // Empty text is zero wide but one line high.
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_EQ(c.TextHeight(""), c.TextHeight("Wg")) << "one line's height whatever the text";
    EXPECT_GT(c.TextWidth("00"), c.TextWidth("0"));
    c.Font().Style = fsBold;
    const int bold = c.TextWidth("Sync [us]");
    c.Font().Style = 0;
    // Bold may be wider, never narrower.
    EXPECT_GE(bold, c.TextWidth("Sync [us]"));
    // A font set by points at 96 pixels per inch: 8 pt is 11 pixels.
    TFont f;
    f.SetSize(8);
    // 8 × 96 / 72 ≈ 10.67 pixels, rounded to 11. The negative sign marks a character height
    // without the leading.
    EXPECT_EQ(f.Height, -11);
    // A positive height is the whole cell.
    c.Font().Height = 16;
    // Whatever the resolved face's metrics, the cell is within one pixel of the height asked for.
    EXPECT_NEAR(c.TextHeight("x"), 16, 1);
}

TEST(FontTable, DesktopNamesMapToInstalledFaces)
{
    // Known names end with an installed fallback face, and lookup ignores case.
    EXPECT_EQ(InstalledFontCandidates("MS Sans Serif").back(), "DejaVu Sans");
    EXPECT_EQ(InstalledFontCandidates("ms sans serif"), InstalledFontCandidates("MS Sans Serif"));
    EXPECT_EQ(InstalledFontCandidates("Courier New").back(), "DejaVu Sans Mono");
    EXPECT_EQ(InstalledFontCandidates("Times New Roman").back(), "DejaVu Serif");
    const auto unknown = InstalledFontCandidates("Zyntra Display");
    // An unknown name gives two candidates, the name itself first.
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown.front(), "Zyntra Display");
    EXPECT_EQ(WindowsFontKind("Courier New"), FontKind::Mono);
    EXPECT_EQ(WindowsFontKind("Arial"), FontKind::Sans);

    // Qt finds a face of the right kind for each desktop name.
    for (const char* name : {"MS Sans Serif", "Arial", "Courier New", "Times New Roman"}) {
        TFont f;
        f.Name = name;
        const QFont q = ToQFont(f);
        // A default TFont maps to an 11-pixel Qt font, the same as Height -11 above.
        EXPECT_EQ(q.pixelSize(), 11) << name;
        const QFontInfo info(q);
        bool fromTable = false;
        // The face Qt actually picked must start with one of the candidates.
        for (const std::string& candidate : InstalledFontCandidates(name))
            fromTable = fromTable || info.family().startsWith(QString::fromStdString(candidate));
        EXPECT_TRUE(fromTable) << name << " drawn in " << info.family().toStdString();
        // Only names of the mono kind may resolve to a fixed-pitch face.
        EXPECT_EQ(info.fixedPitch(), WindowsFontKind(name) == FontKind::Mono)
            << name << " -> " << info.family().toStdString();
    }
}

TEST(TextMeasurer, MetafileMeasuresLikeTheScreen)
{
    // Given the Qt backend's measurer, as the programs give it through their
    // services.
    auto bmp = CreateBitmap(10, 10);
    WmfCanvas wmf(100, 100);
    // Without this measurer the metafile would fall back to the estimate tested below.
    wmf.UseMeasurer(QtTextMeasurer());
    for (const char* name : {"MS Sans Serif", "Arial", "Courier New"})
        for (int height : {-11, -16, 14}) {
            TFont f;
            f.Name = name;
            f.Height = height;
            bmp->GetCanvas().Font() = f;
            wmf.Font() = f;
            for (const char* text : {"0", "-1.5E+03", "Sync [us]", "00:01:30.250"}) {
                EXPECT_EQ(wmf.TextWidth(text), bmp->GetCanvas().TextWidth(text)) << name << height << text;
                EXPECT_EQ(wmf.TextHeight(text), bmp->GetCanvas().TextHeight(text)) << name << height;
            }
        }
    // A measurer given no backend still estimates: a positive width that grows with the text.
    const TextMeasurer estimate;
    TFont f;
    EXPECT_GT(estimate.Width(f, "Sync"), 0) << "an estimate without a measurer";
    EXPECT_LT(estimate.Width(f, "Sync"), estimate.Width(f, "Sync [us]"));
}

// -------------------------------------------------------------------- clip

TEST_F(Raster, ClipLimitsDrawingUntilReset)
{
    // The clip is half-open: the fill reaches 10..19 by 10..14.
    c.SetClipRect({10, 10, 20, 15});
    c.Brush().Color = clRed;
    c.FillRect({0, 0, 64, 48});
    Box ink = InkBox(*bmp, clWhite);
    EXPECT_EQ(ink.Left, 10);
    EXPECT_EQ(ink.Top, 10);
    EXPECT_EQ(ink.Right, 19);
    EXPECT_EQ(ink.Bottom, 14);
    c.SetClipRect({30, 30, 32, 32}); // replaces, not narrows
    c.Brush().Color = clBlue;
    c.FillRect({0, 0, 64, 48});
    // 2×2 blue pixels: the earlier clip no longer limits anything.
    EXPECT_EQ(CountColor(*bmp, clBlue), 4);
    c.ResetClip();
    // After ResetClip, even pixel (0,0) can be written.
    c.SetPixel(0, 0, clGreen);
    EXPECT_EQ(c.GetPixel(0, 0), clGreen);
}

TEST(RasterClip, AClipSetBeforeTheFirstDrawingHolds)
{
    auto bmp = CreateBitmap(20, 20);
    // The clip is set on a canvas that has drawn nothing yet. The 1×1 clip must still limit the
    // fill to one pixel.
    bmp->GetCanvas().SetClipRect({5, 5, 6, 6});
    bmp->GetCanvas().Brush().Color = clRed;
    bmp->GetCanvas().FillRect({0, 0, 20, 20});
    EXPECT_EQ(CountColor(*bmp, clRed), 1);
}

TEST(RasterSurface, ABorrowedPainterKeepsItsOwnClipAsTheLimit)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Only x < 20 may be drawn through this painter.
    painter.setClipRect(QRect(0, 0, 20, 30)); // the part a paint event may draw
    {
        QtCanvas c(&painter);
        c.Brush().Color = clRed;
        // The canvas clip meets the painter's, so red lands only in 10..19 by 0..9.
        c.SetClipRect({10, 0, 40, 10});
        c.FillRect({0, 0, 40, 30});
        // Dropping the canvas clip leaves the painter's: the blue strip stops at x = 19.
        c.ResetClip();
        c.Brush().Color = clBlue;
        c.FillRect({0, 20, 40, 30});
        // A painter on an image still counts as a raster canvas, so it can be read back.
        EXPECT_EQ(c.Kind(), CanvasKind::Raster);
        EXPECT_EQ(c.GetPixel(12, 5), clRed);
    }
    // The canvas lives in its own block, so it is destroyed before the painter ends and the image
    // is read.
    painter.end();
    EXPECT_EQ(FromQRgb(image.pixel(12, 5)), clRed);
    EXPECT_EQ(FromQRgb(image.pixel(25, 5)), clWhite) << "outside the painter's own clip";
    EXPECT_EQ(FromQRgb(image.pixel(5, 5)), clWhite) << "outside the canvas clip";
    EXPECT_EQ(FromQRgb(image.pixel(19, 25)), clBlue);
    EXPECT_EQ(FromQRgb(image.pixel(20, 25)), clWhite);
}

TEST(RasterSurface, AnyPaintDeviceGetsTheSamePixels)
{
    // Painted on a vector device (a recorded QPicture) and played back onto
    // an image, the pattern matches the one painted on a bitmap directly.
    QPicture picture;
    {
        // A recording picture has no pixels, so the canvas reports itself as a surface and reads
        // give black.
        QtCanvas c(&picture);
        EXPECT_EQ(c.Kind(), CanvasKind::Surface);
        EXPECT_EQ(c.GetPixel(1, 1), clBlack) << "a vector device cannot be read";
        testing::DrawTestPattern(c);
    }
    // Played onto white, as the bitmap below starts.
    QImage played(testing::kPatternWidth, testing::kPatternHeight, QImage::Format_RGB32);
    played.fill(Qt::white);
    QPainter p(&played);
    p.drawPicture(0, 0, picture);
    p.end();
    auto direct = CreateBitmap(testing::kPatternWidth, testing::kPatternHeight);
    testing::DrawTestPattern(direct->GetCanvas());
    // The wide polyline is stroked by Qt on the vector device and by our own
    // rasteriser on the bitmap: there a pixel may differ where a pixel of the
    // same colour lies next to it in the other picture. Everything else is
    // identical.
    const auto sameNearby = [&](int x, int y) {
        const TColor want = FromQRgb(played.pixel(x, y));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (direct->PixelAt(x + dx, y + dy) == want) return true;
        return false;
    };
    // Differences are allowed only inside this rectangle, and only when sameNearby holds.
    const TRect widePath{216, 96, 305, 145};
    int differing = 0;
    for (int y = 0; y < played.height(); ++y)
        for (int x = 0; x < played.width(); ++x) {
            if (FromQRgb(played.pixel(x, y)) == direct->PixelAt(x, y)) continue;
            const bool inWide =
                x >= widePath.Left && x < widePath.Right && y >= widePath.Top && y < widePath.Bottom;
            if (!inWide || !sameNearby(x, y)) {
                ++differing;
                // Each differing pixel is reported, so a failure shows where the pictures part.
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
    EXPECT_EQ(differing, 0);
}

TEST(RasterSurface, ThinTracesUpAndDownColumnsMatchThePainter)
{
    // A trace drawn by pixel columns runs up and down the same column many
    // times, partly outside the bitmap: written straight into the bitmap
    // it must give the pixels the painter's path gives, for a solid pen and
    // for a styled one with opaque gaps.
    constexpr int w = 60, h = 50;
    std::vector<TPoint> trace;
    unsigned v = 12345;
    // A small linear congruential generator giving 0..n-1 from the high bits, so the trace does
    // not depend on the standard library's engines.
    const auto next = [&v](int n) {
        v = v * 1103515245u + 12345u;
        return static_cast<int>((v >> 16) % static_cast<unsigned>(n));
    };
    // Columns from -2 to w+1, each with 1 to 5 points, and y from -10 to h+9 (next(h + 20) - 10),
    // so the trace leaves the bitmap on all four sides.
    for (int x = -2; x < w + 2; ++x)
        for (int k = 0, n = 1 + next(5); k < n; ++k)
            trace.push_back({x, next(h + 20) - 10});
    for (TPenStyle style : {psSolid, psDot}) {
        // The same pen, brush and path on both canvases: navy pen, solid yellow brush for the
        // dotted gaps.
        const auto draw = [&](Canvas& c) {
            c.Pen().Color = clNavy;
            c.Pen().Style = style;
            c.Brush().Color = clYellow;
            c.Brush().Style = bsSolid;
            c.Polyline(trace.data(), static_cast<int>(trace.size()));
        };
        QPicture picture;
        {
            QtCanvas c(&picture);
            draw(c);
        }
        QImage played(w, h, QImage::Format_RGB32);
        played.fill(Qt::white);
        QPainter p(&played);
        // The played picture is cut to the bitmap's own size, as the bitmap itself is.
        p.setClipRect(0, 0, w, h);
        p.drawPicture(0, 0, picture);
        p.end();
        auto direct = CreateBitmap(w, h);
        // Filled white explicitly, to match the played image's start.
        direct->GetCanvas().Brush().Color = clWhite;
        direct->GetCanvas().FillRect(TRect{0, 0, w, h});
        draw(direct->GetCanvas());
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (FromQRgb(played.pixel(x, y)) != direct->PixelAt(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << "style " << static_cast<int>(style);
    }
}

// ----------------------------------------------------------------- bitmaps

TEST_F(Raster, DrawAndStretchDrawCopyPixels)
{
    // Four corner colours, so that where each source pixel lands can be told apart.
    auto small = CreateBitmap(2, 2);
    small->GetCanvas().SetPixel(0, 0, clRed);
    small->GetCanvas().SetPixel(1, 0, clLime);
    small->GetCanvas().SetPixel(0, 1, clBlue);
    small->GetCanvas().SetPixel(1, 1, clBlack);
    c.Draw(5, 6, *small);
    EXPECT_EQ(c.GetPixel(5, 6), clRed);
    EXPECT_EQ(c.GetPixel(6, 7), clBlack);
    EXPECT_EQ(InkBox(*bmp, clWhite).Count, 4);
    // A 2×2 picture stretched to 4×6: each source pixel covers two columns and three rows. (21,22)
    // is still source (0,0), red. (22,22) is source (1,0), lime. (24,25) is past the exclusive
    // right edge.
    c.StretchDraw({20, 20, 24, 26}, *small);
    EXPECT_EQ(c.GetPixel(20, 20), clRed);
    EXPECT_EQ(c.GetPixel(21, 22), clRed);
    EXPECT_EQ(c.GetPixel(22, 22), clLime);
    EXPECT_EQ(c.GetPixel(23, 25), clBlack);
    EXPECT_EQ(c.GetPixel(24, 25), clWhite);
    // The XOR mode set here does not change the copy.
    c.Pen().Mode = pmXor; // copies are never XOR
    c.Draw(40, 40, *small);
    EXPECT_EQ(c.GetPixel(40, 40), clRed);
}

TEST_F(Raster, ABitmapCanBeDrawnOntoItself)
{
    c.SetPixel(0, 0, clRed);
    // Copies the bitmap one pixel down and right onto itself. (2,2) must stay white: its source
    // (1,1) was white before the copy, and it would turn red if the copy read pixels it had
    // already written.
    c.Draw(1, 1, *bmp);
    EXPECT_EQ(c.GetPixel(1, 1), clRed);
    EXPECT_EQ(c.GetPixel(2, 2), clWhite);
}

TEST(RasterBitmap, SizingSavingAndLoading)
{
    // With no size, drawing is ignored and saving fails.
    auto bmp = CreateBitmap();
    EXPECT_TRUE(bmp->Empty());
    bmp->GetCanvas().Rectangle(0, 0, 10, 10); // drawing on nothing does nothing
    EXPECT_FALSE(bmp->SaveToFile("/tmp/never-written.png"));
    bmp->SetSize(30, 20);
    EXPECT_EQ(bmp->Width(), 30);
    EXPECT_EQ(bmp->Height(), 20);
    // 30 × 20 = 600 pixels, all white.
    EXPECT_EQ(CountColor(*bmp, clWhite), 600) << "new pixels are white";
    Canvas& c = bmp->GetCanvas();
    c.Pen().Color = clGreen;
    // A 1×1 clip in the corner keeps the rectangle at (2,2) from being drawn.
    c.SetClipRect({0, 0, 1, 1});
    c.Rectangle(2, 2, 12, 12);
    bmp->SetSize(30, 20); // a new picture, without the old clip
    c.Rectangle(2, 2, 12, 12);
    EXPECT_EQ(c.Pen().Color, clGreen) << "the canvas keeps its tools";
    EXPECT_EQ(c.GetPixel(2, 2), clGreen);
    EXPECT_EQ(c.PixelsPerInchX(), 96);
    EXPECT_EQ(c.PixelsPerInchY(), 96);
    EXPECT_EQ(c.Kind(), CanvasKind::Raster);
    EXPECT_FALSE(c.IsPrinter());

    // Named for this process: other builds may run this test at the same time.
    const auto path =
        std::filesystem::temp_directory_path() / ("zyntra_bitmap_test_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(bmp->SaveToFile(path.string()));
    // A 3×3 bitmap takes the file's 30×20 size and pixels on loading.
    auto loaded = CreateBitmap(3, 3);
    ASSERT_TRUE(loaded->LoadFromFile(path.string()));
    EXPECT_EQ(loaded->Width(), 30);
    EXPECT_EQ(loaded->GetCanvas().GetPixel(2, 2), clGreen);
    EXPECT_EQ(ImageOf(*loaded), ImageOf(*bmp));
    std::filesystem::remove(path);
    EXPECT_FALSE(loaded->LoadFromFile("/nonexistent/picture.bmp"));
    // The bitmap still has the size it got from the earlier load.
    EXPECT_EQ(loaded->Width(), 30) << "a failed load keeps the picture";
}

// ------------------------------------------------------- offset canvas

TEST(OffsetCanvas, DrawsEveryPixelShifted)
{
    using testing::kPatternHeight;
    using testing::kPatternWidth;
    auto direct = CreateBitmap(kPatternWidth, kPatternHeight);
    testing::DrawTestPattern(direct->GetCanvas());
    const int dx = 25, dy = 17;
    // Room on every side, so that pixels shifted wrongly, or drawn outside, land somewhere they
    // can be seen.
    auto shifted = CreateBitmap(kPatternWidth + 40, kPatternHeight + 30);
    OffsetCanvas placed(shifted->GetCanvas(), dx, dy);
    testing::DrawTestPattern(placed);
    for (int y = 0; y < shifted->Height(); ++y)
        for (int x = 0; x < shifted->Width(); ++x) {
            // Inside the shifted area each pixel must equal the directly drawn one. Everywhere
            // else it stays white.
            const bool inside = x >= dx && x < dx + kPatternWidth && y >= dy && y < dy + kPatternHeight;
            const TColor want = inside ? direct->PixelAt(x - dx, y - dy) : clWhite;
            ASSERT_EQ(shifted->PixelAt(x, y), want) << "at (" << x << ", " << y << ")";
        }
}

TEST(OffsetCanvas, ClipPixelsBitmapsAndPenPositionFollowTheShift)
{
    auto bmp = CreateBitmap(100, 80);
    Canvas& target = bmp->GetCanvas();
    OffsetCanvas o(target, 10, 5);
    o.Pen().Color = clRed;
    // In the offset canvas's coordinates: on the target this is 10..29 by 5..24.
    o.SetClipRect({0, 0, 20, 20});
    o.MoveTo(0, 10);
    // Row 10 is target row 15. The clip cuts the line after target x = 29.
    o.LineTo(50, 10);
    EXPECT_EQ(target.GetPixel(10, 15), clRed);
    EXPECT_EQ(target.GetPixel(29, 15), clRed);
    EXPECT_EQ(target.GetPixel(30, 15), clWhite) << "the clip is shifted too";
    o.ResetClip();
    // Continues from the offset pen position (50,10), which is target x = 60, so 60..69 are drawn.
    o.LineTo(60, 10);
    EXPECT_EQ(target.GetPixel(60, 15), clRed);
    EXPECT_EQ(target.GetPixel(69, 15), clRed);
    EXPECT_EQ(target.GetPixel(70, 15), clWhite) << "the end pixel is left out";
    EXPECT_EQ(o.PenPos(), (TPoint{60, 10}));
    // Both canvases keep a pen position, and they differ by exactly the shift.
    EXPECT_EQ(target.PenPos(), (TPoint{70, 15}));

    o.SetPixel(1, 1, clBlue);
    EXPECT_EQ(target.GetPixel(11, 6), clBlue);
    EXPECT_EQ(o.GetPixel(1, 1), clBlue);
    o.Brush().Color = clLime;
    // Target 12..13 by 35..36; x = 14 is past the exclusive right edge.
    o.FillRect({2, 30, 4, 32});
    EXPECT_EQ(target.GetPixel(12, 35), clLime);
    EXPECT_EQ(target.GetPixel(14, 35), clWhite);

    auto stamp = CreateBitmap(3, 3);
    stamp->GetCanvas().Brush().Color = clNavy;
    stamp->GetCanvas().FillRect({0, 0, 3, 3});
    // The 3×3 stamp lands at target 50..52 by 45..47.
    o.Draw(40, 40, *stamp);
    EXPECT_EQ(target.GetPixel(50, 45), clNavy);
    EXPECT_EQ(target.GetPixel(52, 47), clNavy);
    EXPECT_EQ(target.GetPixel(53, 47), clWhite);

    o.Font().Height = -20;
    // Measured in the font set on the offset canvas.
    EXPECT_EQ(o.TextWidth("Sync [us]"), QtTextWidth(o.Font(), "Sync [us]")) << "measured in its own font";
    EXPECT_EQ(o.Kind(), CanvasKind::Raster);
    EXPECT_EQ(o.PixelsPerInchY(), target.PixelsPerInchY());
    WmfCanvas picture(50, 50);
    // The kind comes from the target canvas, here a metafile.
    EXPECT_EQ(OffsetCanvas(picture, 1, 1).Kind(), CanvasKind::Metafile);
}

// ----------------------------------------------------------- pixel rules

TEST(PixelRules, ThinLineRunsAreMergedAlongTheMajorAxis)
{
    std::vector<PixelRun> runs;
    auto put = [&](const PixelRun& r) { runs.push_back(r); };
    // With an empty pattern and no phase, a level line gives one merged run of ten pixels, the
    // start included and the end left out.
    RasterThinLine({0, 0}, {10, 0}, {}, nullptr, put);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].X, 0);
    EXPECT_EQ(runs[0].Length, 10);
    runs.clear();
    // Going left from x = 10 to 0, pixels 10 down to 1 are drawn, reported as one run starting at
    // its leftmost pixel.
    RasterThinLine({10, 3}, {0, 3}, {}, nullptr, put); // leftwards: pixels 1..10
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].X, 1);
    EXPECT_EQ(runs[0].Length, 10);
    runs.clear();
    // A steep line steps along y, so its runs are vertical. There are nine steps and nine pixels
    // in all.
    RasterThinLine({0, 0}, {3, 9}, {}, nullptr, put); // steep: vertical runs
    int total = 0;
    for (const PixelRun& r : runs) {
        EXPECT_FALSE(r.Horizontal);
        total += r.Length;
    }
    EXPECT_EQ(total, 9);
}

TEST(PixelRules, EllipseRowsAndOutline)
{
    // Rows of a 7×5 box. The middle row spans the full width, and each row is symmetric: Left = 7
    // - Right.
    const auto rows = EllipseRows(0, 0, 7, 5);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].Left, 0);
    EXPECT_EQ(rows[2].Right, 7);
    EXPECT_EQ(rows[0].Left, 7 - rows[0].Right);
    std::vector<RowSpan> outline, inner;
    // Splits the rows into outline spans and interior spans. Their widths must add up to the
    // ellipse's area, so no pixel is lost or counted twice.
    SplitOutline(rows, &outline, &inner);
    int area = 0, split = 0;
    for (const auto& r : rows)
        area += r.Right - r.Left;
    for (const auto& r : outline)
        split += r.Right - r.Left;
    for (const auto& r : inner)
        split += r.Right - r.Left;
    EXPECT_EQ(split, area) << "outline and interior share no pixel and miss none";
    EXPECT_FALSE(inner.empty());
}

TEST(RasterAtRatio, ABitmapDrawsInItsOwnPixelsOnTheFinerGrid)
{
    QtBitmap bmp(40, 20);
    // Ratio 2: the bitmap keeps its 40×20 size in its own pixels, while the image behind it is
    // 80×40.
    bmp.SetPixelRatio(2);
    EXPECT_EQ(bmp.Width(), 40);
    EXPECT_EQ(bmp.Height(), 20);
    ASSERT_EQ(bmp.Image().size(), QSize(80, 40));
    Canvas& c = bmp.GetCanvas();
    c.Pen().Color = clBlack;
    c.Pen().Width = 1;
    c.MoveTo(5, 10);
    c.LineTo(30, 10);
    // Drawing is ended before the image is read directly.
    static_cast<QtCanvas&>(c).End();
    const QImage& image = bmp.Image();
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // Pixel (x, 10) covers device pixels 2x..2x+1 in rows 20 and 21.
    for (int dx : {10, 11, 35, 59})
        for (int dy : {20, 21})
            EXPECT_EQ(image.pixel(dx, dy), black) << dx << "," << dy;
    // Device column 9 is left of the line, column 60 is where the left-out end pixel (30,10) would
    // begin, and rows 19 and 22 are above and below it.
    for (auto [dx, dy] : {std::pair{9, 20}, {60, 20}, {30, 19}, {30, 22}})
        EXPECT_EQ(image.pixel(dx, dy), white) << dx << "," << dy;
    // PixelAt and GetPixel work in the bitmap's own pixels.
    EXPECT_EQ(bmp.PixelAt(5, 10), clBlack);
    EXPECT_EQ(c.GetPixel(29, 10), clBlack);
    EXPECT_EQ(bmp.PixelAt(30, 10), clWhite) << "the end pixel is left out";
    EXPECT_EQ(bmp.PixelAt(-1, 10), clBlack) << "outside";

    // Copied onto a bitmap of the same ratio, device pixel for device pixel.
    QtBitmap target(50, 30);
    target.SetPixelRatio(2);
    // (3,2) in the target's own pixels is device offset (6,4). The copy keeps every device pixel,
    // so the line's edges stay at device columns 10 and 59.
    target.GetCanvas().Draw(3, 2, bmp);
    static_cast<QtCanvas&>(target.GetCanvas()).End();
    EXPECT_EQ(target.Image().pixel(6 + 10, 4 + 20), black);
    EXPECT_EQ(target.Image().pixel(6 + 9, 4 + 20), white);
    EXPECT_EQ(target.Image().pixel(6 + 59, 4 + 21), black);
    EXPECT_EQ(target.Image().pixel(6 + 60, 4 + 21), white);

    // Back at ratio 1 the picture starts anew at the bitmap's size.
    bmp.SetPixelRatio(1);
    EXPECT_EQ(bmp.Image().size(), QSize(40, 20));
    EXPECT_EQ(bmp.PixelAt(10, 10), clWhite);
}

} // namespace
} // namespace zyntra
