// What an axis asks of canvases that are not plain bitmaps: a printer's
// resolution for its font, and a single bitmap copy from an opaque axis at
// its target position (metafiles get lines and text instead, see
// scale_wmf_test.cpp).
#include "platform/recording_canvas.h"
#include "scale/scale.h"

#include <gtest/gtest.h>

namespace zyntra {
namespace {

// A recording canvas that reports itself as a printer at 600 pixels per inch in both directions,
// so the axis must rescale its label font.
class PrinterCanvas : public RecordingCanvas
{
  public:
    bool IsPrinter() const override { return true; }
    CanvasKind Kind() const override { return CanvasKind::Printer; }
    int PixelsPerInchX() const override { return 600; }
    int PixelsPerInchY() const override { return 600; }
};

// Shared setup. It locks painting and marks the axis owner-drawn before sizing it to 300 × 200. It
// then uses type sctXT and sets the range to 0..1 by dropping the default high end of 100.
void Prepare(TScale& axis)
{
    axis.SetPaintLock(true);
    axis.SetOwnerDrawn(true);
    axis.SetBounds(0, 0, 300, 200);
    axis.SetScaleType(sctXT);
    axis.SetRangeHigh(1);
}

TEST(ScaleOnOtherCanvasesTest, LabelsKeepTheirPointSizeOnPaper)
{
    PrinterCanvas printer;
    TScale axis;
    axis.SetTransparent(true);
    Prepare(axis);
    axis.Paint(printer, {0, 0});
    const auto texts = printer.CallsOf(CanvasCall::TextOut);
    ASSERT_EQ(texts.size(), 6u);
    for (const CanvasCall& call : texts) {
        // 8 points × 600 / 72 = 66.7, rounded to a character height of -67. Only the drawing calls
        // get it; the axis font itself keeps -11.
        EXPECT_EQ(call.Font.Height, -67) << "8 points at 600 pixels per inch";
        EXPECT_EQ(call.Brush.Style, bsClear) << "transparent axes leave the background alone";
    }
    EXPECT_EQ(axis.Font().Height, -11) << "the axis keeps its own font";
}

TEST(ScaleOnOtherCanvasesTest, ScreenCanvasesUseTheAxisFontAsIs)
{
    RecordingCanvas screen;
    TScale axis;
    axis.SetTransparent(true);
    TFont f;
    f.Height = -15;
    f.Color = clTeal;
    // A distinct height and colour, so the check shows the screen text uses the axis font
    // untouched.
    axis.SetFont(f);
    Prepare(axis);
    axis.Paint(screen, {0, 0});
    const auto texts = screen.CallsOf(CanvasCall::TextOut);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().Font.Height, -15);
    EXPECT_EQ(texts.front().Font.Color, clTeal);
    for (const CanvasCall& line : screen.CallsOf(CanvasCall::LineTo))
        EXPECT_EQ(line.Pen.Color, clBlack) << "ticks and base line in ColorScale";
}

// The axis is opaque by default, so it is painted into an off-screen bitmap. That bitmap is copied
// once onto the target at offset (40, 25).
TEST(ScaleOnOtherCanvasesTest, OpaqueAxisArrivesAsOneBitmapAtItsTarget)
{
    RecordingCanvas picture;
    TScale axis;
    Prepare(axis);
    int before = 0, after = 0;
    // The before hook gets the target canvas and the after hook gets the bitmap; each runs once
    // per Paint.
    axis.OnBeforeScaleRendered = [&](TObject*, Canvas* c) {
        EXPECT_EQ(c, &picture);
        ++before;
    };
    axis.OnAfterScaleRendered = [&](TObject*, Canvas* c) {
        EXPECT_NE(c, &picture) << "after-rendered sees the off-screen bitmap";
        ++after;
    };
    axis.Paint(picture, {40, 25});
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    const auto draws = picture.CallsOf(CanvasCall::Draw);
    ASSERT_EQ(draws.size(), 1u) << picture.Describe();
    // The rectangle is the offset plus the 300 × 200 bounds. No lines or text reach the target
    // directly.
    EXPECT_EQ(draws.front().Rect, (TRect{40, 25, 340, 225}));
    EXPECT_EQ(picture.Count(CanvasCall::LineTo), 0);
    EXPECT_EQ(picture.Count(CanvasCall::TextOut), 0);
}

} // namespace
} // namespace zyntra
