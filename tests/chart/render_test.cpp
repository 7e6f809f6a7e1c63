// The data pass on a recording canvas: polyline batches, tool changes and
// the drawing of every item kind.
#include "chart/linavo.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace zyntra {
namespace {

using Op = CanvasCall::Op;

// Each test uses a fresh chart with no stored layout and no window, sized 681 × 281, with layer 1
// spanning 0 to 600 by 0 to 200. It records what PaintData sends to a bare recording canvas.
class RenderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        c.SetBounds(681, 281);
        c.SetLayerRange(1, 0, 0, 600, 200);
    }
    // The calls of one data pass at render offset (x0, y0), without the
    // plot frame at its end.
    std::vector<CanvasCall> Pass(int x0 = 0, int y0 = 0, bool monochrome = false)
    {
        // Clears the record so that only this pass's calls are returned.
        rec.Clear();
        c.PaintData(rec, x0, y0, monochrome);
        std::vector<CanvasCall> calls = rec.Calls();
        // The plot frame starts at the pass's last move-to.
        int frameStart = static_cast<int>(calls.size()) - 1;
        // Walks back from the last call to the last MoveTo, where the plot frame begins. If there
        // is no MoveTo, frameStart reaches 0 and every call is dropped.
        while (frameStart > 0 && calls[frameStart].Kind != Op::MoveTo)
            --frameStart;
        calls.resize(frameStart);
        return calls;
    }
    // Keeps the calls of one kind, in the order they were made.
    static std::vector<CanvasCall> Only(const std::vector<CanvasCall>& calls, Op op)
    {
        std::vector<CanvasCall> out;
        for (const CanvasCall& call : calls)
            if (call.Kind == op) out.push_back(call);
        return out;
    }
    // Pixel on the plot bitmap of a world point.
    TPoint P(double x, double y) const
    {
        const TPoint p = c.WorldToPixel(1, x, y);
        return {p.X - c.LRim(), p.Y - c.TRim()};
    }

    TLinavo c;
    RecordingCanvas rec;
};

// The run has 451 points, 0 to 450, whose y alternates between 100 and 50 after the start.
TEST_F(RenderTest, LongRunsAreBatchedInPolylinesOf200)
{
    c.MoveToPoint(0, 0);
    for (int i = 1; i <= 450; ++i)
        c.LineToPoint(i, i % 2 ? 100 : 50);
    const auto calls = Pass();
    const auto lines = Only(calls, Op::Polyline);
    ASSERT_EQ(lines.size(), 3u) << rec.Describe();
    EXPECT_EQ(lines[0].Points.size(), 200u);
    EXPECT_EQ(lines[1].Points.size(), 200u);
    // Each batch after the first repeats the previous batch's last point, so 200 + 200 + 53 = 453
    // points carry the run's 451.
    EXPECT_EQ(lines[2].Points.size(), 53u);
    EXPECT_EQ(lines[0].Points.front(), P(0, 0));
    EXPECT_EQ(lines[1].Points.front(), lines[0].Points.back()) << "batches join without a gap";
    EXPECT_EQ(lines[2].Points.front(), lines[1].Points.back());
    EXPECT_EQ(lines[2].Points.back(), P(450, 50));
    EXPECT_EQ(lines[0].Points[1], P(1, 100));
    // One colour: the pen is not touched between the batches.
    int firstBatch = -1, lastBatch = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        if (calls[i].Kind == Op::Polyline) {
            if (firstBatch < 0) firstBatch = i;
            lastBatch = i;
        }
    }
    for (int i = firstBatch; i < lastBatch; ++i)
        EXPECT_NE(calls[i].Kind, Op::PenChange) << i;
    // A fresh chart draws its data in black.
    EXPECT_EQ(lines[2].Pen.Color, clBlack);
}

// The red segment starts a new polyline at (20, 20), where the black one ended.
TEST_F(RenderTest, AColourChangeEndsTheBatch)
{
    c.MoveToPoint(0, 0);
    c.LineToPoint(10, 10);
    c.LineToPoint(20, 20);
    c.SetDataColor(clRed);
    c.LineToPoint(30, 10);
    c.LineToPoint(40, 40);
    const auto lines = Only(Pass(), Op::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{P(0, 0), P(10, 10), P(20, 20)}));
    EXPECT_EQ(lines[0].Pen.Color, clBlack);
    EXPECT_EQ(lines[1].Points, (std::vector<TPoint>{P(20, 20), P(30, 10), P(40, 40)}));
    EXPECT_EQ(lines[1].Pen.Color, clRed);
}

