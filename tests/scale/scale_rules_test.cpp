// TScale's setter rules, mapping and life cycle, without drawing: a
// free-standing axis with no surface reports each Changed through OnInvalidate.
#include "scale/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zyntra {
namespace {

// A free-standing axis whose OnInvalidate counts each Changed and checks that the sender is the
// fixture's axis.
struct ScaleFixture : ::testing::Test
{
    TScale scale;
    int changes = 0;
    void SetUp() override
    {
        scale.OnInvalidate = [this](TScale* sender) {
            EXPECT_EQ(sender, &scale);
            ++changes;
        };
    }
};

TEST_F(ScaleFixture, ConstructorDefaults)
{
    EXPECT_EQ(scale.RangeLow(), 0.0);
    EXPECT_EQ(scale.RangeHigh(), 100.0);
    EXPECT_FALSE(scale.Logarithmic());
    EXPECT_EQ(scale.LabelType(), ftNum);
    EXPECT_EQ(scale.DecPlaces(), -2);
    EXPECT_EQ(scale.MinTicks(), 3);
    EXPECT_EQ(scale.NumTicks(), 0);
    EXPECT_TRUE(scale.ShortTicks());
    EXPECT_EQ(scale.ScaleType(), sctXB);
    EXPECT_EQ(scale.MarginLeft(), 20);
    EXPECT_EQ(scale.MarginRight(), 20);
    EXPECT_EQ(scale.MarginTop(), 20);
    EXPECT_EQ(scale.MarginBottom(), 20);
    EXPECT_TRUE(scale.ShowBaseLine());
    EXPECT_FALSE(scale.Transparent());
    EXPECT_EQ(scale.ColorScale(), clBlack);
    EXPECT_EQ(scale.ColorBackGnd(), clBtnFace);
    EXPECT_EQ(scale.ColorScheme(), csBWG);
    EXPECT_EQ(scale.FrameStyle(), fsLowered);
    EXPECT_EQ(scale.FrameColorDark(), clBlack);
    EXPECT_EQ(scale.FrameColorShadow(), RGBColor(128, 128, 128));
    EXPECT_EQ(scale.FrameColorLight(), clWhite);
    EXPECT_EQ(scale.CaptionPosX(), 4);
    EXPECT_EQ(scale.CaptionPosY(), 4);
    EXPECT_EQ(scale.CaptionAlignment(), taCenter);
    EXPECT_EQ(scale.CaptionAnchor(), uaSclTopLft);
    EXPECT_EQ(scale.Width(), 400);
    EXPECT_EQ(scale.Height(), 400);
    EXPECT_FALSE(scale.PaintLock()) << "the lock is lifted at the end of construction";
    // Construction leaves the axis initialising until Loaded is called. This is what lets
    // SetLogarithmic accept any range at first.
    EXPECT_TRUE(scale.Initializing());
    EXPECT_EQ(scale.DateFormat().DateOrder(), doDDMMYY);
    EXPECT_EQ(scale.DateFormat().DateForTime(), dtOnePerDay);
}

// One setter call from the defaults and what it leaves behind.
struct RuleCase
{
    const char* name;
    std::function<void(TScale&)> act;
    std::function<bool(const TScale&)> check;
    int changedCalls;
};

TEST_F(ScaleFixture, SetterRules)
{
    // Each case starts from the defaults (range 0..100). In the first, low 5 is fine; then high 5
    // equals low, so low moves one up to 6, leaving the reversed range 6..5 with two
    // notifications.
    const RuleCase cases[] = {
        {"RangeHigh equal to RangeLow 5 reverses the axis",
         [](TScale& s) {
             s.SetRangeLow(5);
             s.SetRangeHigh(5);
         },
         [](const TScale& s) { return s.RangeHigh() == 5 && s.RangeLow() == 6; }, 2},
        {"RangeLow equal to RangeHigh moves RangeHigh one up", [](TScale& s) { s.SetRangeLow(100); },
         [](const TScale& s) { return s.RangeLow() == 100 && s.RangeHigh() == 101; }, 1},
        {"ends stay apart where adding one is lost",
         [](TScale& s) {
             // 1e300 + 1 rounds back to 1e300 in a double. The ends must still be kept apart, so
             // the check only asks that high ends up above 1e300.
             s.SetRangeHigh(1e300);
             s.SetRangeLow(1e300);
         },
         [](const TScale& s) { return s.RangeLow() == 1e300 && s.RangeHigh() > 1e300; }, 2},
        {"RangeLow larger than RangeHigh is kept (reversed axis)", [](TScale& s) { s.SetRangeLow(150); },
         [](const TScale& s) { return s.RangeLow() == 150 && s.RangeHigh() == 100; }, 1},
        {"a NaN range end is ignored", [](TScale& s) { s.SetRangeLow(NAN); },
         [](const TScale& s) { return s.RangeLow() == 0; }, 0},
        {"DecPlaces below -3", [](TScale& s) { s.SetDecPlaces(-5); },
         [](const TScale& s) { return s.DecPlaces() == -3; }, 1},
        {"DecPlaces above 12", [](TScale& s) { s.SetDecPlaces(20); },
         [](const TScale& s) { return s.DecPlaces() == 12; }, 1},
        {"MinTicks below 2", [](TScale& s) { s.SetMinTicks(1); },
         [](const TScale& s) { return s.MinTicks() == 2; }, 1},
        {"MinTicks above 10", [](TScale& s) { s.SetMinTicks(11); },
         [](const TScale& s) { return s.MinTicks() == 10; }, 1},
        {"negative margins become 0",
         [](TScale& s) {
             s.SetMarginLeft(-1);
             s.SetMarginRight(-2);
             s.SetMarginTop(-3);
             s.SetMarginBottom(-4);
         },
         [](const TScale& s) {
             return s.MarginLeft() == 0 && s.MarginRight() == 0 && s.MarginTop() == 0 &&
                    s.MarginBottom() == 0;
         },
         4},
        {"ftTime sets four decimals", [](TScale& s) { s.SetLabelType(ftTime); },
         [](const TScale& s) { return s.LabelType() == ftTime && s.DecPlaces() == 4; }, 1},
        {"ftDateTime clears Logarithmic",
         [](TScale& s) {
             // Low 1 makes the range positive before Logarithmic is set. Switching to ftDateTime
             // then clears Logarithmic; all three calls notify.
             s.SetRangeLow(1);
             s.SetLogarithmic(true);
             s.SetLabelType(ftDateTime);
         },
         [](const TScale& s) { return !s.Logarithmic() && s.LabelType() == ftDateTime; }, 3},
        {"ShortTicks only on change", [](TScale& s) { s.SetShortTicks(true); },
         [](const TScale& s) { return s.ShortTicks(); }, 0},
        {"ScaleType only on change",
         [](TScale& s) {
             s.SetScaleType(sctXB);
             s.SetScaleType(sctYL);
         },
         [](const TScale& s) { return s.ScaleType() == sctYL; }, 1},
        {"ColorScale only on change",
         [](TScale& s) {
             s.SetColorScale(clBlack);
             s.SetColorScale(clRed);
         },
         [](const TScale& s) { return s.ColorScale() == clRed; }, 1},
        {"ColorBackGnd only on change", [](TScale& s) { s.SetColorBackGnd(clBtnFace); },
         [](const TScale&) { return true; }, 0},
        {"FrameStyle only on change",
         [](TScale& s) {
             s.SetFrameStyle(fsLowered);
             s.SetFrameStyle(fsRaised);
         },
         [](const TScale& s) { return s.FrameStyle() == fsRaised; }, 1},
        {"csSystem takes the system bevel colours", [](TScale& s) { s.SetColorScheme(csSystem); },
         [](const TScale& s) {
             return s.FrameColorDark() == clBlack && s.FrameColorShadow() == clBtnShadow &&
                    s.FrameColorLight() == clBtnHighlight;
         },
         1},
        {"plain stores notify every time",
         [](TScale& s) {
             // These nine setters store and notify on every call, including ShowBaseLine, which
             // repeats its default of true.
             s.SetShowBaseLine(true);
             s.SetTransparent(true);
             s.SetCaption("Sync [us]");
             s.SetCaptionPosX(1);
             s.SetCaptionPosY(2);
             s.SetCaptionAlignment(taLeftJustify);
             s.SetCaptionAnchor(uaSclCenter);
             s.SetUserTickText("a|b");
             s.SetScaleInscript("&%");
         },
         [](const TScale& s) {
             return s.Caption() == "Sync [us]" && s.CaptionPosX() == 1 && s.CaptionPosY() == 2 &&
                    s.CaptionAlignment() == taLeftJustify && s.CaptionAnchor() == uaSclCenter &&
                    s.UserTickText() == "a|b" && s.ScaleInscript() == "&%";
         },
         9},
        {"Visible only on change",
         [](TScale& s) {
             s.SetVisible(true);
             s.SetVisible(false);
         },
         [](const TScale& s) { return !s.Visible(); }, 1},
        {"Font, bounds, label type and Logarithmic off notify every time",
         [](TScale& s) {
             // All seven calls repeat the current or default values, yet each one notifies.
             s.SetFont(s.Font());
             s.SetBounds(0, 0, 400, 400);
             s.SetLabelType(ftNum);
             s.SetLogarithmic(false);
             s.SetDecPlaces(-2);
             s.SetMinTicks(3);
             s.SetMarginLeft(20);
         },
         [](const TScale& s) { return s.Width() == 400 && s.LabelType() == ftNum; }, 7},
        {"ColorScheme only on change",
         [](TScale& s) {
             // csBWG is the default, so only the two real switches notify. Returning to csBWG
             // restores the grey shadow and white light bevel colours.
             s.SetColorScheme(csBWG);
             s.SetColorScheme(csSystem);
             s.SetColorScheme(csBWG);
         },
         [](const TScale& s) {
             return s.FrameColorShadow() == RGBColor(128, 128, 128) && s.FrameColorLight() == clWhite;
         },
         2},
        {"bounds below zero become an empty control", [](TScale& s) { s.SetBounds(5, 6, -1, -2); },
         [](const TScale& s) { return s.Left() == 5 && s.Top() == 6 && s.Width() == 0 && s.Height() == 0; },
         1},
        {"DateFormat copies the settings with one Changed",
         [](TScale& s) {
             TDTLabel other;
             other.SetDateOrder(doYYMMDD);
             other.SetYearLength(ylYY);
             s.SetDateFormat(other);
         },
         [](const TScale& s) {
             return s.DateFormat().DateOrder() == doYYMMDD && s.DateFormat().YearLength() == ylYY;
         },
         1},
    };
    // A fresh axis per case with its own counter, so the fixture's counter is not used here.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScale fresh;
        int count = 0;
        fresh.OnInvalidate = [&](TScale*) { ++count; };
        c.act(fresh);
        EXPECT_TRUE(c.check(fresh));
        EXPECT_EQ(count, c.changedCalls);
    }
}

