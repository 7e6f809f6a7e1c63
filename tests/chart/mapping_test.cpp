// Layers: mapping, SetLayerRange, coupling, isometric scaling, rims, presets.
#include "chart/linavo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace zyntra {
namespace {

// Fixture giving each test a chart resized to 681 by 281 pixels. With the default rims (left 50,
// right 20, top 20, bottom 40), the plot spans x pixels 50..661 and y pixels 20..241, the numbers
// most tests below check against.
class MappingTest : public ::testing::Test
{
  protected:
    void SetUp() override { c.SetBounds(681, 281); }
    TLinavo c;
};

TEST_F(MappingTest, CreationDefaults)
{
    // Built without SetBounds, so the size and rims read here are the constructor's own.
    TLinavo fresh;
    EXPECT_EQ(fresh.Width(), 280);
    EXPECT_EQ(fresh.Height(), 200);
    EXPECT_EQ(fresh.LRim(), 50);
    EXPECT_EQ(fresh.RRim(), 20);
    EXPECT_EQ(fresh.TRim(), 20);
    EXPECT_EQ(fresh.BRim(), 40);
    // Axis names carry the layer number. Only layer 1's x scale is visible and only layer 1
    // follows the mouse by default.
    EXPECT_EQ(fresh.AxisX(3).Name(), "LV_FScale_X_3");
    EXPECT_EQ(fresh.AxisY(16).Name(), "LV_FScale_Y_16");
    EXPECT_EQ(fresh.ScaleX(2).ColorScale(), clMaroon);
    EXPECT_EQ(fresh.ScaleY(10).ColorScale(), clRed);
    EXPECT_EQ(fresh.ScaleX(6).ScaleType(), sctXB);
    EXPECT_EQ(fresh.ScaleX(6).ScalePos(), 60);
    EXPECT_EQ(fresh.ScaleY(7).ScaleType(), sctYR);
    EXPECT_EQ(fresh.ScaleY(7).ScalePos(), 150);
    EXPECT_TRUE(fresh.ScaleX(1).Visible());
    EXPECT_FALSE(fresh.ScaleX(2).Visible());
    EXPECT_TRUE(fresh.MouseLayers(1));
    EXPECT_FALSE(fresh.MouseLayers(2));
}

// One x-mapping case: the layer's x range lo..hi, whether the x face is logarithmic, a world x,
// and the pixel column it must land on.
struct MapCase
{
    const char* name;
    double lo, hi;
    bool log;
    double x;
    int expectPx;
};

class XMappingTest : public ::testing::TestWithParam<MapCase>
{
};

// Each case maps on its own fresh chart, so no case sees another's range or log setting. Only X is
// compared, and the world y of 0 plays no part.
TEST_P(XMappingTest, MapsX)
{
    const MapCase& m = GetParam();
    TLinavo c;
    c.SetBounds(681, 281);
    c.ScaleX(1).SetLogarithmic(m.log);
    c.SetLayerRange(1, m.lo, 0, m.hi, 1);
    EXPECT_EQ(c.WorldToPixel(1, m.x, 0).X, m.expectPx);
}

// Traced for the 681-pixel width: the plot runs from 50 to 661, so x 0.5 on 0..1 gives 50 +
// 0.5*611 = 355.5. On log 1..100 the value 10 lies halfway in decades and gives the same 356. A
// log zero lands on the control's edge, 0 or 681 by direction. Huge values clamp to plus or minus
// 2147483647, the negative side not reaching INT_MIN.
const MapCase mapCases[] = {
    {"low_end", 0, 1, false, 0, 50},
    {"high_end", 0, 1, false, 1, 661},
    {"middle", 0, 1, false, 0.5, 356}, // 355.5 rounds to the even neighbour
    {"reversed_low", 1, 0, false, 1, 50},
    {"reversed_high", 1, 0, false, 0, 661},
    {"log_decade", 1, 100, true, 10, 356},
    {"log_zero_goes_left", 1, 100, true, 0, 0},
    {"log_zero_reversed_goes_right", 100, 1, true, 0, 681},
    {"far_out_clamped", 0, 1, false, 1e300, 2147483647},
    {"far_out_negative_clamped", 0, 1, false, -1e300, -2147483647},
};
// The name lambda makes each case's name the test's suffix, so a failure names the case rather
// than an index.
INSTANTIATE_TEST_SUITE_P(Cases, XMappingTest, ::testing::ValuesIn(mapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MappingTest, YRangeMapsToBottomAndTopOfThePlot)
{
    // A shadow of 3 pulls the plot's right and bottom edges in by 3 pixels. y -5 lands on 281-40-3
    // = 238 and x 1 on 681-20-3 = 658, while the left and top edges stay at 50 and 20.
    c.SetShadowWidth(3);
    c.SetLayerRange(1, 0, -5, 1, 5);
    EXPECT_EQ(c.WorldToPixel(1, 0, -5).Y, 281 - 40 - 3);
    EXPECT_EQ(c.WorldToPixel(1, 0, 5).Y, 20);
    EXPECT_EQ(c.WorldToPixel(1, 1, 0).X, 681 - 20 - 3);
    double x = 0, y = 0;
    // The inverse mapping of the top-left plot corner (50, 20) gives the range's low x and high y.
    c.PixelToWorld(1, 50, 20, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 5, 1e-12);
}

// WorldToPixel clamps the layer number: 0 acts as layer 1 and 17 as layer 16. The two layers get
// different ranges so that equal points prove the clamp and not a coincidence.
TEST_F(MappingTest, LayerNumbersAreClamped)
{
    c.SetLayerRange(1, 0, 0, 1, 1);
    c.SetLayerRange(16, 0, 0, 2, 2);
    EXPECT_EQ(c.WorldToPixel(0, 1, 0), c.WorldToPixel(1, 1, 0));
    EXPECT_EQ(c.WorldToPixel(17, 1, 0), c.WorldToPixel(16, 1, 0));
    EXPECT_NE(c.WorldToPixel(1, 1, 0), c.WorldToPixel(16, 1, 0));
}

// A zero-width x range 5..5 is widened to a width of 1e-10 about 5, while the y range 0..10,
// already wide enough, is kept.
TEST_F(MappingTest, EqualBoundsAreWidenedByMinRange)
{
    c.SetLayerRange(1, 5, 0, 5, 10);
    EXPECT_DOUBLE_EQ(c.ScaleX(1).RangeLow(), 5 - 5e-11);
    EXPECT_DOUBLE_EQ(c.ScaleX(1).RangeHigh(), 5 + 5e-11);
    EXPECT_EQ(c.ScaleY(1).RangeHigh(), 10);
}

// Unlike WorldToPixel, SetLayerRange does not clamp. Layer 0 means all 16 layers, and -1, 17 and
// 1000 change no layer, checked against the values layer 0 set.
TEST_F(MappingTest, LayerZeroSetsEveryLayerAndBadLayersAreRefused)
{
    c.SetLayerRange(0, -2, -3, 4, 5);
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(c.ScaleX(n).RangeLow(), -2) << n;
        EXPECT_EQ(c.ScaleY(n).RangeHigh(), 5) << n;
    }
    for (int bad : {-1, 17, 1000}) {
        c.SetLayerRange(bad, 10, 10, 20, 20);
        for (int n = 1; n <= 16; ++n) {
            ASSERT_EQ(c.ScaleX(n).RangeLow(), -2) << bad;
            ASSERT_EQ(c.ScaleY(n).RangeHigh(), 5) << bad;
        }
    }
}

// Both axis objects of layer 1 take the layer's ends, and each axis's ValueToPixel agrees with the
// chart's WorldToPixel there.
TEST_F(MappingTest, AxesFollowTheLayerRange)
{
    c.SetLayerRange(1, 3, -7, 9, 11);
    EXPECT_EQ(c.AxisX(1).RangeLow(), 3);
    EXPECT_EQ(c.AxisX(1).RangeHigh(), 9);
    EXPECT_EQ(c.AxisY(1).RangeLow(), -7);
    EXPECT_EQ(c.AxisY(1).RangeHigh(), 11);
    // The axis puts the range ends where the chart maps them.
    EXPECT_EQ(c.AxisX(1).ValueToPixel(3), c.WorldToPixel(1, 3, 0).X);
    EXPECT_EQ(c.AxisX(1).ValueToPixel(9), c.WorldToPixel(1, 9, 0).X);
    EXPECT_EQ(c.AxisY(1).ValueToPixel(11), c.WorldToPixel(1, 0, 11).Y);
}

// Ends set through the scale face instead of SetLayerRange reach both the axis and the mapping:
// -1..1 now spans the plot width, 50..661.
TEST_F(MappingTest, AFaceChangeReachesAxisAndMapping)
{
    c.ScaleX(1).SetRangeLow(-1);
    c.ScaleX(1).SetRangeHigh(1);
    EXPECT_EQ(c.AxisX(1).RangeLow(), -1);
    EXPECT_EQ(c.WorldToPixel(1, -1, 0).X, 50);
    EXPECT_EQ(c.WorldToPixel(1, 1, 0).X, 661);
}

// The face keeps an axis's one range: whichever way the range changes, the
// drawn axis shows it and puts every value on the pixel the layer maps it
// to, with no copy in between that could lag behind.
TEST_F(MappingTest, EveryWayARangeChangesShowsAlikeOnFaceAxisAndLayer)
{
    c.WindowCreated();
    const struct
    {
        const char* name;
        // Each case changes ranges through a different public path; the loop then compares layers
        // 1 to 3 on both axes.
        std::function<void(TCustomLinavo&)> change;
    } cases[] = {
        {"face ends one by one",
         [](TCustomLinavo& t) {
             t.ScaleX(1).SetRangeLow(-40);
             t.ScaleY(1).SetRangeHigh(900);
         }},
        {"face range at once", [](TCustomLinavo& t) { t.ScaleY(2).SetRange(-3, 3); }},
        {"one layer", [](TCustomLinavo& t) { t.SetLayerRange(3, 1, 2, 30, 40); }},
        {"every layer", [](TCustomLinavo& t) { t.SetLayerRange(0, -5, -6, 50, 60); }},
        {"a follower with its leader",
         [](TCustomLinavo& t) {
             t.JointLayers().SetL02xControlledBy(1);
             t.SetLayerRange(1, 7, 0, 70, 1);
         }},
        {"joining", [](TCustomLinavo& t) { t.JointLayers().SetL03yControlledBy(1); }},
        {"isometric", [](TCustomLinavo& t) { t.SetIsometric(true); }},
        {"logarithmic face",
         [](TCustomLinavo& t) {
             t.ScaleX(2).SetRange(1, 1e4);
             t.ScaleX(2).SetLogarithmic(true);
         }},
        {"reversed", [](TCustomLinavo& t) { t.SetLayerRange(1, 10, 10, -10, -10); }},
        {"wheel zoom", [](TCustomLinavo& t) { t.MouseWheel(0, 300, 100, 120); }},
        {"back out", [](TCustomLinavo& t) { t.ZoomOut(); }},
        {"resized", [](TCustomLinavo& t) { t.SetBounds(500, 400); }},
    };
    // The cases run one after another on the same chart with no reset, so each starts from what
    // the earlier ones left, including the couplings made by the joining cases.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.change(c);
        for (int n = 1; n <= 3; ++n) {
            for (bool x : {true, false}) {
                const TScaleProps& face = x ? static_cast<const TScaleProps&>(c.ScaleX(n)) : c.ScaleY(n);
                const TScale& axis = x ? c.AxisX(n) : c.AxisY(n);
                SCOPED_TRACE(testing::Message() << "layer " << n << (x ? " x" : " y"));
                EXPECT_EQ(axis.RangeLow(), face.RangeLow());
                EXPECT_EQ(axis.RangeHigh(), face.RangeHigh());
                const double lo = face.RangeLow(), hi = face.RangeHigh();
                // The probes are both ends and the middle: the geometric mean on a logarithmic
                // face (for 1..1e4 that is 100), the arithmetic mean otherwise.
                for (double v : {lo, hi, face.Logarithmic() ? std::sqrt(lo * hi) : (lo + hi) / 2}) {
                    // The coordinate not under test is set to lo; it does not affect the compared
                    // component of the pixel.
                    const TPoint p = c.WorldToPixel(n, x ? v : lo, x ? lo : v);
                    EXPECT_EQ(axis.ValueToPixel(v), x ? p.X : p.Y) << v;
                }
            }
        }
    }
}