// The run has 301 points at width 2 in navy, split into batches of 200 and 102. The dashed segment
// to (400, 0) makes the third polyline.
TEST_F(RenderTest, PenToolsAreSetOnlyWhenTheyChange)
{
    c.SetLineWidth(2);
    c.SetDataColor(clNavy);
    c.MoveToPoint(0, 0);
    for (int i = 1; i <= 300; ++i)
        c.LineToPoint(i, 100);
    c.SetPenStyle(psDash);
    c.LineToPoint(400, 0);
    const auto calls = Pass();
    // Between the first and the last polyline only the style changes.
    std::vector<CanvasCall> changes;
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        if (calls[i].Kind == Op::Polyline) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    for (int i = first; i < last; ++i)
        if (calls[i].Kind == Op::PenChange) changes.push_back(calls[i]);
    ASSERT_EQ(changes.size(), 1u) << rec.Describe();
    EXPECT_EQ(changes[0].Pen.Style, psDash);
    const auto lines = Only(calls, Op::Polyline);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.Pen.Width, 2);
        EXPECT_EQ(line.Pen.Color, clNavy);
    }
}

// A list with no MoveTo starts at the pass's origin, (x0, y0), and every point is shifted by the
// same offset.
TEST_F(RenderTest, AListStartingWithALineToBeginsAtThePlotsTopLeft)
{
    struct Offset
    {
        int x0, y0;
    };
    for (const Offset o : {Offset{0, 0}, Offset{50, 20}}) {
        c.ClearData();
        c.LineToPoint(100, 100);
        c.LineToPoint(200, 50);
        const auto lines = Only(Pass(o.x0, o.y0), Op::Polyline);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Points.front(), (TPoint{o.x0, o.y0}));
        EXPECT_EQ(lines[0].Points[1], (TPoint{P(100, 100).X + o.x0, P(100, 100).Y + o.y0}));
    }
}

// Removing the MoveTo at the head leaves the LineTo on its own, and it then starts at the plot's
// top left, as in the test above.
TEST_F(RenderTest, RemovingTheHeadOfARunLeavesALineFromTheCorner)
{
    c.MoveToPoint(10, 10);
    c.LineToPoint(20, 20);
    c.RemoveFirstItem();
    const auto lines = Only(Pass(), Op::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Points.front(), (TPoint{0, 0}));
}

// The point (1e12, -1e12) lies far to the right and far below. It is clamped to 30000 before the
// offset (50, 20) is added, not after.
TEST_F(RenderTest, FarPointsAreClampedBeforeTheOffset)
{
    c.MoveToPoint(0, 0);
    c.LineToPoint(1e12, -1e12);
    const auto lines = Only(Pass(50, 20), Op::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Points[1], (TPoint{30000 - 50 + 50, 30000 - 20 + 20}));
}

// The LineTo in class 4 and the one on layer 2 are hidden, so the polyline joins (0, 0) straight
// to (30, 30).
TEST_F(RenderTest, HiddenClassesAndLayersAreSkipped)
{
    c.MoveToPoint(0, 0);
    c.SetClassDefault(4);
    c.LineToPoint(10, 10);
    c.SetClassDefault(0);
    c.SetCurrentLayer(2);
    c.SetLayerRange(2, 0, 0, 600, 200);
    c.LineToPoint(20, 20);
    c.SetCurrentLayer(1);
    c.LineToPoint(30, 30);
    c.SetClassVisible(4, false);
    c.SetLayerVisible(2, false);
    const auto lines = Only(Pass(), Op::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{P(0, 0), P(30, 30)}));
}

