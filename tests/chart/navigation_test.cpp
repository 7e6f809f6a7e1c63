// View navigation on the chart core: the wheel zooms the X axis about the
// pointer, the middle button (or Shift and the left one) pans, and zooming
// out steps back through the views the zooms and pans left.
#include "chart/linavo.h"
#include "stored_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zyntra {
namespace {

using testing::Ranges;

// The stored layout with world units one to one onto pixel offsets: x 0..608
// over pixels 50..658, y 0..218 over 238..20.
class NavigationTest : public ::testing::Test, protected testing::StoredPlot
{
  protected:
    void SetUp() override
    {
        testing::ApplyPixelWorld(c);
        c.SetMouseAction(maZoomWindPos); // the window's mode: left drags draw a zoom window
        c.OnZoomPan = [this](TObject*) { ++zoomPans; };
    }
    Ranges R(int layer = 1) { return testing::ShownRanges(c, layer); }
    void Pan(TMouseButton button, TShiftState held, TPoint from, TPoint to)
    {
        c.MouseDown(button, held, from.X, from.Y);
        c.MouseMove(held, (from.X + to.X) / 2, (from.Y + to.Y) / 2);
        c.MouseMove(held, to.X, to.Y);
        c.MouseUp(button, held & ssShift, to.X, to.Y);
    }
    TLinavo c;
    int zoomPans = 0;
};

TEST_F(NavigationTest, WheelZoomsTheXAxisAboutThePointer)
{
    const Ranges start{0, 0, 608, 218};
    const struct
    {
        int X, Delta;
        Ranges Expected;
    } cases[] = {
        {150, 120, {20, 0, 506.4, 218}},  // world 100 stays under the pointer
        {150, -120, {-25, 0, 735, 218}},  // the other way widens by the same factor
        {150, 240, {36, 0, 425.12, 218}}, // two notches at once: 0.8 twice
        {50, 120, {0, 0, 486.4, 218}},    // at the left edge the left bound stays
        {658, 120, {121.6, 0, 608, 218}}, // at the right edge the right bound stays
        {350, 60, {300 - 300 / std::sqrt(1.25), 0, 300 + 308 / std::sqrt(1.25), 218}}, // half a notch
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.X << " " << k.Delta);
        c.SetLayerRange(0, start.xLow, start.yLow, start.xHigh, start.yHigh);
        c.ClearViewHistory();
        double before, y;
        c.PixelToWorld(1, k.X, 100, before, y);
        zoomPans = 0;
        c.MouseWheel(0, k.X, 100, k.Delta);
        const Ranges r = R();
        EXPECT_NEAR(r.xLow, k.Expected.xLow, 1e-9);
        EXPECT_NEAR(r.xHigh, k.Expected.xHigh, 1e-9);
        EXPECT_EQ(r.yLow, 0);
        EXPECT_EQ(r.yHigh, 218) << "the wheel leaves the Y axis alone";
        double after;
        c.PixelToWorld(1, k.X, 100, after, y);
        EXPECT_NEAR(after, before, (r.xHigh - r.xLow) / 608) << "the value under the pointer moved";
        EXPECT_EQ(zoomPans, 1);
        EXPECT_EQ(c.ViewHistoryDepth(), 1);
    }
}

TEST_F(NavigationTest, WheelOutsideThePlotOrWithoutTurningDoesNothing)
{
    for (const TPoint p : {TPoint{20, 100}, TPoint{300, 5}, TPoint{300, 260}, TPoint{670, 100}}) {
        c.MouseWheel(0, p.X, p.Y, 120);
        EXPECT_EQ(R(), (Ranges{0, 0, 608, 218})) << p.X << "," << p.Y;
    }
    c.MouseWheel(0, 300, 100, 0);
    EXPECT_EQ(R(), (Ranges{0, 0, 608, 218}));
    EXPECT_EQ(zoomPans, 0);
    EXPECT_EQ(c.ViewHistoryDepth(), 0);
}