TEST_F(MappingTest, LogarithmicMappingNeverUsesANonPositiveBound)
{
    c.ScaleX(1).SetLogarithmic(true);
    c.SetLayerRange(1, 1, 0, 100, 1);
    const TPoint before = c.WorldToPixel(1, 10, 0);
    // Widening about the centre pushes the low end below zero.
    c.ScaleX(1).SetMinRange(1000);
    // The range 1..100 has centre 50.5, so a minimum width of 1000 gives -449.5..550.5. The log
    // mapping cannot use a negative end, so the mapping computed for 1..100 stays and PixelToWorld
    // still returns a finite x.
    ASSERT_LT(c.ScaleX(1).RangeLow(), 0);
    EXPECT_EQ(c.WorldToPixel(1, 10, 0), before) << "the previous mapping stays";
    double x = 0, y = 0;
    c.PixelToWorld(1, 300, 100, x, y);
    EXPECT_TRUE(std::isfinite(x));
}

// A left rim of 700 is wider than the 681-pixel control, leaving no plot width. Any x then maps to
// the control's middle, 340.5 rounded to 340, and any pixel maps back to the middle of the x
// range.
TEST_F(MappingTest, NoRoomMapsToTheMiddle)
{
    c.SetLRim(700);
    EXPECT_EQ(c.WorldToPixel(1, 0.3, 0).X, 340) << "681 / 2 rounded to even";
    double x = 0, y = 0;
    c.PixelToWorld(1, 10, 100, x, y);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_DOUBLE_EQ(x, 0.5);
}

