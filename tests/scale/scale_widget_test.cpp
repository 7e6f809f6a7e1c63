// The free-standing axis widget: what it shows after settings change.
#include "platform/qt/qt_canvas.h"
#include "scale/qt/scale_widget.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace zyntra {
namespace {

TColor At(const QImage& image, int x, int y)
{
    return FromQRgb(image.pixel(x, y));
}

TEST(ScaleWidgetTest, OpaqueAxisShowsFrameBackgroundAndTicks)
{
    TScaleWidget widget;
    widget.resize(300, 80);
    TScale& s = widget.Scale();
    s.SetScaleType(sctXT);
    s.SetMarginTop(10);
    s.SetRangeHigh(1);
    QImage shot = widget.grab().toImage();
    ASSERT_EQ(shot.width(), 300);
    EXPECT_EQ(At(shot, 0, 40), RGBColor(128, 128, 128)) << "fsLowered outer left edge";
    EXPECT_EQ(At(shot, 299, 40), clWhite);
    EXPECT_EQ(At(shot, 1, 40), clBlack);
    EXPECT_EQ(At(shot, 5, 70), ColorToRGB(clBtnFace));
    EXPECT_EQ(At(shot, 150, 10), clBlack) << "base line";
    EXPECT_EQ(At(shot, s.ValueToPixel(0.4), 16), clBlack) << "labelled tick, 7 pixels down";

    // A changed range shows in the next picture; the old tick is gone.
    const int oldTick = s.ValueToPixel(0.4);
    s.SetRangeHigh(2); // labelled ticks every 0.5 now
    shot = widget.grab().toImage();
    EXPECT_EQ(At(shot, s.ValueToPixel(0.5), 16), clBlack);
    EXPECT_EQ(At(shot, oldTick, 16), ColorToRGB(clBtnFace));

    // One drawing per change: showing the widget copies what the change drew.
    int drawings = 0;
    s.OnBeforeScaleRendered = [&](TObject*, Canvas*) { ++drawings; };
    s.SetRangeHigh(5);
    shot = widget.grab().toImage();
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(At(shot, s.ValueToPixel(1), 16), clBlack);
}

TEST(ScaleWidgetTest, TransparentAxisShowsTheWindowColourAndFollowsResizes)
{
    TScaleWidget widget;
    widget.resize(200, 60);
    TScale& s = widget.Scale();
    s.SetTransparent(true);
    s.SetScaleType(sctXB);
    s.SetLabelType(ftNoFigs);
    QImage shot = widget.grab().toImage();
    const QColor window = widget.palette().color(QPalette::Window);
    EXPECT_EQ(At(shot, 3, 3), RGBColor(window.red(), window.green(), window.blue()));
    EXPECT_EQ(At(shot, 100, 60 - 20 - 1), clBlack) << "base line";
    widget.resize(400, 90);
    shot = widget.grab().toImage(); // delivers the pending resize of a hidden widget
    EXPECT_EQ(s.Width(), 400);
    EXPECT_EQ(s.Height(), 90);
    EXPECT_EQ(At(shot, 350, 90 - 20 - 1), clBlack) << "the base line follows the new size";
}

} // namespace
} // namespace zyntra