// A rectangle spans both corners, with its larger screen x and y grown by one. The rect of zero
// size becomes a single pixel in the data colour, and the third rect, added with true, gets a
// clear brush.
TEST_F(RenderTest, RectanglesCoverBothCornersAndAPointRectIsAPixel)
{
    c.SetFillColor(clYellow);
    c.SetDataColor(clRed);
    c.AddRect(10, 10, 20, 0);
    c.AddRect(5, 5, 5, 5);
    c.AddRect(30, 30, 40, 40, true);
    const auto calls = Pass();
    const auto rects = Only(calls, Op::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    const TPoint a = P(10, 10), b = P(20, 0);
    EXPECT_EQ(rects[0].Rect, (TRect{a.X, a.Y, b.X + 1, b.Y + 1}));
    EXPECT_EQ(rects[0].Pen.Color, clRed);
    EXPECT_EQ(rects[0].Brush.Color, clYellow);
    EXPECT_EQ(rects[0].Brush.Style, bsSolid);
    EXPECT_EQ(rects[1].Brush.Style, bsClear);
    const auto pixels = Only(calls, Op::SetPixel);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].Points[0], P(5, 5));
    EXPECT_EQ(pixels[0].Color, clRed);
}

// In monochrome the data and fill colours are replaced: pens and text are black, and ellipse and
// polygon fills are silver. The bar's two slanted faces are the two polygons.
TEST_F(RenderTest, MonochromeDrawsBlackOnSilver)
{
    c.SetDataColor(clRed);
    c.SetFillColor(clYellow);
    c.MoveToPoint(0, 0);
    c.LineToPoint(10, 10);
    c.AddEllipse(50, 50, 10, 10);
    c.AddBar3D(100, 0, 120, 50);
    c.AddText(300, 100, "mono");
    const auto calls = Pass(0, 0, true);
    for (const CanvasCall& call : calls) {
        if (call.Kind == Op::Polyline || call.Kind == Op::Ellipse || call.Kind == Op::Polygon) {
            EXPECT_EQ(call.Pen.Color, clBlack) << CanvasOpName(call.Kind);
        }
        if (call.Kind == Op::Ellipse || call.Kind == Op::Polygon) {
            EXPECT_EQ(call.Brush.Color, clSilver);
        }
        if (call.Kind == Op::TextOut) {
            EXPECT_EQ(call.Font.Color, clBlack);
        }
    }
    EXPECT_EQ(Only(calls, Op::Polygon).size(), 2u);
}

// Centre (100, 100) with half axes 10 and 20 spans 90 to 110 and 80 to 120. Because screen y grows
// downwards, world y 120 gives the top edge, and the right and bottom edges grow by one as for
// rectangles.
TEST_F(RenderTest, EllipseFromCentreAndHalfAxes)
{
    c.AddEllipse(100, 100, 10, 20);
    const auto e = Only(Pass(), Op::Ellipse);
    ASSERT_EQ(e.size(), 1u);
    const TPoint tl = P(90, 120), br = P(110, 80);
    EXPECT_EQ(e[0].Rect, (TRect{tl.X, tl.Y, br.X + 1, br.Y + 1}));
}

// The top face is built on the front's top edge and the right face on its right edge, both shifted
// back by (dx, dy). The front is then drawn as a rectangle grown by one to the right and bottom.
TEST_F(RenderTest, Bar3DFaces)
{
    c.AddBar3D(100, 100, 120, 0, 45, 10);
    const auto calls = Pass();
    const auto polys = Only(calls, Op::Polygon);
    ASSERT_EQ(polys.size(), 2u);
    const TPoint tl = P(100, 100), br = P(120, 0);
    const int dx = 7, dy = -7; // round(cos 45 * 10), -round(sin 45 * 10)
    EXPECT_EQ(
        polys[0].Points,
        (std::vector<TPoint>{{tl.X, tl.Y}, {tl.X + dx, tl.Y + dy}, {br.X + dx, tl.Y + dy}, {br.X, tl.Y}}));
    EXPECT_EQ(
        polys[1].Points,
        (std::vector<TPoint>{{br.X + dx, tl.Y + dy}, {br.X, tl.Y}, {br.X, br.Y}, {br.X + dx, br.Y + dy}}));
    const auto rects = Only(calls, Op::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Rect, (TRect{tl.X, tl.Y, br.X + 1, br.Y + 1}));
}