// Width and height never fall below the rims plus an 80-by-20 plot: 50+20+80 = 150 by 20+40+20 =
// 80. A shadow of 5 adds to both, giving 155 by 85 even for a request of 0 by 0.
TEST_F(MappingTest, MinimumSize)
{
    c.SetBounds(10, 10);
    EXPECT_EQ(c.Width(), 50 + 20 + 80);
    EXPECT_EQ(c.Height(), 20 + 40 + 20);
    c.SetShadowWidth(5);
    c.SetBounds(0, 0);
    EXPECT_EQ(c.Width(), 155);
    EXPECT_EQ(c.Height(), 85);
}

// SetShadowWidth clamps into 0..32: 40 becomes 32, -1 becomes 0, and values inside, including the
// bound 32, are kept.
TEST_F(MappingTest, ShadowWidthIsClamped)
{
    const int cases[][2] = {{40, 32}, {-1, 0}, {3, 3}, {32, 32}};
    for (const auto& tc : cases) {
        c.SetShadowWidth(tc[0]);
        EXPECT_EQ(c.ShadowWidth(), tc[1]) << tc[0];
    }
}

TEST_F(MappingTest, IsometricFitsTheYRangeToTheXRange)
{
    c.SetLayerRange(1, 0, 0, 100, 1);
    c.SetIsometric(true);
    // pw and ph count the plot's pixels with both edges, 612 by 222. Isometric keeps the y low end
    // and gives y a span of ph/pw times the x span. So 0..100 in x yields y 0..about 36.27. Later,
    // 0..50 with y from 10 yields an end of about 28.14 instead of the requested 12.
    const double pw = 681 - 50 - 20 + 1, ph = 281 - 20 - 40 + 1;
    EXPECT_NEAR(c.ScaleY(1).RangeHigh(), 100 * ph / pw, 1e-9);
    c.SetLayerRange(1, 0, 10, 50, 12);
    EXPECT_NEAR(c.ScaleY(1).RangeHigh(), 10 + 50 * ph / pw, 1e-9);
    // One world unit is as long in x as in y.
    const TPoint o = c.WorldToPixel(1, 0, 10), p = c.WorldToPixel(1, 10, 20);
    // A tolerance of one pixel allows for the rounding of the four coordinates.
    EXPECT_NEAR(p.X - o.X, o.Y - p.Y, 1);
}

