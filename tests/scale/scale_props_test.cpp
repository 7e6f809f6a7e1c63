// The faces (TScaleProps) and their copy into an axis.
#include "scale/scale.h"
#include "scale/scale_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zyntra {
namespace {

// A horizontal face whose OnChange counts notifications and checks that the sender is the face
// itself. SetUp installs the hook, so each test starts with a counter of zero.
struct FaceFixture : ::testing::Test
{
    TScalePropsHoriz face;
    int changes = 0;
    void SetUp() override
    {
        face.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &face);
            ++changes;
        };
    }
};

// Among the checked defaults, the horizontal and vertical faces differ only in location and type.
// The pairing is horizontal slBottom with sctXT and vertical slLeft with sctYR.
TEST_F(FaceFixture, Defaults)
{
    EXPECT_EQ(face.RangeLow(), 0.0);
    EXPECT_EQ(face.RangeHigh(), 1.0);
    EXPECT_EQ(face.MinRange(), 1e-10);
    EXPECT_EQ(face.DecPlaces(), -2);
    EXPECT_EQ(face.MinTicks(), 3);
    EXPECT_EQ(face.CaptionPosX(), 0);
    EXPECT_EQ(face.CaptionPosY(), 0);
    EXPECT_EQ(face.CaptionAlignment(), taCenter);
    EXPECT_FALSE(face.Visible());
    EXPECT_TRUE(face.ShortTicks());
    EXPECT_EQ(face.ScaleLocation(), slBottom);
    EXPECT_EQ(face.ScaleType(), sctXT);
    EXPECT_EQ(face.Font().Name, "MS Sans Serif");
    TScalePropsVert vert;
    EXPECT_EQ(vert.ScaleLocation(), slLeft);
    EXPECT_EQ(vert.ScaleType(), sctYR);
}

// One range scenario: the calls made on a fresh vertical face, the ends expected afterwards, and
// how many times OnChange must have run.
struct RangeCase
{
    const char* name;
    std::function<void(TScaleProps&)> act;
    double low, high;
    int changes;
};

TEST_F(FaceFixture, RangeRules)
{
    // Default range is 0..1 with MinRange 1e-10. In the first case, high 0.5e-10 lies within
    // MinRange of low 0, so low becomes 0.5e-10 - 1e-10 = -0.5e-10. In the second, low 1 meets
    // high 1, so high becomes 1 + 1e-10.
    const RangeCase cases[] = {
        {"RangeHigh inside MinRange of RangeLow moves RangeLow below it",
         [](TScaleProps& f) { f.SetRangeHigh(0.5e-10); }, -0.5e-10, 0.5e-10, 1},
        {"RangeLow inside MinRange of RangeHigh moves RangeHigh above it",
         [](TScaleProps& f) { f.SetRangeLow(1); }, 1, 1 + 1e-10, 1},
        {"RangeLow above RangeHigh gives a reversed range", [](TScaleProps& f) { f.SetRangeLow(5); }, 5, 1,
         1},
        {"MinRange widens a narrow range about its centre",
         [](TScaleProps& f) {
             // High is set first so the range is 0..6. Setting low 4 against the default high of 1
             // would instead leave a reversed 4..1.
             f.SetRangeHigh(6);
             f.SetRangeLow(4);
             // Width 2 is below MinRange 10, so the range widens about its centre 5 to 0..10. Each
             // of the three calls notifies.
             f.SetMinRange(10);
         },
         0, 10, 3},
        {"MinRange that fits changes nothing and stays silent", [](TScaleProps& f) { f.SetMinRange(0.5); }, 0,
         1, 0},
        {"MinRange of 1e-100 or less is ignored",
         [](TScaleProps& f) {
             // Each value is at or below 1e-100, so all three calls are dropped without any
             // notification.
             f.SetMinRange(1e-100);
             f.SetMinRange(-1);
             f.SetMinRange(0);
         },
         0, 1, 0},
        {"a logarithmic face refuses ends below 1e-100 but still notifies",
         [](TScaleProps& f) {
             // The range is made 1..100 first, and Logarithmic is accepted while the face is still
             // initialising. Then low 0 and high -5 are both refused, yet each of the five calls
             // notifies.
             f.SetRangeLow(1);
             f.SetRangeHigh(100);
             f.SetLogarithmic(true);
             f.SetRangeLow(0);
             f.SetRangeHigh(-5);
         },
         1, 100, 5},
        {"a logarithmic face refuses a non-positive end also inside MinRange",
         [](TScaleProps& f) {
             f.SetRangeLow(-1);
             f.SetRangeHigh(5e-11);
             f.SetLogarithmic(true); // taken while loading
             // Zero lies within MinRange of 5e-11, which would push the high end. It is refused as
             // non-positive instead, so -1..5e-11 stays, and all four calls notify.
             f.SetRangeLow(0);
         },
         -1, 5e-11, 4},
        {"both ends at once follow the same rules with one notification",
         [](TScaleProps& f) { f.SetRange(3, 3 + 0.5e-10); }, 3 + 0.5e-10 - 1e-10, 3 + 0.5e-10, 1},
        {"both ends at once without a notification for the owner that stored them",
         [](TScaleProps& f) { f.SetRange(-8, 2, false); }, -8, 2, 0},
        {"a logarithmic face refuses a non-positive end given with the other",
         [](TScaleProps& f) {
             // Low 0 is refused and high 1000 is kept. The last call passes false, so only the
             // first two calls notify.
             f.SetRange(1, 100);
             f.SetLogarithmic(true);
             f.SetRange(0, 1000, false);
         },
         1, 1000, 2},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each scenario gets its own vertical face and counter, so no state carries from one case
        // to the next.
        TScalePropsVert f;
        int count = 0;
        f.OnChange = [&](TObject*) { ++count; };
        c.act(f);
        EXPECT_DOUBLE_EQ(f.RangeLow(), c.low);
        EXPECT_DOUBLE_EQ(f.RangeHigh(), c.high);
        EXPECT_EQ(count, c.changes);
    }
}