TEST_F(ScaleFixture, LogarithmicAcceptance)
{
    // While the stored layout is read, True is taken on any range.
    scale.SetLogarithmic(true);
    EXPECT_TRUE(scale.Logarithmic());
    const double factor = scale.PixelFactor(), offset = scale.PixelOffset();
    EXPECT_EQ(factor, 359.0 / 100.0) << "RangeLow 0: the linear mapping stays";
    EXPECT_EQ(offset, 20.0);
    scale.SetRangeLow(1);
    scale.SetRangeHigh(1000);
    EXPECT_EQ(scale.ValueToPixel(1), 20);
    EXPECT_EQ(scale.ValueToPixel(1000), 379);
    // On 1..1000, value 10 sits a third of the way in log terms: 20 + 359 / 3 = 139.7, which
    // rounds to 140.
    EXPECT_EQ(scale.ValueToPixel(10), 140); // a third of the way: 20 + 359 / 3

    scale.SetLogarithmic(false);
    scale.SetRangeLow(0);
    scale.Loaded();
    EXPECT_FALSE(scale.Initializing());
    changes = 0;
    // After Loaded, a range starting at 0 refuses Logarithmic, but Changed still runs. Low 1e-100
    // is accepted, and date/time labels always refuse it.
    scale.SetLogarithmic(true);
    EXPECT_FALSE(scale.Logarithmic()) << "after loading a range from 0 refuses it";
    EXPECT_EQ(changes, 1) << "Changed runs also when the value was refused";
    scale.SetRangeLow(1e-100);
    scale.SetLogarithmic(true);
    EXPECT_TRUE(scale.Logarithmic());
    scale.SetLogarithmic(false);
    scale.SetLabelType(ftDateTime);
    scale.SetLogarithmic(true);
    EXPECT_FALSE(scale.Logarithmic()) << "never with date/time labels";
}

