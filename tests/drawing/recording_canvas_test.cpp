// The recording canvas: every call with the tools in force, tool changes
// noted only when a tool really changed, and calls passed on when asked.
#include "platform/qt/qt_canvas.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

namespace zyntra {
namespace {

using Op = CanvasCall::Op;

// Collects only the kind of each recorded call, in order, so a test can compare the whole call
// sequence in one check and print `Describe()` when it fails.
std::vector<Op> Ops(const RecordingCanvas& r)
{
    std::vector<Op> ops;
    for (const CanvasCall& c : r.Calls())
        ops.push_back(c.Kind);
    return ops;
}

// A tool change shows up as its own entry just before the first call that runs with it, not when
// the field is assigned. That is why `PenChange` comes before `MoveTo`.
TEST(RecordingCanvas, RecordsEachCallWithItsArgumentsAndTools)
{
    RecordingCanvas r;
    r.Pen().Color = clRed;
    r.MoveTo(1, 2);
    r.LineTo(3, 4);
    r.Brush().Color = clLime;
    r.Rectangle(0, 0, 5, 6);
    r.Polyline({{1, 1}, {2, 2}, {3, 1}});
    r.Font().Height = -13;
    r.TextOut(7, 8, "Sync");
    r.SetClipRect({1, 2, 3, 4});
    r.ResetClip();
    r.ResetTextAlign();
    EXPECT_EQ(Ops(r), (std::vector<Op>{Op::PenChange, Op::MoveTo, Op::LineTo, Op::BrushChange, Op::Rectangle,
                                       Op::Polyline, Op::FontChange, Op::TextOut, Op::SetClipRect,
                                       Op::ResetClip, Op::ResetTextAlign}))
        << r.Describe();
    // The indices follow the expected sequence: 2 is `LineTo`, 4 is `Rectangle`, 5 is `Polyline`
    // and 7 is `TextOut`. A line keeps only its end point in `Points`, and its start comes from
    // `PenPos`, here (1, 2) left by `MoveTo`.
    const CanvasCall& line = r.Calls()[2];
    EXPECT_EQ(line.Points, (std::vector<TPoint>{{3, 4}}));
    EXPECT_EQ(line.PenPos, (TPoint{1, 2}));
    EXPECT_EQ(line.Pen.Color, clRed);
    EXPECT_EQ(r.Calls()[4].Rect, (TRect{0, 0, 5, 6}));
    EXPECT_EQ(r.Calls()[4].Brush.Color, clLime);
    EXPECT_EQ(r.Calls()[5].Points.size(), 3u);
    EXPECT_EQ(r.Calls()[7].Text, "Sync");
    EXPECT_EQ(r.Calls()[7].Font.Height, -13);
    // The later `Polyline`, `TextOut` and clip calls leave the pen position where `LineTo` put it.
    EXPECT_EQ(r.PenPos(), (TPoint{3, 4}));
    EXPECT_EQ(r.Count(Op::TextOut), 1);
    EXPECT_EQ(r.Kind(), CanvasKind::Recording);
}

// Two pen changes are expected. The first loop pass goes from the default pen to navy and counts
// as one, while the other four passes set the same value. Black then navy again leaves the pen
// unchanged at `LineTo`, and `psDot` is the second change.
TEST(RecordingCanvas, ToolChangesAreNotedOnlyWhenTheValueChanges)
{
    RecordingCanvas r;
    for (int i = 0; i < 5; ++i) {
        r.Pen().Color = clNavy; // the same value every time after the first
        r.Polyline({{0, i}, {10, i}});
    }
    r.Pen().Color = clBlack; // changed and changed back before the next call
    r.Pen().Color = clNavy;
    r.LineTo(1, 1);
    r.Pen().Style = psDot;
    r.LineTo(2, 2);
    EXPECT_EQ(r.Count(Op::PenChange), 2) << r.Describe();
    // The change entry carries the pen as it is after the change.
    EXPECT_EQ(r.CallsOf(Op::PenChange).back().Pen.Style, psDot);
    r.Clear();
    EXPECT_TRUE(r.Calls().empty());
    r.LineTo(3, 3);
    EXPECT_EQ(r.Count(Op::PenChange), 0) << "the tools at Clear are the new baseline";
}

// Calls are forwarded to the bitmap canvas given to the constructor. Queries such as `GetPixel`
// and `TextWidth` are answered by that canvas and recorded with the answer.
TEST(RecordingCanvas, MeasuresAndPassesCallsOnToAnotherCanvas)
{
    auto bmp = CreateBitmap(40, 30);
    RecordingCanvas r(&bmp->GetCanvas());
    r.Pen().Color = clRed;
    r.MoveTo(2, 3);
    r.LineTo(12, 3);
    r.Brush().Color = clBlue;
    r.FillRect({20, 20, 22, 22});
    r.SetPixel(30, 5, clLime);
    EXPECT_EQ(r.GetPixel(2, 3), clRed);
    // The line from (2, 3) to (12, 3) leaves its end pixel unpainted, so that pixel stays white.
    EXPECT_EQ(r.GetPixel(12, 3), clWhite);
    // `FillRect` covers columns and rows 20 to 21 only, since the right and bottom edges are
    // exclusive.
    EXPECT_EQ(r.GetPixel(21, 21), clBlue);
    EXPECT_EQ(r.GetPixel(30, 5), clLime);
    EXPECT_EQ(r.CallsOf(Op::GetPixel).front().Color, clRed);
    r.Font().Height = -11;
    const int w = r.TextWidth("Sync [us]");
    EXPECT_EQ(w, bmp->GetCanvas().TextWidth("Sync [us]"));
    EXPECT_EQ(r.CallsOf(Op::TextWidth).front().Result, w);
    EXPECT_EQ(r.PixelsPerInchY(), 96);
    // A bitmap's canvas keeps the pen position of the recorded calls.
    EXPECT_EQ(bmp->GetCanvas().PenPos(), (TPoint{12, 3}));
}

} // namespace
} // namespace zyntra