TEST_F(FaceFixture, OtherSettersStoreAndAlwaysNotify)
{
    // DecPlaces is clamped to -3..12: -9 becomes -3 and 13 becomes 12.
    face.SetDecPlaces(-9);
    EXPECT_EQ(face.DecPlaces(), -3);
    face.SetDecPlaces(13);
    EXPECT_EQ(face.DecPlaces(), 12);
    face.SetMinTicks(40);
    EXPECT_EQ(face.MinTicks(), 40) << "the face keeps it; the axis clamps";
    // Switching to ftTime overwrites DecPlaces with 4.
    face.SetLabelType(ftTime);
    EXPECT_EQ(face.DecPlaces(), 4);
    face.SetCaption("x");
    face.SetCaption("x");
    face.SetVisible(false);
    face.SetColorScale(clBlack);
    face.SetShortTicks(true);
    // Nine setter calls run: two DecPlaces, MinTicks, LabelType, two identical Captions, Visible,
    // ColorScale and ShortTicks.
    EXPECT_EQ(changes, 9) << "every setter notifies, changed or not";

    TScale axis;
    // The face stores 40 unchanged, but the axis clamps MinTicks to 2..10, so 40 arrives as 10.
    axis.SetMinTicks(face.MinTicks());
    EXPECT_EQ(axis.MinTicks(), 10);
}

// Every setter of a face but MinRange notifies once per call, whether the
// value was new, the same, or refused.
TEST(FaceNotifications, EverySetterNotifiesOnceAlsoWhenNothingChanges)
{
    // A case names a setter call whose value is new, the same as before, or refused. The name
    // appears in the failure message.
    struct Case
    {
        const char* name;
        std::function<void(TScalePropsVert&)> set;
    };
    // A default date label, captured by reference and copied into the face by SetDateFormat.
    TDTLabel dates;
    const Case cases[] = {
        {"Caption", [](auto& f) { f.SetCaption(""); }},
        {"CaptionPosX", [](auto& f) { f.SetCaptionPosX(0); }},
        {"CaptionPosY", [](auto& f) { f.SetCaptionPosY(-16); }},
        {"CaptionAlignment", [](auto& f) { f.SetCaptionAlignment(taCenter); }},
        {"CaptionAnchor", [](auto& f) { f.SetCaptionAnchor(uaSclBotRgt); }},
        {"ColorScale", [](auto& f) { f.SetColorScale(clBlack); }},
        {"DateFormat", [&](auto& f) { f.SetDateFormat(dates); }},
        {"DecPlaces clamped", [](auto& f) { f.SetDecPlaces(99); }},
        {"Font", [](auto& f) { f.SetFont(TFont{}); }},
        {"Logarithmic refused after loading",
         [](auto& f) {
             // Loaded ends initialising. With the default range starting at 0,
             // SetLogarithmic(true) is then refused, and one notification is expected in total for
             // the two calls.
             f.Loaded();
             f.SetLogarithmic(true);
         }},
        {"Logarithmic off", [](auto& f) { f.SetLogarithmic(false); }},
        {"LabelType", [](auto& f) { f.SetLabelType(ftNum); }},
        {"MinTicks", [](auto& f) { f.SetMinTicks(3); }},
        {"RangeLow", [](auto& f) { f.SetRangeLow(0); }},
        {"RangeHigh NaN refused", [](auto& f) { f.SetRangeHigh(NAN); }},
        {"ShortTicks", [](auto& f) { f.SetShortTicks(true); }},
        {"ScaleInscript", [](auto& f) { f.SetScaleInscript(""); }},
        {"UserTickText", [](auto& f) { f.SetUserTickText("a|b"); }},
        {"ScalePos", [](auto& f) { f.SetScalePos(0); }},
        {"Visible", [](auto& f) { f.SetVisible(false); }},
        {"ScaleType", [](auto& f) { f.SetScaleType(sctYR); }},
        {"ScaleLocation", [](auto& f) { f.SetScaleLocation(slLeft); }},
    };
    // A fresh face per case; the count after the single call must be exactly one.
    for (const Case& c : cases) {
        TScalePropsVert face;
        int count = 0;
        face.OnChange = [&](TObject* sender) {
            EXPECT_EQ(sender, &face);
            ++count;
        };
        c.set(face);
        EXPECT_EQ(count, 1) << c.name;
    }
}