TEST_F(NavigationTest, MiddleButtonOrShiftLeftPansAndNeverDrawsAZoomWindow)
{
    const struct
    {
        TMouseButton Button;
        TShiftState Held;
    } ways[] = {{mbMiddle, ssMiddle}, {mbLeft, static_cast<TShiftState>(ssLeft | ssShift)}};
    for (const auto& w : ways) {
        SCOPED_TRACE(static_cast<int>(w.Button));
        c.SetLayerRange(0, 0, 0, 608, 218);
        c.ClearViewHistory();
        zoomPans = 0;
        // 50 pixels right and 20 down: the data follow the pointer.
        Pan(w.Button, w.Held, {300, 100}, {350, 120});
        EXPECT_EQ(R(), (Ranges{-50, 20, 558, 238}));
        EXPECT_FALSE(c.ZoomWindowActive());
        EXPECT_FALSE(c.NavigationPanActive());
        EXPECT_EQ(zoomPans, 2); // one per movement
        EXPECT_EQ(c.ViewHistoryDepth(), 1);
        // A later plain movement does not pan on.
        c.MouseMove(0, 400, 150);
        EXPECT_EQ(R(), (Ranges{-50, 20, 558, 238}));
    }
}

TEST_F(NavigationTest, APanClickWithoutMovingKeepsNoViewAndAPanOutsideThePlotDoesNotStart)
{
    c.MouseDown(mbMiddle, ssMiddle, 300, 100);
    c.MouseUp(mbMiddle, 0, 300, 100);
    EXPECT_EQ(c.ViewHistoryDepth(), 0);
    c.MouseDown(mbMiddle, ssMiddle, 20, 100); // on the axis
    EXPECT_FALSE(c.NavigationPanActive());
    c.MouseMove(ssMiddle, 100, 100);
    c.MouseUp(mbMiddle, 0, 100, 100);
    EXPECT_EQ(R(), (Ranges{0, 0, 608, 218}));
    // A release outside the window is never seen: the next move without the
    // button ends the pan.
    c.MouseDown(mbMiddle, ssMiddle, 300, 100);
    c.MouseMove(ssMiddle, 310, 100);
    c.MouseMove(0, 400, 100);
    EXPECT_FALSE(c.NavigationPanActive());
    EXPECT_EQ(R(), (Ranges{-10, 0, 598, 218}));
}

TEST_F(NavigationTest, ZoomOutStepsBackThroughEveryZoomAndPan)
{
    std::vector<Ranges> seen{R()};
    // A zoom window with the left button (the window's mouse action).
    c.MouseDown(mbLeft, ssLeft, 150, 60);
    c.MouseMove(ssLeft, 250, 110);
    c.MouseMove(ssLeft, 350, 160);
    c.MouseUp(mbLeft, 0, 350, 160);
    seen.push_back(R());
    EXPECT_EQ(seen.back(), (Ranges{100, 78, 300, 178}));
    Pan(mbMiddle, ssMiddle, {300, 100}, {250, 100});
    seen.push_back(R());
    // Three wheel notches in a row are one step back.
    for (int i = 0; i < 3; ++i)
        c.MouseWheel(0, 300, 100, 120);
    seen.push_back(R());
    EXPECT_EQ(c.ViewHistoryDepth(), 3);
    for (int step = 3; step >= 1; --step) {
        zoomPans = 0;
        ASSERT_TRUE(c.ZoomOut());
        EXPECT_EQ(R(), seen[static_cast<std::size_t>(step) - 1]) << step;
        EXPECT_EQ(zoomPans, 1);
    }
    EXPECT_FALSE(c.ZoomOut());
    EXPECT_EQ(R(), seen.front());
    // After a zoom out the wheel keeps a view of its own again.
    c.MouseWheel(0, 300, 100, 120);
    c.MouseWheel(0, 300, 100, 120);
    EXPECT_EQ(c.ViewHistoryDepth(), 1);
}

TEST_F(NavigationTest, TheHistoryKeepsTheNewestViews)
{
    c.SetAutoRedraw(false); // only the ranges matter here
    for (int i = 0; i < TCustomLinavo::MaxViewHistory + 10; ++i) {
        c.SetLayerRange(0, i, 0, i + 100, 218);
        c.PushView();
    }
    EXPECT_EQ(c.ViewHistoryDepth(), TCustomLinavo::MaxViewHistory);
    int steps = 0;
    while (c.ZoomOut())
        ++steps;
    EXPECT_EQ(steps, TCustomLinavo::MaxViewHistory);
    EXPECT_EQ(R().xLow, 10) << "the oldest views went first";
}

} // namespace
} // namespace zyntra