// Pixel span across is 400 - 10 - 30 - 1 = 359, from 10 to 369. Down it is 300 - 5 - 25 - 1, so
// vertical axes put RangeLow at 274 and RangeHigh at the top margin 5. Reversed ranges still map
// RangeLow to its usual end.
TEST_F(ScaleFixture, MappingPutsTheRangeEndsOnTheMargins)
{
    struct Case
    {
        TScaleType type;
        double low, high;
        int pixelLow, pixelHigh;
    };
    // 400 × 300, margins 10 / 30 / 5 / 25 (left, right, top, bottom).
    const Case cases[] = {
        {sctXB, 0, 1, 10, 369},
        {sctXT, 0, 1, 10, 369},
        {sctXB, 1, 0, 10, 369},
        {sctYL, 0, 1, 274, 5},
        {sctYR, -5, 5, 274, 5},
        {sctYR, 5, -5, 274, 5},
        // Ends where pixel times value overflows a double.
        {sctYL, 0, 9e305, 274, 5},
        {sctYL, -8e307, 8e307, 274, 5},
        {sctXB, 1e307, 1.7e308, 10, 369},
        {sctYR, 1e308, -5e307, 274, 5},
    };
    for (const Case& c : cases) {
        TScale s;
        s.SetBounds(0, 0, 400, 300);
        s.SetMarginLeft(10);
        s.SetMarginRight(30);
        s.SetMarginTop(5);
        s.SetMarginBottom(25);
        s.SetScaleType(c.type);
        s.SetRangeLow(c.low);
        s.SetRangeHigh(c.high);
        EXPECT_EQ(s.ValueToPixel(c.low), c.pixelLow) << c.type << " " << c.low;
        EXPECT_EQ(s.ValueToPixel(c.high), c.pixelHigh) << c.type << " " << c.high;
    }
}