TEST_F(FaceFixture, LogarithmicUsesTheFaceInitialisingFlag)
{
    // Still initialising, so true is taken on the default range 0..1.
    face.SetLogarithmic(true);
    EXPECT_TRUE(face.Logarithmic()) << "range 0..1 is accepted while loading";
    face.SetLogarithmic(false);
    // After Loaded, the default low end 0 makes the face refuse Logarithmic. Once low is 0.001, it
    // is taken.
    face.Loaded();
    face.SetLogarithmic(true);
    EXPECT_FALSE(face.Logarithmic());
    face.SetRangeLow(0.001);
    face.SetLogarithmic(true);
    EXPECT_TRUE(face.Logarithmic());
    // Date/time labels clear Logarithmic and refuse any later attempt to set it.
    face.SetLabelType(ftDateTime);
    EXPECT_FALSE(face.Logarithmic());
    face.SetLogarithmic(true);
    EXPECT_FALSE(face.Logarithmic());
}

TEST_F(FaceFixture, LocationAndTwoScalePositions)
{
    // The top location pairs with sctXB on a horizontal face.
    face.SetScaleLocation(slTop);
    EXPECT_EQ(face.ScaleType(), sctXB);
    // Horizontal and vertical types each keep their own ScalePos. Position 30 is set while
    // horizontal, the vertical type starts at 0 and gets 50, and switching back to sctXT restores
    // 30.
    face.SetScalePos(30);
    face.SetScaleType(sctYL);
    EXPECT_EQ(face.ScalePos(), 0) << "vertical types keep their own position";
    face.SetScalePos(50);
    face.SetScaleType(sctXT);
    EXPECT_EQ(face.ScalePos(), 30);
    EXPECT_EQ(face.ScaleLocation(), slBottom);

    TScalePropsVert vert;
    // On a vertical face, slRight pairs with sctYL and slLeft with sctYR.
    vert.SetScaleLocation(slRight);
    EXPECT_EQ(vert.ScaleType(), sctYL);
    vert.SetScaleLocation(slLeft);
    EXPECT_EQ(vert.ScaleType(), sctYR);
}

TEST_F(FaceFixture, AssignCopiesSettingsAndNotifiesOnce)
{
    TScalePropsHoriz other;
    other.SetCaption("t");
    // The range becomes -4..1. That width of 5 already fits MinRange 2, so neither end moves.
    other.SetRangeLow(-4);
    other.SetMinRange(2);
    other.SetScalePos(60);
    other.DateFormat().SetDateOrder(doYYMMDD);
    int dateChanges = 0;
    // The hook is set on the receiving face's date label. After Assign it must have run once and
    // still be in place.
    face.DateFormat().OnChange = [&](TObject*) { ++dateChanges; };
    // Copies caption, range, MinRange, ScalePos and date settings, with one notification on the
    // face.
    face.Assign(other);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(face.Caption(), "t");
    EXPECT_EQ(face.RangeLow(), -4);
    EXPECT_EQ(face.MinRange(), 2);
    EXPECT_EQ(face.ScalePos(), 60);
    EXPECT_EQ(face.DateFormat().DateOrder(), doYYMMDD);
    EXPECT_EQ(dateChanges, 1);
    EXPECT_TRUE(static_cast<bool>(face.DateFormat().OnChange)) << "the hook stays with the face";
}

