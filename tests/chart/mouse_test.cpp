// Mouse interaction through the chart's entry points: zoom windows, pan and
// zoom drags, picking and dragging crosshairs and labels, cursors, the
// pointer in world coordinates, and input that cannot be mapped.
#include "chart/linavo.h"
#include "stored_chart.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace zyntra {
namespace {

using testing::Ranges;

// The stored layout, world units one to one onto pixel offsets
// (testing::ApplyPixelWorld).
class MouseTest : public ::testing::Test, protected testing::StoredPlot
{
  protected:
    // The counters let tests check that a zoom or pan notifies once and repaints the scales once;
    // OnZoomPan also checks the sender.
    void SetUp() override
    {
        testing::ApplyPixelWorld(c);
        c.OnZoomPan = [this](TObject* s) {
            EXPECT_EQ(s, &c);
            ++zoomPans;
        };
        c.OnScalesRendered = [this](TObject*, Canvas*&, int, int) { ++paints; };
    }
    // Reads the shown ends of a layer in the order xLow, yLow, xHigh, yHigh that SetLayerRange
    // also takes.
    Ranges R(int layer = 1) { return testing::ShownRanges(c, layer); }
    // A full press, move and release with one move halfway; release picks the button let go, so
    // mbRight cancels.
    void Drag(TPoint from, TPoint to, TMouseButton release = mbLeft)
    {
        c.MouseDown(mbLeft, ssLeft, from.X, from.Y);
        c.MouseMove(ssLeft, (from.X + to.X) / 2, (from.Y + to.Y) / 2);
        c.MouseMove(ssLeft, to.X, to.Y);
        c.MouseUp(release, 0, to.X, to.Y);
    }
    // A drag mode's drag: the first movement starts it, the others step.
    void MoveDrag(std::vector<TPoint> path)
    {
        for (const TPoint p : path)
            c.MouseMove(ssLeft, p.X, p.Y);
    }
    TLinavo c;
    int zoomPans = 0;
    int paints = 0;
};

TEST_F(MouseTest, ZoomWindowCornersByModeAndDragDirection)
{
    const TPoint topLeft{150, 60}, bottomRight{350, 160}; // world x 100..300, y 78..178
    struct Case
    {
        TMouseActMode mode;
        TPoint from, to;
        Ranges expected;
    };
    // In this pixel world, world x is pixel x minus 50 and world y is 238 minus pixel y.
    // maZoomWind keeps the press corner as the low end, so dragging down turns y round and
    // dragging left turns x round. maZoomWindPos orders each pair ascending. A 1-by-1 window still
    // zooms to 100..101 and 177..178.
    const std::vector<Case> cases = {
        {maZoomWind, topLeft, bottomRight, {100, 178, 300, 78}}, // y turned upside down
        {maZoomWind, bottomRight, topLeft, {300, 78, 100, 178}}, // x reversed
        {maZoomWindPos, topLeft, bottomRight, {100, 78, 300, 178}},
        {maZoomWindPos, bottomRight, topLeft, {100, 78, 300, 178}},
        {maZoomWindPos, TPoint{350, 60}, TPoint{150, 160}, {100, 78, 300, 178}},
        // The smallest window zooms.
        {maZoomWindPos, TPoint{150, 60}, TPoint{151, 61}, {100, 177, 101, 178}},
    };
    for (const Case& k : cases) {
        // Every layer is reset to the pixel world before each case.
        c.SetLayerRange(0, 0, 0, Right - Left, Bottom - Top);
        c.SetMouseAction(k.mode);
        zoomPans = paints = 0;
        Drag(k.from, k.to);
        EXPECT_EQ(R(), k.expected) << k.mode << " " << k.from.X << "->" << k.to.X;
        EXPECT_EQ(zoomPans, 1);
        EXPECT_EQ(paints, 1) << "one paint for the whole zoom";
        EXPECT_FALSE(c.ZoomWindowActive());
        EXPECT_EQ(R(2), (Ranges{0, 0, Right - Left, Bottom - Top})) << "only MouseLayers follow the mouse";
    }
    // Reversed ranges stay reversed under maZoomWindPos.
    c.SetLayerRange(1, 608, 218, 0, 0);
    c.SetMouseAction(maZoomWindPos);
    Drag(topLeft, bottomRight);
    EXPECT_EQ(R(), (Ranges{508, 140, 308, 40}));
}

TEST_F(MouseTest, OtherLayersFollowTheMouseOnlyThroughTheirCoupling)
{
    // Layer 2's x and layer 3's y follow layer 1, so only those parts move with the zoom. Layer 4
    // keeps 0..608, 0..218, and the whole zoom costs one paint.
    c.JointLayers().SetXControlledBy(2, 1);
    c.JointLayers().SetYControlledBy(3, 1);
    c.SetMouseAction(maZoomWindPos);
    paints = 0;
    Drag({150, 60}, {350, 160});
    EXPECT_EQ(R(1), (Ranges{100, 78, 300, 178}));
    EXPECT_EQ(R(2), (Ranges{100, 0, 300, 218})) << "x follows layer 1";
    EXPECT_EQ(R(3), (Ranges{0, 78, 608, 178})) << "y follows layer 1";
    EXPECT_EQ(R(4), (Ranges{0, 0, 608, 218}));
    EXPECT_EQ(paints, 1);
}

TEST_F(MouseTest, DegenerateAndCancelledWindowsChangeNothingAndLeaveNoOutline)
{
    c.SetMouseAction(maZoomWindPos);
    const Ranges before = R();
    struct Case
    {
        const char* name;
        TPoint from, to;
        TMouseButton release;
    };
    // Zero-width or zero-height windows and a right-button release leave ranges and outline alone
    // and send no OnZoomPan.
    for (const Case& k :
         {Case{"point", {200, 100}, {200, 100}, mbLeft}, Case{"horizontal", {200, 100}, {300, 100}, mbLeft},
          Case{"vertical", {200, 100}, {200, 150}, mbLeft},
          Case{"right button", {200, 100}, {300, 150}, mbRight}}) {
        Drag(k.from, k.to, k.release);
        EXPECT_EQ(R(), before) << k.name;
        EXPECT_EQ(zoomPans, 0) << k.name;
        TPoint a, b;
        EXPECT_FALSE(c.ZoomWindowOutline(a, b)) << k.name;
        EXPECT_FALSE(c.ZoomWindowActive()) << k.name;
    }

    // A middle release changes nothing; presses while drawing are ignored.
    c.MouseDown(mbLeft, ssLeft, 200, 100);
    c.MouseMove(ssLeft, 300, 150);
    TPoint a, b;
    EXPECT_TRUE(c.ZoomWindowOutline(a, b));
    EXPECT_EQ(a, (TPoint{200, 100}));
    EXPECT_EQ(b, (TPoint{300, 150}));
    // A second left press while drawing does not restart the window; the outline still starts at
    // (200, 100).
    c.MouseDown(mbLeft, ssLeft, 400, 200);
    c.MouseUp(mbMiddle, ssLeft, 400, 200);
    EXPECT_TRUE(c.ZoomWindowOutline(a, b));
    EXPECT_EQ(a, (TPoint{200, 100}));
    // The release position is not used: the window is the one last drawn.
    c.MouseUp(mbLeft, 0, 500, 230);
    // The window 200..300 by 100..150 becomes x 150..250 and y from 238-150 = 88 to 238-100 = 138.
    EXPECT_EQ(R(), (Ranges{150, 88, 250, 138}));
}

TEST_F(MouseTest, ZoomWindowStartsOnlyInsideThePlotAndStopsAtItsEdges)
{
    c.SetMouseAction(maZoomWind);
    // Presses just past the plot's left, bottom and right edges start no window.
    for (const TPoint outside : {TPoint{Left - 1, 100}, TPoint{300, Bottom + 1}, TPoint{Right + 1, 100}}) {
        c.MouseDown(mbLeft, ssLeft, outside.X, outside.Y);
        EXPECT_FALSE(c.ZoomWindowActive());
    }
    c.MouseDown(mbRight, ssRight, 200, 100);
    EXPECT_FALSE(c.ZoomWindowActive()) << "only the left button";
    // Both bounds belong to the plot area.
    c.MouseDown(mbLeft, ssLeft, Left, Top);
    EXPECT_TRUE(c.ZoomWindowActive());
    // Far positions, even INT_MIN and INT_MAX, are clamped to the plot's corners.
    c.MouseMove(ssLeft, 5000, -5000);
    TPoint a, b;
    ASSERT_TRUE(c.ZoomWindowOutline(a, b));
    EXPECT_EQ(b, (TPoint{Right, Top}));
    c.MouseMove(ssLeft, INT_MIN, INT_MAX);
    c.ZoomWindowOutline(a, b);
    EXPECT_EQ(b, (TPoint{Left, Bottom}));
    // A right release ends the window without zooming.
    c.MouseUp(mbRight, 0, 0, 0);
}

TEST_F(MouseTest, IsometricZoomWindowIsSquareUntilItMeetsAnEdge)
{
    c.SetIsometric(true);
    c.SetMouseAction(maZoomWindPos);
    c.MouseDown(mbLeft, ssLeft, 150, 60);
    struct Case
    {
        TPoint pointer, end;
    };
    // From (150, 60) the height is taken from the width, in the direction the pointer moved
    // vertically, then stopped at the plot. (200, 200) gives width 50 and end y 110. (200, 10)
    // would reach 10 but stops at the top, 20. (150, 100) has width 0, so y stays 60. (600, 70)
    // wants 510 and stops at 238.
    for (const Case& k :
         {Case{{200, 200}, {200, 110}}, Case{{200, 10}, {200, 20}}, Case{{100, 100}, {100, 110}},
          Case{{100, 30}, {100, 20}}, Case{{150, 100}, {150, 60}}, Case{{600, 70}, {600, 238}}}) {
        c.MouseMove(ssLeft, k.pointer.X, k.pointer.Y);
        TPoint a, b;
        ASSERT_TRUE(c.ZoomWindowOutline(a, b));
        EXPECT_EQ(b, k.end) << k.pointer.X << "," << k.pointer.Y;
    }
}

TEST_F(MouseTest, PanFollowsThePointerOnLinearAndLogarithmicAxes)
{
    struct Case
    {
        const char* name;
        TMouseActMode mode;
        bool logX, logY;
        TPoint from, to;
        Ranges expected;
    };
    const int pw = Right - Left, ph = Bottom - Top;
    // A full-width pan shifts a linear range by its span, 608. On log x 1..1000 it divides both
    // ends by 1000, giving 0.001..1. A downward drag by the plot height on log y multiplies by
    // 1000. The diagonal drag up and right moves x by -50 and y by -20.
    const std::vector<Case> cases = {
        {"right by the plot width", maPan, false, false, {Left, 100}, {Right, 100}, {-608, 0, 0, 218}},
        {"down by the plot height", maPan, false, false, {300, Top}, {300, Bottom}, {0, 218, 608, 436}},
        {"diagonal", maPan, false, false, {300, 100}, {350, 80}, {-50, -20, 558, 198}},
        {"horizontal only", maPanHoriz, false, false, {300, 100}, {350, 80}, {-50, 0, 558, 218}},
        {"vertical only", maPanVert, false, false, {300, 100}, {350, 80}, {0, -20, 608, 198}},
        {"log x right by the width", maPan, true, false, {Left, 100}, {Right, 100}, {0.001, 0, 1, 218}},
        {"log y down by the height", maPanVert, false, true, {300, Top}, {300, Bottom}, {0, 1000, 608, 1e6}},
    };
    (void)pw;
    (void)ph;
    for (const Case& k : cases) {
        c.Scale1X().SetLogarithmic(false);
        c.Scale1Y().SetLogarithmic(false);
        if (k.logX) {
            c.SetLayerRange(1, 1, 0, 1000, Bottom - Top);
            c.Scale1X().SetLogarithmic(true);
        } else if (k.logY) {
            c.SetLayerRange(1, 0, 1, Right - Left, 1000);
            c.Scale1Y().SetLogarithmic(true);
        } else {
            c.SetLayerRange(1, 0, 0, Right - Left, Bottom - Top);
        }
        c.SetMouseAction(k.mode);
        zoomPans = 0;
        c.MouseMove(0, 0, 0); // no button: any earlier drag ends
        MoveDrag({k.from, k.to});
        const Ranges r = R();
        // Relative tolerance, since the log cases reach 1e6.
        for (const auto& [got, want] :
             {std::pair{r.xLow, k.expected.xLow}, std::pair{r.xHigh, k.expected.xHigh},
              std::pair{r.yLow, k.expected.yLow}, std::pair{r.yHigh, k.expected.yHigh}})
            EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::fabs(want))) << k.name << ": " << r;
        EXPECT_EQ(zoomPans, 1) << k.name;
    }
}