// One axis of layers 1..4 after a preset: shown or not, on the far side of
// the plot (x top, y right) or not, ScalePos and the caption placement.
struct PresetAxis
{
    // far selects the scale type the face must report, as ExpectPresetAxis works out.
    bool visible, far;
    int pos, capX, capY;
    TAlignment align;
    TScaleUnitAnchor anchor;
};

struct PresetCase
{
    // One preset: its layout value, the four rims it must set (left, right, top, bottom), the
    // chart caption's position, alignment and horizontal anchor, and the expected x and y axes of
    // layers 1 to 4.
    const char* name;
    TlvLayout layout;
    int l, r, t, b;
    int capX, capY;
    TAlignment capAlign;
    TCaptionAnchorHoriz capAnchor;
    PresetAxis x[4], y[4];
};

// Shared expectations: hidden x and y axes with pos 0 and caption at (10, 100), the single bottom
// x axis, and visible y axes on the left at a given ScalePos or on the right.
constexpr PresetAxis HideX{false, false, 0, 10, 100, taCenter, uaSclCenter};
constexpr PresetAxis HideY{false, false, 0, 10, 100, taRightJustify, uaSclTopLft};
constexpr PresetAxis X1{true, false, 0, 0, 22, taCenter, uaSclCenter};
// The default caption y of -23 is overridden only in X2Both_Y2Both, where both y axes use -40.
constexpr PresetAxis LeftY(int pos, int capY = -23)
{
    return {true, false, pos, 0, capY, taRightJustify, uaSclTopLft};
}
constexpr PresetAxis RightY(int capY)
{
    return {true, true, 0, 0, capY, taLeftJustify, uaSclTopLft};
}