TEST(ScaleMap, RangesWithoutAFiniteMapAreRefusedAndSaySo)
{
    struct Case
    {
        double low, high;
        bool logarithmic;
    };
    // Each refused range leaves no finite map. That covers spans so small the factor overflows,
    // high - low overflowing, a non-positive end on a log scale, equal ends and an infinite end.
    const Case refused[] = {
        {0, 5e-324, false},  {0, 1e-323, false},
        {-5e-324, 0, false}, {1e-310, std::nextafter(1e-310, 1.0), false},
        {0, 1e-308, false},  {-1.7e308, 1.7e308, false},
        {0, 100, true},      {-1, 100, true},
        {1, 1, false},       {0, INFINITY, false},
    };
    for (const Case& c : refused) {
        TScaleMap map;
        // The baseline map is 0..1 onto pixels 20..300, giving factor 280 and offset 20. It must
        // survive every refused SetRange.
        ASSERT_TRUE(map.SetRange(0, 1, false, 20, 300));
        EXPECT_FALSE(map.SetRange(c.low, c.high, c.logarithmic, 20, 300)) << c.low << ".." << c.high;
        EXPECT_EQ(map.Factor(), 280.0) << "the previous map is kept";
        EXPECT_EQ(map.Offset(), 20.0);
    }
    TScaleMap wide;
    // Factor = (20 - 500) / 1.5e308 = -3.2e-306. Value 0 then lands at 500 - 1e308 × 3.2e-306 =
    // 500 - 320 = 180.
    ASSERT_TRUE(wide.SetRange(-1e308, 5e307, false, 500, 20));
    EXPECT_EQ(wide.Pixel(-1e308), 500);
    EXPECT_EQ(wide.Pixel(5e307), 20);
    EXPECT_EQ(wide.Pixel(0), 500 - 320);
}