TEST_F(MouseTest, PanSkipsStepsOutsideThePlotAndDragsContinueAcrossReleases)
{
    c.SetMouseAction(maPan);
    // The step to Right+5 is outside and skipped, with no OnZoomPan.
    MoveDrag({{300, 100}, {Right + 5, 100}});
    EXPECT_EQ(R(), (Ranges{0, 0, 608, 218})) << "outside: skipped";
    EXPECT_EQ(zoomPans, 0);
    MoveDrag({{310, 100}});
    // The later step to 310 is measured from the drag's start at 300, so x moves by 10.
    EXPECT_EQ(R(), (Ranges{-10, 0, 598, 218})) << "back inside: relative to the first start";
    // A release and press with no movement between: still the same drag.
    c.MouseUp(mbLeft, 0, 310, 100);
    c.MouseDown(mbLeft, ssLeft, 310, 100);
    MoveDrag({{320, 100}});
    EXPECT_EQ(R(), (Ranges{-20, 0, 588, 218}));
    // A movement without the button ends it; the next one starts afresh.
    c.MouseMove(0, 320, 100);
    MoveDrag({{320, 100}, {330, 100}});
    // After the restart only the 320 to 330 step counts, adding -10 to the earlier -20.
    EXPECT_NEAR(R().xLow, -30, 1e-9);
}