TEST_F(RenderTest, ArrowHeadPointsBackAlongTheShaft)
{
    c.AddArrow(100, 100, 200, 100, 10);
    c.AddArrow(300, 50, 300, 100, 10, true);
    c.AddArrow(400, 100, 450, 50, 10);
    c.AddArrow(500, 100, 500, 50, 10, true);
    const auto calls = Pass();
    const auto polys = Only(calls, Op::Polygon);
    // The filled heads belong to the first and third arrows; the two added with true get open
    // heads instead.
    ASSERT_EQ(polys.size(), 2u);
    // Four shafts, the open heads' two strokes after the second and fourth.
    const auto lineTos = Only(calls, Op::LineTo);
    ASSERT_EQ(lineTos.size(), 8u);

    // Horizontal: the larger x grows by one, as for rectangles; the shared y
    // stays, so the shaft stays level and the barbs lie either side of it.
    const TPoint tail = P(100, 100);
    TPoint tip = P(200, 100);
    tip.X += 1;
    EXPECT_EQ(lineTos[0].PenPos, tail);
    EXPECT_EQ(lineTos[0].Points[0], tip);
    ASSERT_EQ(polys[0].Points[0], tip);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(polys[0].Points[i].X, tip.X - 9);           // round(cos 20 * 10)
        EXPECT_EQ(std::abs(polys[0].Points[i].Y - tip.Y), 3); // round(sin 20 * 10)
    }
    // The two barbs lie symmetrically about the level shaft.
    EXPECT_EQ(polys[0].Points[1].Y + polys[0].Points[2].Y, 2 * tip.Y);

    // Vertical, open head: the shaft stays upright, the larger y grows, and
    // the two strokes from the tip, which points up the screen, go back down.
    TPoint top = P(300, 100);
    const TPoint bottom = P(300, 50);
    EXPECT_EQ(lineTos[1].PenPos, (TPoint{bottom.X, bottom.Y + 1}));
    EXPECT_EQ(lineTos[1].Points[0], top);
    for (int i = 2; i <= 3; ++i) {
        EXPECT_EQ(lineTos[i].PenPos, top);
        EXPECT_EQ(lineTos[i].Points[0].Y, top.Y + 9) << "barbs lie below an upward tip";
        EXPECT_EQ(std::abs(lineTos[i].Points[0].X - top.X), 3);
    }

    // Falling to the right: the tip has both larger coordinates.
    const TPoint from = P(400, 100), to = P(450, 50);
    EXPECT_EQ(lineTos[4].PenPos, from);
    EXPECT_EQ(lineTos[4].Points[0], (TPoint{to.X + 1, to.Y + 1}));
    EXPECT_EQ(polys[1].Points[0], (TPoint{to.X + 1, to.Y + 1}));

    // Vertical downwards: the strokes go back up.
    const TPoint down = P(500, 50);
    EXPECT_EQ(lineTos[5].Points[0], (TPoint{down.X, down.Y + 1}));
    for (int i = 6; i <= 7; ++i) {
        EXPECT_EQ(lineTos[i].Points[0].Y, down.Y + 1 - 9);
        EXPECT_EQ(std::abs(lineTos[i].Points[0].X - down.X), 3);
    }
}

// A lowered box draws its left and top edges in the first colour and the other two edges in the
// second. Its fill spans the corners without the extra pixel that rectangles get.
TEST_F(RenderTest, BoxBevelColours)
{
    c.SetFillColor(clSilver);
    c.AddBox(100, 100, 200, 50, fsLowered, clGray, clWhite);
    const auto calls = Pass();
    const auto lineTos = Only(calls, Op::LineTo);
    ASSERT_EQ(lineTos.size(), 4u);
    EXPECT_EQ(lineTos[0].Pen.Color, clGray); // left edge
    EXPECT_EQ(lineTos[1].Pen.Color, clGray); // top edge
    EXPECT_EQ(lineTos[2].Pen.Color, clWhite);
    EXPECT_EQ(lineTos[3].Pen.Color, clWhite);
    const TPoint bl = P(100, 50), tr = P(200, 100);
    EXPECT_EQ(lineTos[1].Points[0], (TPoint{tr.X, tr.Y}));
    const auto rects = Only(calls, Op::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Rect, (TRect{bl.X, tr.Y, tr.X, bl.Y}));
    EXPECT_EQ(rects[0].Brush.Style, bsSolid);
}