TEST_F(ScaleFixture, PixelsRoundHalfToEvenAndClamp)
{
    scale.SetMarginLeft(0);
    scale.SetMarginRight(0);
    // With zero margins on the 400-wide axis, the span is 399 pixels for range 0..399, giving
    // factor 1 and offset 0.
    scale.SetRangeHigh(399); // factor 1, offset 0
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2. Huge values
    // clamp to ±2147483647.
    EXPECT_EQ(scale.ValueToPixel(2.5), 2);
    EXPECT_EQ(scale.ValueToPixel(3.5), 4);
    EXPECT_EQ(scale.ValueToPixel(-2.5), -2);
    EXPECT_EQ(scale.ValueToPixel(2.6), 3);
    EXPECT_EQ(scale.ValueToPixel(1e300), 2147483647);
    EXPECT_EQ(scale.ValueToPixel(-1e300), -2147483647);
}

TEST_F(ScaleFixture, NoRoomMapsEverythingToTheMiddle)
{
    // With no span, the factor is 0 and every value maps to the middle. That is 41 / 2 = 20.5,
    // which rounds half-to-even to pixel 20; vertically it is 30 / 2 = 15.
    scale.SetBounds(0, 0, 41, 30); // 41 - 20 - 20 - 1 = 0 pixels across, none down either
    EXPECT_EQ(scale.PixelFactor(), 0.0);
    EXPECT_EQ(scale.PixelOffset(), 20.5);
    EXPECT_EQ(scale.ValueToPixel(-1e9), 20);
    EXPECT_EQ(scale.ValueToPixel(1e9), 20);
    scale.SetScaleType(sctYL);
    EXPECT_EQ(scale.PixelOffset(), 15.0) << "vertical: half the height";
}

TEST_F(ScaleFixture, LogarithmicValuesAtOrBelowZeroGoToTheLowEnd)
{
    // A value at or below zero has no logarithm. It goes to the control edge on the side of the
    // smallest value (0 or 400), not to the margin.
    scale.SetRangeLow(1);
    scale.SetLogarithmic(true);
    EXPECT_EQ(scale.ValueToPixel(0), 0);
    // On the reversed range 1000..1, the smallest value lies at the right, so -1 maps to the full
    // width 400.
    scale.SetRangeLow(1000);
    scale.SetRangeHigh(1);
    EXPECT_EQ(scale.ValueToPixel(-1), 400);
    scale.SetScaleType(sctYR);
    EXPECT_EQ(scale.ValueToPixel(0), 0) << "reversed vertical: the low end is at the top";
    scale.SetRangeLow(1);
    scale.SetRangeHigh(1000);
    EXPECT_EQ(scale.ValueToPixel(0), 400) << "vertical: the low end is at the bottom";
}

TEST_F(ScaleFixture, LoadingSkipsTheMappingUntilLoaded)
{
    // During loading the mapping is not recomputed, so it keeps 359 / 100. Loaded recomputes it
    // for 0..10 as 359 / 10 = 35.9.
    scale.BeginLoading();
    scale.SetRangeHigh(10);
    EXPECT_EQ(scale.PixelFactor(), 359.0 / 100.0);
    scale.Loaded();
    EXPECT_EQ(scale.PixelFactor(), 35.9);
    EXPECT_FALSE(scale.Loading());
}