// Each extra left y axis widens the left rim by 50 and sits 50 further out in ScalePos (0, 50,
// 100, 150), with the top rim 24 instead of 20. In X2Both_Y2Both, layers 3 and 4 are hidden with
// pos 0 and caption (0, -23), not the HideY values.
const PresetCase presetCases[] = {
    {"X1Bottom_Y1Left",
     lvl_X1Bottom_Y1Left,
     50,
     20,
     20,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     {X1, HideX, HideX, HideX},
     {{true, false, 0, 0, -16, taLeftJustify, uaSclTopLft}, HideY, HideY, HideY}},
    {"X1Bottom_Y2Left",
     lvl_X1Bottom_Y2Left,
     100,
     20,
     24,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     {X1, HideX, HideX, HideX},
     {LeftY(0), LeftY(50), HideY, HideY}},
    {"X1Bottom_Y3Left",
     lvl_X1Bottom_Y3Left,
     150,
     20,
     24,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     {X1, HideX, HideX, HideX},
     {LeftY(0), LeftY(50), LeftY(100), HideY}},
    {"X1Bottom_Y4Left",
     lvl_X1Bottom_Y4Left,
     200,
     20,
     24,
     40,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     {X1, HideX, HideX, HideX},
     {LeftY(0), LeftY(50), LeftY(100), LeftY(150)}},
    {"X1Bottom_Y2Both",
     lvl_X1Bottom_Y2Both,
     50,
     50,
     24,
     40,
     0,
     -20,
     taCenter,
     cahChartCenter,
     {X1, HideX, HideX, HideX},
     {LeftY(0), RightY(-23), HideY, HideY}},
    {"X2Bottom_Y2Left",
     lvl_X2Bottom_Y2Left,
     100,
     20,
     24,
     70,
     0,
     -16,
     taRightJustify,
     cahChartRight,
     {{true, false, 0, -20, 7, taRightJustify, uaSclTopLft},
      {true, false, 30, -20, 7, taRightJustify, uaSclTopLft},
      HideX,
      HideX},
     {LeftY(0), LeftY(50), HideY, HideY}},
    {"X2Both_Y2Both",
     lvl_X2Both_Y2Both,
     50,
     50,
     48,
     40,
     0,
     -46,
     taCenter,
     cahChartCenter,
     {{true, false, 0, -20, 7, taRightJustify, uaSclTopLft},
      {true, true, 0, -20, -24, taRightJustify, uaSclTopLft},
      HideX,
      HideX},
     {LeftY(0, -40),
      RightY(-40),
      {false, false, 0, 0, -23, taRightJustify, uaSclTopLft},
      {false, false, 0, 0, -23, taRightJustify, uaSclTopLft}}},
};