// A centred text is placed half its width to the left of its point's pixel and half its height
// above it. Its brush is clear, so no background is painted.
TEST_F(RenderTest, TextIsCentredOnItsPoint)
{
    c.SetTextAlignment(taCenter);
    c.AddText(300, 100, "Hello", 12);
    const auto calls = Pass();
    const auto texts = Only(calls, Op::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    const int w = rec.TextWidth("Hello"), h = rec.TextHeight("Hello");
    EXPECT_EQ(texts[0].Font.Size(), 12);
    EXPECT_EQ(texts[0].Points[0], (TPoint{P(300, 100).X - w / 2, P(300, 100).Y - h / 2}));
    EXPECT_EQ(texts[0].Brush.Style, bsClear);
}

// Relative offsets are in pixels, with screen y pointing down. MoveRelative goes 10 right of the
// run's end, and LineRelative's 20.4 becomes 20 pixels down, ending with one set pixel.
TEST_F(RenderTest, RelativeItemsMoveFromWhereTheRunEnds)
{
    c.MoveToPoint(0, 0);
    c.LineToPoint(100, 100);
    c.MoveRelative(10, 0);
    c.LineRelative(0, 20.4);
    const auto calls = Pass();
    const TPoint end = P(100, 100);
    const auto lineTos = Only(calls, Op::LineTo);
    ASSERT_EQ(lineTos.size(), 1u);
    EXPECT_EQ(lineTos[0].PenPos, (TPoint{end.X + 10, end.Y}));
    EXPECT_EQ(lineTos[0].Points[0], (TPoint{end.X + 10, end.Y + 20}));
    const auto pixels = Only(calls, Op::SetPixel);
    ASSERT_EQ(pixels.size(), 1u) << "the end pixel of a relative line is set";
}

// Offsets no pixel can follow: a NaN moves nothing, huge ones and sums of
// them stop at the edge of the window the mapped items keep.
TEST_F(RenderTest, RelativeItemsStayWithinTheMappedWindow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<double> dx, dy; // moves; the last one is drawn
        TPoint expected;            // relative to the run's end, 0 or the window's edge
    };
    const TPoint end = P(300, 100);
    // The window about the pass's origin, here (-LRim, -TRim).
    const int right = 30000 - c.LRim() - end.X, left = -30000 - c.LRim() - end.X;
    const int down = 30000 - c.TRim() - end.Y, up = -30000 - c.TRim() - end.Y;
    // A NaN offset moves nothing, while huge or infinite offsets stop at the window's edge. Three
    // moves of 2e9 stay at the edge, and stepping back 100 after 1e9 lands 100 inside it, so the
    // clamp applies to the position and not to the summed offsets.
    const Case cases[] = {
        {"NaN", {nan}, {nan}, {0, 0}},
        {"Huge", {3e9}, {-3e9}, {right, up}},
        {"Infinite", {-inf}, {inf}, {left, down}},
        {"SumOfLarge", {2e9, 2e9, 2e9}, {-2e9, -2e9, -2e9}, {right, up}},
        {"BackFromTheEdge", {1e9, -100}, {0, 0}, {right - 100, 0}},
    };
    for (const Case& k : cases) {
        c.ClearData();
        c.MoveToPoint(0, 0);
        c.LineToPoint(300, 100);
        // Every move but the last is a MoveRelative; the last one is the LineRelative that gets
        // drawn.
        for (std::size_t i = 0; i + 1 < k.dx.size(); ++i)
            c.MoveRelative(k.dx[i], k.dy[i]);
        c.LineRelative(k.dx.back(), k.dy.back());
        const auto lineTos = Only(Pass(), Op::LineTo);
        ASSERT_EQ(lineTos.size(), 1u) << k.name;
        EXPECT_EQ(lineTos[0].Points[0], (TPoint{end.X + k.expected.X, end.Y + k.expected.Y})) << k.name;
    }
}

TEST_F(RenderTest, RenderEventsFramePass)
{
    std::vector<std::string> order;
    int top = -1, left = -1;
    c.OnBeforeRenderData = [&](TObject*, Canvas*& canvas, int t, int l) {
        order.push_back("before");
        top = t;
        left = l;
        canvas->Pen().Color = clLime; // restored by the pass
    };
    c.OnDataRendered = [&](TObject*, Canvas*&, int, int) { order.push_back("after"); };
    c.MoveToPoint(0, 0);
    c.LineToPoint(5, 5);
    rec.Clear();
    c.PaintData(rec, 50, 20, false);
    // Each pass calls the before handler once ahead of the data and the after handler once after
    // it.
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 0);
    c.PaintData(rec, 0, 0, false);
    EXPECT_EQ(top, 20);
    EXPECT_EQ(left, 50);
}

} // namespace
} // namespace zyntra