// Base lines land where the chart's table puts them: 681 × 400 chart,
// rims L 50, R 20, T 20, B 40, shadow 3, ScalePos 30.
TEST(CopyFaceToAxisTest, BaseLineMarginAndSettings)
{
    // Width, height, left, right, top and bottom rims, then shadow, in the order given in the
    // comment above.
    const TScaleChartGeometry chart{681, 400, 50, 20, 20, 40, 3};
    struct Case
    {
        TScaleType type;
        int baseLine;
    };
    // Expected base lines, with ScalePos 30 offsetting from the chart table. sctXB gives top rim
    // 20 - 30 = -10, and sctXT gives 400 - 40 - 3 + 30 = 387. sctYL gives 681 - 20 - 3 + 30 = 688,
    // and sctYR gives 50 - 30 = 20.
    const Case cases[] = {
        {sctXB, 20 - 30},
        {sctXT, 400 - 40 - 3 + 30},
        {sctYL, 681 - 20 - 3 + 30},
        {sctYR, 50 - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TScalePropsVert face;
        face.SetScaleType(c.type);
        face.SetScalePos(30);
        TScale axis;
        axis.SetBounds(0, 0, chart.Width, chart.Height);
        CopyFaceToAxis(face, axis, chart);
        EXPECT_EQ(axis.ScaleType(), c.type);
        int base = 0;
        // The base line is read back from the margin on the axis's base side. Far-side edges
        // subtract 1, so the last pixel row or column inside the margin counts.
        switch (c.type) {
        case sctXB:
            base = axis.Height() - axis.MarginBottom() - 1;
            break;
        case sctXT:
            base = axis.MarginTop();
            break;
        case sctYL:
            base = axis.MarginLeft();
            break;
        case sctYR:
            base = axis.Width() - axis.MarginRight() - 1;
            break;
        }
        EXPECT_EQ(base, c.baseLine);
    }

    TScalePropsHoriz face;
    // The labelled settings are all non-default. They confirm CopyFaceToAxis carries each one into
    // the axis.
    face.SetRangeHigh(250);
    face.SetRangeLow(50);
    face.SetVisible(true);
    face.SetCaption("Sample");
    face.SetCaptionPosY(22);
    face.SetCaptionAnchor(uaSclCenter);
    face.SetColorScale(clMaroon);
    face.SetDecPlaces(1);
    face.SetMinTicks(5);
    face.SetShortTicks(false);
    face.SetScaleInscript("&s");
    face.SetUserTickText("u");
    // ftUserText leaves the DecPlaces of 1 set above untouched, unlike ftTime.
    face.SetLabelType(ftUserText);
    face.DateFormat().SetTimeSeparator('.');
    TFont font;
    font.Height = -13;
    face.SetFont(font);
    TScale axis;
    axis.SetBounds(0, 0, chart.Width, chart.Height);
    CopyFaceToAxis(face, axis, chart);
    // Sets the margins along the axis to the chart's plot area, which the two ValueToPixel checks
    // below rely on.
    SetAxisAlongMargins(axis, chart);
    EXPECT_EQ(axis.RangeLow(), 50);
    EXPECT_EQ(axis.RangeHigh(), 250);
    EXPECT_TRUE(axis.Visible());
    EXPECT_EQ(axis.Caption(), "Sample");
    EXPECT_EQ(axis.CaptionPosY(), 22);
    EXPECT_EQ(axis.CaptionAnchor(), uaSclCenter);
    EXPECT_EQ(axis.ColorScale(), clMaroon);
    EXPECT_EQ(axis.DecPlaces(), 1);
    EXPECT_EQ(axis.MinTicks(), 5);
    EXPECT_FALSE(axis.ShortTicks());
    EXPECT_EQ(axis.ScaleInscript(), "&s");
    EXPECT_EQ(axis.UserTickText(), "u");
    EXPECT_EQ(axis.LabelType(), ftUserText);
    EXPECT_EQ(axis.DateFormat().TimeSeparator(), '.');
    EXPECT_EQ(axis.Font().Height, -13);
    EXPECT_EQ(axis.Font().Color, clMaroon) << "labels take the axis colour";
    // Along the axis it spans the plot area: 50 .. 681 - 20 - 3.
    EXPECT_EQ(axis.ValueToPixel(50), 50);
    // The right end of the plot area is 681 - 20 - 3 = 658.
    EXPECT_EQ(axis.ValueToPixel(250), 658);
}

} // namespace
} // namespace zyntra