class StandardLayoutTest : public ::testing::TestWithParam<PresetCase>
{
};

// Checks the face against the expected PresetAxis, then checks that its drawn axis has the same
// visibility and type. The far side means sctXB for x and sctYL for y; the near side means sctXT
// and sctYR.
void ExpectPresetAxis(const TScaleProps& face, const TScale& axis, const PresetAxis& want, bool xAxis,
                      int layer)
{
    const TScaleType type = xAxis ? (want.far ? sctXB : sctXT) : (want.far ? sctYL : sctYR);
    SCOPED_TRACE(std::string(xAxis ? "x" : "y") + " axis of layer " + std::to_string(layer));
    EXPECT_EQ(face.Visible(), want.visible);
    EXPECT_EQ(face.ScaleType(), type);
    EXPECT_EQ(face.ScalePos(), want.pos);
    EXPECT_EQ(face.CaptionPosX(), want.capX);
    EXPECT_EQ(face.CaptionPosY(), want.capY);
    EXPECT_EQ(face.CaptionAlignment(), want.align);
    EXPECT_EQ(face.CaptionAnchor(), want.anchor);
    // The drawn axis follows its face.
    EXPECT_EQ(axis.Visible(), want.visible);
    EXPECT_EQ(axis.ScaleType(), type);
}