TEST_F(MouseTest, ZoomDragScalesAroundTheCentreByTheControlSize)
{
    // Half of 680 is 340, so the drag from 300 to 640 halves the x span about its centre 200:
    // 0..400 becomes 100..300.
    c.SetBounds(680, 281);
    struct Case
    {
        bool isometric;
        TPoint to;
        Ranges expected;
    };
    // From (300, 100); right by half the control width halves the width.
    const std::vector<Case> cases = {
        {false, {640, 100}, {100, 0, 300, 200}},
        {false, {300, 100 + 281}, {100, -100, 500, 300}}, // outside: skipped
        {false, {300, 200}, {0, 100 - 100 * (1 + 100.0 / 281), 400, 100 + 100 * (1 + 100.0 / 281)}},
        {true, {640, 200}, {100, 50, 300, 150}},
    };
    for (const Case& k : cases) {
        // Isometric is off for the first SetLayerRange so y is not refitted; the y end is set back
        // to 200 so each case starts from 0..400, 0..200.
        c.SetIsometric(false);
        c.SetLayerRange(1, 0, 0, 400, 200);
        c.SetIsometric(k.isometric);
        c.SetLayerRange(1, 0, 0, 400, 200);
        if (k.isometric) c.ScaleY(1).SetRangeHigh(200);
        c.SetMouseAction(maZoomDrag);
        c.MouseMove(0, 0, 0);
        const Ranges before = R();
        MoveDrag({{300, 100}, k.to});
        const Ranges r = R();
        // A target below the plot bottom is a skipped step, so nothing changes.
        if (k.to.Y > Bottom) {
            EXPECT_EQ(r, before);
            continue;
        }
        EXPECT_NEAR(r.xLow, k.expected.xLow, 1e-9) << r;
        EXPECT_NEAR(r.xHigh, k.expected.xHigh, 1e-9) << r;
        EXPECT_NEAR(r.yLow, k.expected.yLow, 1e-9) << r;
        EXPECT_NEAR(r.yHigh, k.expected.yHigh, 1e-9) << r;
    }
}