TEST_F(ScaleFixture, PaintLockAndOwnerDrawn)
{
    scale.SetPaintLock(true);
    changes = 0;
    // Setting the lock to its current value does nothing. Lifting it runs Changed, and PaintNow
    // runs Changed once while leaving the lock set.
    scale.SetPaintLock(true);
    EXPECT_EQ(changes, 0);
    scale.SetPaintLock(false);
    EXPECT_EQ(changes, 1) << "lifting the lock runs Changed";
    scale.SetPaintLock(true);
    scale.PaintNow();
    EXPECT_TRUE(scale.PaintLock()) << "PaintNow restores the lock";
    EXPECT_EQ(changes, 2);
    // Owner-drawn axes produce no OnInvalidate here, even on the first change.
    scale.SetOwnerDrawn(true);
    scale.SetOwnerDrawn(true);
    EXPECT_EQ(changes, 2) << "owner-drawn axes do not invalidate a host";
    EXPECT_TRUE(scale.OwnerDrawn());
}

TEST_F(ScaleFixture, TickValueOutsideTheListIsZero)
{
    // Before any painting there are no ticks, and any index outside the list yields 0, including 0
    // itself.
    EXPECT_EQ(scale.NumTicks(), 0);
    EXPECT_EQ(scale.TickValue(0), 0.0);
    EXPECT_EQ(scale.TickValue(1), 0.0);
    EXPECT_EQ(scale.TickValue(51), 0.0);
}

TEST_F(ScaleFixture, AssignCopiesLayoutButKeepsFontOwnerDrawnAndRenderEvents)
{
    TScale source;
    source.SetRangeLow(-3);
    source.SetRangeHigh(7);
    source.SetScaleType(sctYL);
    source.SetFrameStyle(fsEngraved);
    source.SetColorScheme(csSystem);
    source.SetCaption("cap");
    source.SetMarginTop(11);
    source.SetLabelType(ftUserText);
    source.SetUserTickText("a|b");
    source.SetTransparent(true);
    source.SetPaintLock(true);
    TDTLabel dt;
    dt.SetTimeFormat(tfAMPM);
    source.SetDateFormat(dt);
    TFont big;
    big.Height = -30;
    source.SetFont(big);
    source.SetOwnerDrawn(true);
    int tickEvents = 0, renderEvents = 0;
    source.OnScaleTickDrawn = [&](TObject*, Canvas*&, TScaleType, double, int, int) { ++tickEvents; };
    source.OnBeforeScaleRendered = [&](TObject*, Canvas*) { ++renderEvents; };

    changes = 0;
    // One Changed copies range, type, frame, scheme colours, caption, margins, labels,
    // transparency, paint lock, date settings, the mapping and OnScaleTickDrawn. The font,
    // OwnerDrawn and OnBeforeScaleRendered stay as they were on the receiver.
    scale.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(scale.RangeLow(), -3);
    EXPECT_EQ(scale.RangeHigh(), 7);
    EXPECT_EQ(scale.ScaleType(), sctYL);
    EXPECT_EQ(scale.FrameStyle(), fsEngraved);
    EXPECT_EQ(scale.FrameColorShadow(), clBtnShadow);
    EXPECT_EQ(scale.Caption(), "cap");
    EXPECT_EQ(scale.MarginTop(), 11);
    EXPECT_EQ(scale.UserTickText(), "a|b");
    EXPECT_TRUE(scale.Transparent());
    EXPECT_TRUE(scale.PaintLock());
    EXPECT_EQ(scale.DateFormat().TimeFormat(), tfAMPM);
    EXPECT_EQ(scale.PixelFactor(), source.PixelFactor());
    EXPECT_TRUE(static_cast<bool>(scale.OnScaleTickDrawn));
    EXPECT_FALSE(static_cast<bool>(scale.OnBeforeScaleRendered));
    EXPECT_EQ(scale.Font().Height, -11);
    EXPECT_FALSE(scale.OwnerDrawn());
}

} // namespace
} // namespace zyntra