TEST_P(StandardLayoutTest, SetsRimsCaptionAndTheAxesOfLayersOneToFour)
{
    const PresetCase& p = GetParam();
    TLinavo c;
    c.SetBounds(681, 281);
    // Start from another preset, so that every value below is the preset's own.
    c.SetStandardLayout(p.layout == lvl_X2Both_Y2Both ? lvl_X1Bottom_Y4Left : lvl_X2Both_Y2Both);
    // A vertical anchor set before the preset must read cavChartTop afterwards, so the preset
    // resets it.
    c.SetCaptionAnchorVert(cavControlBottom);
    c.SetStandardLayout(p.layout);
    EXPECT_EQ(c.StandardLayout(), lvl_X1Bottom_Y1Left) << "reading always gives the default";
    EXPECT_EQ(c.LRim(), p.l);
    EXPECT_EQ(c.RRim(), p.r);
    EXPECT_EQ(c.TRim(), p.t);
    EXPECT_EQ(c.BRim(), p.b);
    EXPECT_EQ(c.CaptionPosX(), p.capX);
    EXPECT_EQ(c.CaptionPosY(), p.capY);
    EXPECT_EQ(c.CaptionAlignment(), p.capAlign);
    EXPECT_EQ(c.CaptionAnchorHoriz(), p.capAnchor);
    EXPECT_EQ(c.CaptionAnchorVert(), cavChartTop);
    for (int n = 1; n <= 4; ++n) {
        ExpectPresetAxis(c.ScaleX(n), c.AxisX(n), p.x[n - 1], true, n);
        ExpectPresetAxis(c.ScaleY(n), c.AxisY(n), p.y[n - 1], false, n);
    }
    for (int n = 5; n <= 16; ++n) {
        EXPECT_FALSE(c.ScaleX(n).Visible()) << n;
        EXPECT_FALSE(c.ScaleY(n).Visible()) << n;
    }
    // The mapping and the plot bitmap follow the new rims.
    EXPECT_EQ(c.PlotBitmapWidth(), 681 - p.l - p.r + 1);
    EXPECT_EQ(c.PlotBitmapHeight(), 281 - p.t - p.b + 1);
    c.SetLayerRange(1, 0, 0, 1, 1);
    // World (0, 1) is the top-left plot corner (l, t) and (1, 0) the bottom-right (681-r, 281-b).
    EXPECT_EQ(c.WorldToPixel(1, 0, 1), (TPoint{p.l, p.t}));
    EXPECT_EQ(c.WorldToPixel(1, 1, 0), (TPoint{681 - p.r, 281 - p.b}));
}