TEST_F(MouseTest, CrossHairPickingTakesTheNearestVisibleLine)
{
    struct Hair
    {
        TCrossHMode mode;
        double x, y;
    };
    struct Case
    {
        const char* name;
        std::vector<Hair> hairs; // crosshairs 1..4
        TPoint press;
        int moved;
    };
    // Picking takes the pixel distance from the press to each visible line, by x for a vertical
    // and by y for a horizontal, with no limit. Hairs at world x 100 and 300 sit at columns 150
    // and 350, so a press at 250 is 100 from each and the tie goes to 1. A horizontal at y 150 is
    // row 88, only 2 from row 90.
    const std::vector<Case> cases = {
        {"nearest vertical",
         {{chVert, 100, 0}, {chVert, 300, 0}, {chOff, 0, 0}, {chOff, 0, 0}},
         {330, 50},
         2},
        {"horizontal beats a farther vertical",
         {{chVert, 100, 0}, {chHoriz, 0, 150}, {chOff, 0, 0}, {chOff, 0, 0}},
         {200, 90},
         2},
        {"tie keeps the lower number",
         {{chVert, 100, 0}, {chVert, 300, 0}, {chOff, 0, 0}, {chOff, 0, 0}},
         {250, 50},
         1},
        {"off crosshairs are not picked",
         {{chOff, 250, 0}, {chOff, 0, 0}, {chVert, 10, 0}, {chOff, 0, 0}},
         {300, 50},
         3},
        {"all off: crosshair 1", {{chOff, 0, 0}, {chOff, 0, 0}, {chOff, 0, 0}, {chOff, 0, 0}}, {300, 50}, 1},
        {"no distance limit",
         {{chOff, 0, 0}, {chOff, 0, 0}, {chOff, 0, 0}, {chBoth, 1e9, -1e9}},
         {300, 50},
         4},
    };
    c.SetMouseAction(maDragCrossH);
    std::vector<TCrossHair*> moved;
    c.OnCrossHairMove = [&](TObject* s, TCrossHair* ch) {
        EXPECT_EQ(s, &c);
        moved.push_back(ch);
    };
    for (const Case& k : cases) {
        for (int i = 1; i <= 4; ++i) {
            c.CrossHair(i).SetMode(k.hairs[i - 1].mode);
            c.CrossHair(i).SetPosX(k.hairs[i - 1].x);
            c.CrossHair(i).SetPosY(k.hairs[i - 1].y);
        }
        moved.clear();
        c.MouseMove(0, 0, 0);
        MoveDrag({k.press});
        EXPECT_TRUE(moved.empty()) << "the starting movement moves nothing";
        // The first stepping move, to (400, 118), places the picked crosshair at world (350, 120).
        MoveDrag({{400, 118}});
        ASSERT_EQ(moved.size(), 1u) << k.name;
        EXPECT_EQ(moved[0], &c.CrossHair(k.moved)) << k.name;
        EXPECT_EQ(c.CrossHair(k.moved).PosX(), 350) << k.name;
        EXPECT_EQ(c.CrossHair(k.moved).PosY(), 120) << k.name;
    }
    // The drag goes on outside the plot area, and a layer outside 1..16
    // drags as the nearest layer.
    c.SetLayerRange(16, 0, 0, 2 * (Right - Left), 2 * (Bottom - Top));
    // Layer 40 acts as layer 16, whose range doubles every world unit. So (Right+52, Bottom+10)
    // maps to 2*(Right+52-Left) in x and 2*(-10) = -20 in y.
    c.CrossHair(4).SetLayer(40); // the crosshair of the last case, still dragged
    MoveDrag({{Right + 52, Bottom + 10}});
    EXPECT_EQ(c.CrossHair(4).PosX(), 2 * (Right + 52 - Left));
    EXPECT_EQ(c.CrossHair(4).PosY(), -20);
}