INSTANTIATE_TEST_SUITE_P(Presets, StandardLayoutTest, ::testing::ValuesIn(presetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MappingTest, StandardLayoutPlacesTheAxesAtTheirPlotEdges)
{
    c.SetStandardLayout(lvl_X2Both_Y2Both);
    // The top x axis of layer 2 has its base line at TRim.
    EXPECT_EQ(c.AxisX(2).ScaleType(), sctXB);
    // Height minus bottom margin minus 1 is the base line's row in the axis, and here it equals
    // this preset's TRim of 48.
    EXPECT_EQ(c.AxisX(2).Height() - c.AxisX(2).MarginBottom() - 1, 48);
}

// ---------------------------------------------------------------- coupling

TEST_F(MappingTest, FollowersMoveWithTheirLeaderOnly)
{
    // Layer 2's ranges are set before it is coupled. The next range set on layer 1 then moves
    // layer 2's x to 0..10 but leaves its y at 100..200.
    c.SetLayerRange(2, 100, 100, 200, 200);
    c.JointLayers().SetL02xControlledBy(1);
    c.SetLayerRange(1, 0, 0, 10, 10);
    EXPECT_EQ(c.ScaleX(2).RangeHigh(), 10) << "x follows layer 1";
    EXPECT_EQ(c.ScaleY(2).RangeHigh(), 200) << "y is its own";
    // A range set on the follower itself moves only its y; its x stays with the leader.
    c.SetLayerRange(2, 50, 50, 60, 60);
    EXPECT_EQ(c.ScaleX(2).RangeLow(), 0) << "a follower cannot move by itself";
    EXPECT_EQ(c.ScaleY(2).RangeLow(), 50);
    // Making layer 2 controlled by itself ends the coupling, and its x moves freely again.
    c.JointLayers().SetL02xControlledBy(2);
    c.SetLayerRange(2, 50, 50, 60, 60);
    EXPECT_EQ(c.ScaleX(2).RangeLow(), 50);
}

TEST_F(MappingTest, JoiningTakesTheLeadersRangeAtOnce)
{
    c.SetLayerRange(1, 0, 0, 10, 10);
    c.SetLayerRange(3, 5, 5, 6, 6);
    // Joining copies the leader's y range at once, with no further SetLayerRange. Layer 3's y
    // becomes 0..10 and maps to layer 1's pixels, while its x stays 5..6.
    c.JointLayers().SetL03yControlledBy(1);
    EXPECT_EQ(c.ScaleY(3).RangeHigh(), 10);
    EXPECT_EQ(c.ScaleX(3).RangeHigh(), 6);
    EXPECT_EQ(c.WorldToPixel(3, 0, 10).Y, c.WorldToPixel(1, 0, 10).Y);
}

struct JoinError
{
    // A refused x coupling and the exact what() text it must throw.
    int layer, destination;
    const char* message;
};

TEST_F(MappingTest, CouplingErrorsLeaveTheTableUnchanged)
{
    // With layers 2 and 3 following 1, each refused call must throw EVexoLinavoError. The refused
    // calls are: a destination that already follows another layer, a leader asked to follow, a
    // destination outside 1..16, and a layer outside it.
    c.JointLayers().SetL02xControlledBy(1);
    c.JointLayers().SetL03xControlledBy(1);
    const JoinError cases[] = {
        {3, 2, "Destination layer 2 is already joined"},
        {1, 4, "Layer 1 is joined by other layers (2, 3)"},
        {5, 17, "Destination layer 17 is out of range"},
        {5, 0, "Destination layer 0 is out of range"},
        {0, 1, "Layer 0 is out of range"},
    };
    for (const JoinError& e : cases) {
        try {
            c.JointLayers().SetXControlledBy(e.layer, e.destination);
            // Reached only when the call returned instead of throwing.
            ADD_FAILURE() << "no error for " << e.layer << " -> " << e.destination;
        } catch (const EVexoLinavoError& err) {
            EXPECT_EQ(std::string(err.what()), e.message);
        }
    }
    // Index 0 is unused. Layers 2 and 3 keep leader 1 and layers 4 and 5 still control themselves,
    // so no refused call left a partial change.
    const int expected[] = {0, 1, 1, 1, 4, 5};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(c.JointLayers().XControlledBy(n), expected[n]) << n;
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(c.JointLayers().YControlledBy(n), n) << "the y table is its own";
}

TEST_F(MappingTest, AssigningAWholeTableSkipsTheChecks)
{
    // A stand-alone table makes no chain check, and SetJointLayers takes it whole: 5 follows 4
    // while 4 follows 3.
    TJointLayers table;
    table.SetL05xControlledBy(4);
    table.SetL04xControlledBy(3); // would be refused by the chart
    c.SetJointLayers(table);
    EXPECT_EQ(c.JointLayers().L05xControlledBy(), 4);
    EXPECT_EQ(c.JointLayers().L04xControlledBy(), 3);
}

TEST_F(MappingTest, AFreeStandingTableHoldsOnlyLayerNumbers)
{
    TJointLayers table;
    // Outside the chart an entry holds only 1..16: 99, 0, -3 and 17 fall back to the layer's own
    // number, while 1 is kept.
    table.SetL05xControlledBy(99);
    table.SetL06yControlledBy(0);
    table.SetL07yControlledBy(-3);
    table.SetL08xControlledBy(1);
    table.SetL08yControlledBy(17);
    EXPECT_EQ(table.L05xControlledBy(), 5);
    EXPECT_EQ(table.L06yControlledBy(), 6);
    EXPECT_EQ(table.L07yControlledBy(), 7);
    EXPECT_EQ(table.L08xControlledBy(), 1);
    EXPECT_EQ(table.L08yControlledBy(), 8);
    c.SetJointLayers(table);
    c.SetLayerRange(8, 40, 40, 50, 50);
    c.SetLayerRange(1, 0, 0, 10, 20);
    EXPECT_EQ(c.ScaleX(8).RangeHigh(), 10) << "x follows layer 1";
    EXPECT_EQ(c.ScaleY(8).RangeHigh(), 50) << "its own y stays";
    // A layer-0 range reaches the y of layers 5 to 8, including 6 and 7, whose bad entries fell
    // back to themselves.
    c.SetLayerRange(0, 0, 0, 10, 20);
    for (int n = 5; n <= 8; ++n)
        EXPECT_EQ(c.ScaleY(n).RangeHigh(), 20) << n;
}

} // namespace
} // namespace zyntra