TEST_F(MouseTest, LabelPickingUsesExactSquaredDistances)
{
    c.SetMouseAction(maDragLabel);
    // Label 2 is nearer by exactly one squared pixel at distances near 2^62,
    // where a double can no longer tell the two apart.
    const long long n = 2147483646;
    TTextLabel& a = c.TextLabel(1);
    TTextLabel& b = c.TextLabel(2);
    for (TTextLabel* l : {&a, &b}) {
        l->SetAttachToData(false);
        l->SetMode(tlBox);
        l->SetCaption("far");
    }
    // With n even, the squared distances from (0, 0) differ by (2n+1) - 4*(n/2) = 1 in b's favour.
    // Both are beyond the 53-bit precision of a double.
    a.SetPosX(static_cast<double>(n + 1));
    a.SetPosY(static_cast<double>(n / 2 - 1));
    b.SetPosX(static_cast<double>(n));
    b.SetPosY(static_cast<double>(n / 2 + 1));
    std::vector<TTextLabel*> moved;
    c.OnTextLabelMove = [&](TObject*, TTextLabel* l) { moved.push_back(l); };
    int notified = 0;
    b.OnChange = [&](TObject*) { ++notified; };
    // Pressing at (0, 0) picks, and the step to (120, 90) places b. OnTextLabelMove fires once and
    // b's OnChange not at all.
    MoveDrag({{0, 0}, {120, 90}});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], &b);
    EXPECT_EQ(b.PosX(), 120) << "a pixel label takes the pixel point";
    EXPECT_EQ(b.PosY(), 90);
    EXPECT_EQ(notified, 0) << "moved without its change notification";

    // An attached label takes the world point; off labels are never picked.
    b.SetMode(tlOff);
    // a is now the only label not off; attached to data it sits at world (500, 0), and the drag
    // ends at pixel (250, 138), world (200, 100).
    a.SetAttachToData(true);
    a.SetPosX(500);
    a.SetPosY(0);
    c.MouseMove(0, 0, 0);
    MoveDrag({{60, 200}, {250, 138}});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], &a);
    EXPECT_EQ(a.PosX(), 200);
    EXPECT_EQ(a.PosY(), 100);
}

TEST_F(MouseTest, CursorByModeInsideAndOutsideThePlot)
{
    struct Case
    {
        TMouseActMode mode;
        TChartCursor inside;
    };
    // Inside the plot each mode shows its own cursor. Over the rim, or with
    // SetMouseCursorFixed(true), the cursor is crChartNormal.
    const std::vector<Case> cases = {
        {maNone, crChartCross},        {maPan, crChartHand},          {maPanHoriz, crChartHand},
        {maPanVert, crChartHand},      {maZoomWind, crChartZoomWind}, {maZoomWindPos, crChartZoomPos},
        {maZoomDrag, crChartZoomDrag}, {maDragCrossH, crChartNormal}, {maDragLabel, crChartNormal},
    };
    for (const Case& k : cases) {
        c.SetMouseAction(k.mode);
        c.SetMouseCursorFixed(false);
        c.MouseMove(0, 300, 100);
        EXPECT_EQ(c.ScreenCursor(), k.inside) << k.mode;
        c.MouseMove(0, 10, 100);
        EXPECT_EQ(c.ScreenCursor(), crChartNormal) << k.mode << " over the rim";
        c.SetMouseCursorFixed(true);
        c.MouseMove(0, 300, 100);
        EXPECT_EQ(c.ScreenCursor(), crChartNormal) << k.mode << " fixed";
    }
    // The modes without an action leave the cursor alone over the plot.
    for (TMouseActMode idle : {maRubberBand, maZoom, maRotate, maRotAndZoom, maRotXOnly, maRotZOnly}) {
        c.SetMouseCursorFixed(false);
        c.SetMouseAction(maPan);
        c.MouseMove(0, 300, 100);
        c.SetMouseAction(idle);
        c.MouseMove(ssLeft, 320, 110);
        EXPECT_EQ(c.ScreenCursor(), crChartHand) << idle;
        c.MouseMove(0, 5, 5);
        EXPECT_EQ(c.ScreenCursor(), crChartNormal) << idle;
    }
    // A zoom window dragged beyond the plot keeps its mode cursor; leaving
    // the control restores the normal one.
    c.SetMouseAction(maZoomWindPos);
    c.MouseDown(mbLeft, ssLeft, 300, 100);
    // x 900 is past the control's width, yet the zoom cursor stays while the window is being
    // drawn.
    c.MouseMove(ssLeft, 900, 100);
    EXPECT_EQ(c.ScreenCursor(), crChartZoomPos);
    c.MouseLeave();
    EXPECT_EQ(c.ScreenCursor(), crChartNormal);
}

TEST_F(MouseTest, PointerIsReportedInWorldCoordinatesEverywhere)
{
    struct Report
    {
        bool inChart;
        TShiftState shift;
        double x, y;
    };
    std::vector<Report> reports;
    // Every move is reported in any mode, with the shift state and the position in the current
    // layer's world.
    c.OnMouseMoveInChart = [&](TObject* s, bool in, TShiftState sh, double x, double y) {
        EXPECT_EQ(s, &c);
        reports.push_back({in, sh, x, y});
    };
    c.SetMouseAction(maRotate);
    // (150, 138) maps to (100, 100). The rim point (20, 250) still maps, to (-30, -12), with
    // inChart false. A captured move at x -400 maps to -450.
    c.MouseMove(ssShift, 150, 138);
    c.MouseMove(0, 20, 250);         // over the rims
    c.MouseMove(0, Right, Top);      // the plot's corner belongs to it
    c.MouseMove(ssLeft, -400, 9000); // captured, far outside the control
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_TRUE(reports[0].inChart);
    EXPECT_EQ(reports[0].shift, ssShift);
    EXPECT_EQ(reports[0].x, 100);
    EXPECT_EQ(reports[0].y, 100);
    EXPECT_FALSE(reports[1].inChart);
    EXPECT_EQ(reports[1].x, -30);
    EXPECT_EQ(reports[1].y, -12);
    EXPECT_TRUE(reports[2].inChart);
    EXPECT_FALSE(reports[3].inChart);
    EXPECT_EQ(reports[3].x, -450);
    // The current layer's coordinates.
    c.SetLayerRange(2, 0, 0, 2 * (Right - Left), 2 * (Bottom - Top));
    c.SetCurrentLayer(2);
    c.MouseMove(0, 150, 138);
    EXPECT_EQ(reports.back().x, 200);
}

TEST_F(MouseTest, RangesTheMouseCannotMapKeepThePreviousOnes)
{
    // Paints and samples row 100 of the frame bitmap, so each scenario's resulting ranges are also
    // drawn.
    const auto finitePicture = [&] {
        c.Paint();
        for (int x = 0; x < c.Width(); x += 97)
            (void)c.FrameBitmap().PixelAt(x, 100);
    };
    // A pan beyond what a double holds.
    c.SetLayerRange(1, -1e308, 0, 1e308, 218);
    c.SetMouseAction(maPan);
    const Ranges before = R();
    MoveDrag({{Left, 100}, {Right, 100}});
    EXPECT_EQ(R(), before);
    finitePicture();
    // A logarithmic axis whose pan factor overflows.
    c.SetLayerRange(1, 1e-300, 1, 1e300, 218);
    c.Scale1X().SetLogarithmic(true);
    c.MouseMove(0, 0, 0);
    MoveDrag({{Right, 100}, {Left, 100}});
    EXPECT_TRUE(std::isfinite(R().xLow) && std::isfinite(R().xHigh)) << R();
    c.Scale1X().SetLogarithmic(false);
    finitePicture();
    // A zoom window on a layer 1e-300 wide.
    c.SetLayerRange(1, 0, 0, 1e-300, 1e-300);
    c.SetMouseAction(maZoomWindPos);
    Drag({100, 60}, {300, 200});
    EXPECT_TRUE(std::isfinite(R().xLow) && std::isfinite(R().xHigh) && std::isfinite(R().yLow)) << R();
    finitePicture();
    // Crosshair and label drags far outside.
    c.SetLayerRange(1, 0, 0, 608, 218);
    c.CrossHair(1).SetMode(chBoth);
    c.SetMouseAction(maDragCrossH);
    c.MouseMove(0, 0, 0);
    // Crosshair and label drags to INT_MAX and INT_MIN pixels must leave a finite crosshair
    // position and a drawable picture.
    MoveDrag({{100, 100}, {INT_MAX, INT_MIN}});
    EXPECT_TRUE(std::isfinite(c.CrossHair(1).PosX()));
    c.SetMouseAction(maDragLabel);
    c.MouseMove(0, 0, 0);
    MoveDrag({{100, 100}, {INT_MIN, INT_MAX}});
    finitePicture();
}

} // namespace
} // namespace zyntra
