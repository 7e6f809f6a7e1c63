// Axes painted on real raster bitmaps: tick pixels, label and caption
// placement (compared with the same text drawn alone), the tick list, the
// opaque background with its frames, and the render notifications.
#include "scale/paint_fixture.h"
#include "scale/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// A 200 x 300 right axis over the default 0..1 range: labels with two decimals every 0.2, each
// right-aligned 8 pixels left of the base line.
TEST_F(PaintFixture, VerticalLabelsSitLeftOfTheirTicks)
{
    Prepare(sctYR, 200, 300);
    Draw();
    // Right-axis base line: 200 - 20 - 1 = 179, the default margin counted from the last column.
    const int baseX = 200 - 20 - 1;
    const int h = C().TextHeight("0");
    const char* labels[] = {"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"};
    for (int i = 0; i <= 5; ++i) {
        const int y = A().ValueToPixel(i * 0.2);
        const int w = C().TextWidth(labels[i]);
        // Each label is centred on its tick by h / 2, with h the height of one digit.
        EXPECT_TRUE(TextAt(C(), baseX - w - 8, y - h / 2, A().Font(), labels[i]));
    }
    // The mirror image: labels start 8 pixels right of a left-edge base line.
    Prepare(sctYL, 200, 300);
    Draw();
    EXPECT_TRUE(TextAt(C(), 20 + 8, A().ValueToPixel(0.4) - h / 2, A().Font(), "0.40"));
}

// Edge labels are pushed inward instead of centred whenever centring would take them closer than
// two pixels to the control's edge.
TEST_F(PaintFixture, HorizontalLabelsStayTwoPixelsInsideTheEdges)
{
    Prepare(sctXT, 300, 100);
    A().SetMarginLeft(3);  // first tick at x = 3
    A().SetMarginRight(1); // last tick at x = 298
    Draw();
    const int baseY = 20;
    ASSERT_EQ(A().ValueToPixel(0), 3);
    ASSERT_EQ(A().ValueToPixel(1), 298);
    const int half0 = C().TextWidth("0.00") / 2;
    // Centring would start this label at 3 - half0, left of x = 2, so it starts at x = 2 instead;
    // with half0 of 0 it stays at 3.
    EXPECT_TRUE(TextAt(C(), 3 - std::min(half0, 1), baseY + 7, A().Font(), "0.00"));
    const int half1 = C().TextWidth("1.00") / 2;
    // The last label is pulled left so that it starts 2 * half1 + 2 pixels before the right edge,
    // that is, 300 - 2 minus twice its half width.
    EXPECT_TRUE(TextAt(C(), 300 - 2 * half1 - 2, baseY + 7, A().Font(), "1.00"));
    const int x = A().ValueToPixel(0.4);
    // Labels away from the edges stay centred on their ticks.
    EXPECT_TRUE(TextAt(C(), x - C().TextWidth("0.40") / 2, baseY + 7, A().Font(), "0.40"));

    // Above the base line for an axis over the plot.
    Prepare(sctXB, 300, 100);
    Draw();
    // Bottom base line: 100 - 20 - 1 = 79; labels on this side end 7 pixels above it.
    const int baseXB = 100 - 20 - 1;
    const int xb = A().ValueToPixel(0.4);
    EXPECT_TRUE(
        TextAt(C(), xb - C().TextWidth("0.40") / 2, baseXB - C().TextHeight("0.40") - 7, A().Font(), "0.40"));
}

// Checks each axis side, linear and logarithmic, by stepping across the axis from the base line
// and counting black pixels until the first white one.
TEST_F(PaintFixture, TicksPointAwayFromTheBaseLineEdge)
{
    struct Case
    {
        const char* name;
        TScaleType type;
        bool logarithmic;
        bool shortTicks;
        double value;
        int length;
    };
    const Case cases[] = {
        {"YL labelled", sctYL, false, false, 0.4, 6}, {"YR labelled", sctYR, false, false, 0.4, 6},
        {"XT labelled", sctXT, false, false, 0.4, 7}, {"XB labelled", sctXB, false, false, 0.4, 7},
        {"YL short", sctYL, false, true, 0.05, 4},    {"XB short", sctXB, false, true, 0.05, 4},
        {"XT log short", sctXT, true, true, 3, 4},    {"XT log labelled", sctXT, true, true, 20, 7},
        {"YR log short", sctYR, true, true, 3, 6},    {"YL log labelled", sctYL, true, true, 200, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.type, 200, 200);
        // With no labels and no base line, only tick pixels are black.
        A().SetLabelType(ftNoFigs);
        A().SetShowBaseLine(false);
        A().SetShortTicks(c.shortTicks);
        if (c.logarithmic) {
            A().SetRangeLow(1);
            A().SetRangeHigh(1000);
            A().SetMinTicks(5);
            A().SetLogarithmic(true);
        }
        Draw();
        const bool horizontal = c.type == sctXB || c.type == sctXT;
        // The base line is 20 in from the near edge for XT and YL, or at 200 - 20 - 1 = 179 for XB
        // and YR.
        const int base = c.type == sctXB ? 179 : c.type == sctYR ? 179 : 20;
        // Ticks grow toward larger coordinates from a top or left base line, and toward smaller
        // ones from a bottom or right one.
        const int dir = (c.type == sctXT || c.type == sctYL) ? 1 : -1;
        const int along = A().ValueToPixel(c.value);
        // k counts pixels away from the base line, across the axis; k = 0 is the base-line pixel
        // itself, which stays black even with the base line hidden, because the tick starts there.
        auto at = [&](int k) {
            return horizontal ? Pixel(along, base + dir * k) : Pixel(base + dir * k, along);
        };
        for (int k = 0; k < c.length; ++k)
            EXPECT_EQ(at(k), clBlack) << "pixel " << k << " of the tick";
        // The pixel just past the tick must be white, which pins the exact length.
        EXPECT_EQ(at(c.length), White) << "the tick is " << c.length << " long";
        // k = -1 is one pixel behind the base line, on the side away from the ticks.
        EXPECT_EQ(at(-1), White) << "nothing behind the base line";
    }
}

// With the base line shown it starts at MarginLeft; with it hidden, only tick pixels remain on row
// 20.
TEST_F(PaintFixture, BaseLineOnlyWhenShown)
{
    Prepare(sctXT, 200, 200);
    A().SetLabelType(ftNoFigs);
    Draw();
    // 0.025 lies halfway between the 0.05-spaced ticks, so only the base line can paint this
    // pixel.
    const int between = A().ValueToPixel(0.025);
    EXPECT_EQ(Pixel(between, 20), clBlack);
    EXPECT_EQ(Pixel(19, 20), White) << "the base line starts at MarginLeft";
    EXPECT_EQ(Pixel(20, 20), clBlack);
    Prepare(sctXT, 200, 200);
    A().SetLabelType(ftNoFigs);
    A().SetShowBaseLine(false);
    Draw();
    EXPECT_EQ(Pixel(between, 20), White);
    // 0.05 is the value of a short tick.
    EXPECT_EQ(Pixel(A().ValueToPixel(0.05), 20), clBlack) << "ticks are still drawn";
}

TEST_F(PaintFixture, TickListOfTheLastDrawing)
{
    Prepare(sctXB, 300, 300);
    Draw();
    ASSERT_EQ(A().NumTicks(), 21);
    EXPECT_EQ(A().TickValue(1), 0.0);
    EXPECT_NEAR(A().TickValue(21), 1.0, 1e-12);
    // Index 22 is past the list and reads as 0.0.
    EXPECT_EQ(A().TickValue(22), 0.0);

    Prepare(sctYL, 300, 300);
    Draw();
    // The vertical axis lists its 21 short ticks and then the 6 labelled values again, 27 in all.
    ASSERT_EQ(A().NumTicks(), 27);
    EXPECT_NEAR(A().TickValue(22), 0.0, 1e-12) << "then the labelled values again";
    EXPECT_NEAR(A().TickValue(27), 1.0, 1e-12);

    // MinTicks 10 makes 62 ticks in all, more than the list holds.
    A().SetMinTicks(10); // 51 short and 11 labelled ticks
    Draw();
    // The list stops at 50 entries: the 50th is 49 steps of 0.02 from 0, which is 0.98.
    EXPECT_EQ(A().NumTicks(), 50);
    EXPECT_NEAR(A().TickValue(50), 0.98, 1e-12);
    // Index 51 is beyond the full list, so it reads as 0.0.
    EXPECT_EQ(A().TickValue(51), 0.0);
    // Drawing goes on past a full list: the labelled ticks come last.
    EXPECT_EQ(Pixel(25, A().ValueToPixel(0.0)), clBlack);

    A().SetRangeHigh(5); // not redrawn yet: the list still describes the last drawing
    EXPECT_EQ(A().NumTicks(), 50);
}

// OnBeforeScaleRendered counts the paints that actually happen; hidden or loading axes do not
// raise it.
TEST_F(PaintFixture, NothingIsPaintedWhenHiddenLockedOrLoading)
{
    Prepare(sctXT, 200, 200);
    int before = 0;
    A().OnBeforeScaleRendered = [&](TObject*, Canvas*) { ++before; };
    A().SetVisible(false);
    Draw();
    EXPECT_EQ(before, 0);
    A().SetVisible(true);
    // BeginLoading holds painting back until Loaded is called, and Loaded itself does not paint.
    A().BeginLoading();
    Draw();
    EXPECT_EQ(before, 0);
    A().Loaded();
    EXPECT_EQ(before, 0) << "still paint-locked";
    Draw();
    EXPECT_EQ(before, 1);
    // (100, 20) lies on the XT base line, which shows that this paint drew.
    EXPECT_EQ(Pixel(100, 20), clBlack);
}

// Each frame style is checked as two one-pixel rings: outerTL and outerBR colour the top-left and
// bottom-right halves of the outer ring, innerTL and innerBR those of the ring inside it.
TEST_F(PaintFixture, OpaqueFrameStyles)
{
    struct Case
    {
        TFrameStyle style;
        TColorScheme scheme;
        TColor outerTL, outerBR, innerTL, innerBR;
    };
    // The grey and silver values that the BWG cases expect in frame rings.
    const TColor bg = clYellow, grey = RGBColor(128, 128, 128), silver = RGBColor(192, 192, 192);
    // fsNone leaves only background and fsSimple draws only a black outer ring; with csSystem the
    // outer ring takes the button shadow and highlight colours, converted to RGB to compare
    // pixels, and the inner ring keeps black and silver.
    const Case cases[] = {
        {fsNone, csBWG, bg, bg, bg, bg},
        {fsSimple, csBWG, clBlack, clBlack, bg, bg},
        {fsLowered, csBWG, grey, White, clBlack, silver},
        {fsRaised, csBWG, White, clBlack, silver, grey},
        {fsEmbossed, csBWG, White, grey, grey, White},
        {fsEngraved, csBWG, grey, White, White, grey},
        {fsLowered, csSystem, ColorToRGB(clBtnShadow), ColorToRGB(clBtnHighlight), clBlack, silver},
    };
    // The control is drawn at (5, 7) inside the bitmap, so every expected pixel is offset by that
    // origin.
    const int ox = 5, oy = 7, w = 60, h = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " scheme " << int(c.scheme));
        // Opaque, so that the background and frame are painted.
        Prepare(sctXB, w, h, false);
        Aim(C(), ox, oy);
        A().SetLabelType(ftNoFigs);
        A().SetColorBackGnd(bg);
        A().SetFrameStyle(c.style);
        A().SetColorScheme(c.scheme);
        Draw();
        // x1 and y1 are the control's last column and row; my and mx are points partway along its
        // left and top edges.
        const int x1 = ox + w - 1, y1 = oy + h - 1, my = oy + 10, mx = ox + 30;
        EXPECT_EQ(Pixel(ox, my), c.outerTL) << "outer left";
        EXPECT_EQ(Pixel(mx, oy), c.outerTL) << "outer top";
        // At the corners the top-right pixel takes the top edge's colour and the bottom-left one
        // the bottom edge's.
        EXPECT_EQ(Pixel(x1, oy), c.outerTL) << "top right corner belongs to the top edge";
        EXPECT_EQ(Pixel(x1, my), c.outerBR) << "outer right";
        EXPECT_EQ(Pixel(mx, y1), c.outerBR) << "outer bottom";
        EXPECT_EQ(Pixel(ox, y1), c.outerBR) << "bottom left corner belongs to the bottom edge";
        EXPECT_EQ(Pixel(ox + 1, my), c.innerTL) << "inner left";
        EXPECT_EQ(Pixel(mx, oy + 1), c.innerTL) << "inner top";
        EXPECT_EQ(Pixel(x1 - 1, my), c.innerBR) << "inner right";
        EXPECT_EQ(Pixel(mx, y1 - 1), c.innerBR) << "inner bottom";
        EXPECT_EQ(Pixel(ox + 2, oy + 2), bg) << "background";
        EXPECT_EQ(Pixel(ox - 1, oy - 1), White) << "nothing outside the control";
        EXPECT_EQ(Pixel(x1 + 1, y1 + 1), White);
        // The XB base line lies at oy + h - 20 - 1, offset by the origin like the frame.
        EXPECT_EQ(Pixel(ox + 20, oy + h - 20 - 1), clBlack) << "base line in the bitmap's own coordinates";
    }
}

// An axis painted in colours it is handed (a black-and-white picture) draws
// every line, label and background pixel in those, and keeps its own: the
// next paint in its own colours is the one before it, pixel for pixel.
TEST_F(PaintFixture, HandedColoursPaintOnceAndLeaveTheAxisItsOwn)
{
    // Every pixel, row by row, so that whole paintings can be compared.
    const auto image = [](TBitmap& b) {
        std::vector<TColor> pixels;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                pixels.push_back(b.GetCanvas().GetPixel(x, y));
        return pixels;
    };
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        Prepare(sctYR, 120, 200, transparent);
        A().SetColorScale(clTeal);
        A().SetColorBackGnd(clYellow);
        A().SetFrameStyle(fsNone);
        TFont f = A().Font();
        f.Color = clTeal;
        A().SetFont(f);
        A().SetCaption("ms");
        Draw();
        const std::vector<TColor> own = image(*bitmap);
        // Teal must appear, or the final comparison could pass on a blank image.
        EXPECT_NE(std::count(own.begin(), own.end(), clTeal), 0);

        auto other = CreateBitmap(bitmap->Width(), bitmap->Height());
        // The third argument gives the colours for this paint only: black for lines and text,
        // white for the background.
        A().Paint(other->GetCanvas(), origin, {clBlack, clWhite});
        const std::vector<TColor> bw = image(*other);
        // The caption, the labels and, in the opaque case, the background all come out in the two
        // handed colours.
        EXPECT_EQ(std::count_if(bw.begin(), bw.end(), [](TColor p) { return p != clBlack && p != White; }), 0)
            << "only black on white";
        EXPECT_GT(std::count(bw.begin(), bw.end(), clBlack), std::count(own.begin(), own.end(), clBlack))
            << "the teal lines and labels come out black";

        // After the handed paint the axis still reports its own teal and yellow, and its font is
        // still teal.
        EXPECT_EQ(A().Colours(), (TScaleColours{clTeal, clYellow}));
        EXPECT_EQ(A().Font().Color, clTeal);
        // A fresh white bitmap, so the repaint is not drawn over the earlier one; the origin is
        // kept.
        bitmap = CreateBitmap(bitmap->Width(), bitmap->Height());
        Aim(bitmap->GetCanvas(), origin.X, origin.Y);
        Draw();
        // The repaint must equal the first paint, pixel for pixel.
        EXPECT_EQ(image(*bitmap), own);
    }
}

// On an opaque axis a label's box holds only background aqua and black text pixels, and both must
// occur.
TEST_F(PaintFixture, OpaqueLabelsHaveTheBackgroundBehindThem)
{
    Prepare(sctXT, 200, 100, false);
    A().SetFrameStyle(fsNone);
    A().SetColorBackGnd(clAqua);
    Draw();
    const int x = A().ValueToPixel(0.4);
    const int w = C().TextWidth("0.40");
    int aqua = 0, black = 0;
    // Rows from 27 on are the label's box: the XT base line at 20 plus the 7-pixel gap.
    for (int yy = 27; yy < 27 + C().TextHeight("0.40"); ++yy)
        for (int xx = x - w / 2; xx < x - w / 2 + w; ++xx) {
            const TColor p = Pixel(xx, yy);
            aqua += p == clAqua;
            black += p == clBlack;
            EXPECT_TRUE(p == clAqua || p == clBlack) << xx << "," << yy;
        }
    EXPECT_GT(aqua, 0);
    EXPECT_GT(black, 0);
}

// A caption is placed at an anchor point plus CaptionPosX/Y, then left-, centre- or right-aligned
// on that point.
TEST_F(PaintFixture, CaptionAnchorsAndAlignment)
{
    Prepare(sctYR, 300, 300);
    // MarginRight 150 on a 300-wide axis puts the base line at 300 - 150 - 1 = 149.
    A().SetMarginRight(150); // base line at x = 149
    A().SetCaption("Sync [us]");
    A().SetCaptionPosX(0);
    A().SetCaptionPosY(-16);
    A().SetCaptionAnchor(uaSclTopLft);
    A().SetCaptionAlignment(taLeftJustify);
    A().SetMarginTop(30);
    Draw();
    // Top-left anchor on a vertical axis: x from the base line, and y from MarginTop, so 30 - 16 =
    // 14.
    EXPECT_TRUE(TextAt(C(), 149, 30 - 16, A().Font(), "Sync [us]"));

    Prepare(sctXT, 300, 100);
    A().SetCaption("Sample");
    A().SetCaptionPosX(0);
    A().SetCaptionPosY(22);
    A().SetCaptionAnchor(uaSclCenter);
    A().SetCaptionAlignment(taCenter);
    A().SetMarginLeft(40);
    Draw();
    const int w = C().TextWidth("Sample");
    EXPECT_TRUE(TextAt(C(), 40 + (300 - 40 - 20) / 2 - w / 2, 20 + 22, A().Font(), "Sample"));

    Prepare(sctXT, 300, 100);
    A().SetCaption("Hz");
    A().SetCaptionPosX(5);
    A().SetCaptionPosY(30);
    A().SetCaptionAnchor(uaSclBotRgt);
    A().SetCaptionAlignment(taRightJustify);
    Draw();
    // Bottom-right anchor at 300 - 20 = 280, plus 5, with the right-justified caption ending
    // there.
    EXPECT_TRUE(TextAt(C(), 5 + 300 - 20 - C().TextWidth("Hz"), 20 + 30, A().Font(), "Hz"));
}

// Every anchor on both kinds of axis, with each alignment: 300 × 200,
// margins left 30, right 40, top 25, bottom 35; ticks drawn in white so only
// the caption shows.
TEST_F(PaintFixture, CaptionAnchorTable)
{
    struct Case
    {
        TScaleType type;
        TScaleUnitAnchor anchor;
        TAlignment align;
        int posX, posY;
        int anchorX, anchorY; // where (x, y) lands before the alignment
    };
    // Anchor points worked out from the margins: 70 is (200 - 25 - 35) / 2, 165 is 200 - 35, 145
    // is 30 + (300 - 30 - 40) / 2, and 260 is 300 - 40.
    const Case cases[] = {
        // Vertical: base x 30 (YL) or 259 (YR); y from the top margin.
        {sctYL, uaSclTopLft, taLeftJustify, 0, -16, 30, 25 - 16},
        {sctYR, uaSclTopLft, taRightJustify, 5, 2, 259 + 5, 25 + 2},
        {sctYL, uaSclCenter, taCenter, 40, 0, 30 + 40, 25 + (200 - 25 - 35) / 2},
        {sctYR, uaSclCenter, taLeftJustify, -80, 4, 259 - 80, 25 + 70 + 4},
        {sctYL, uaSclBotRgt, taRightJustify, 90, 3, 30 + 90, 200 - 35 + 3},
        {sctYR, uaSclBotRgt, taCenter, -50, 10, 259 - 50, 165 + 10},
        // Horizontal: base y 25 (XT) or 164 (XB); x from the left margin.
        {sctXT, uaSclTopLft, taLeftJustify, 4, 22, 30 + 4, 25 + 22},
        {sctXB, uaSclTopLft, taCenter, 40, -30, 30 + 40, 164 - 30},
        {sctXT, uaSclCenter, taCenter, 0, 22, 30 + (300 - 30 - 40) / 2, 25 + 22},
        {sctXB, uaSclCenter, taRightJustify, 10, 8, 145 + 10, 164 + 8},
        {sctXT, uaSclBotRgt, taRightJustify, 0, 40, 300 - 40, 25 + 40},
        {sctXB, uaSclBotRgt, taLeftJustify, -30, -40, 260 - 30, 164 - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " anchor " << int(c.anchor) << " align " << int(c.align));
        Prepare(c.type, 300, 200);
        A().SetMarginLeft(30);
        A().SetMarginRight(40);
        A().SetMarginTop(25);
        A().SetMarginBottom(35);
        // White ticks and base line on the white bitmap leave only the caption's ink for TextAt to
        // find.
        A().SetColorScale(clWhite);
        A().SetLabelType(ftNoFigs);
        A().SetCaption("Hz [1/s]");
        A().SetCaptionPosX(c.posX);
        A().SetCaptionPosY(c.posY);
        A().SetCaptionAnchor(c.anchor);
        A().SetCaptionAlignment(c.align);
        Draw();
        const int w = C().TextWidth("Hz [1/s]");
        // Left alignment starts at the anchor, right alignment ends there, and centring puts the
        // caption's midpoint there, with the half width rounded down.
        const int x = c.align == taLeftJustify    ? c.anchorX
                      : c.align == taRightJustify ? c.anchorX - w
                                                  : c.anchorX - w / 2;
        EXPECT_TRUE(TextAt(C(), x, c.anchorY, A().Font(), "Hz [1/s]"));
    }
}

// One before notification, then all tick notifications in a row, then one after; each tick comes
// with its value and the pixel it is drawn at.
TEST_F(PaintFixture, NotificationsInOrderWithTickPoints)
{
    Prepare(sctYL, 200, 300);
    std::vector<std::string> log;
    std::vector<double> values;
    A().OnBeforeScaleRendered = [&](TObject* s, Canvas* c) {
        EXPECT_EQ(s, &A());
        EXPECT_EQ(c, &C());
        log.push_back("before");
    };
    A().OnScaleTickDrawn = [&](TObject* s, Canvas*& c, TScaleType t, double v, int x, int y) {
        EXPECT_EQ(s, &A());
        EXPECT_EQ(c, &C());
        EXPECT_EQ(t, sctYL);
        // x is the left axis's base line at 20, and y is the tick's own pixel.
        EXPECT_EQ(x, 20);
        EXPECT_EQ(y, A().ValueToPixel(v));
        values.push_back(v);
        // Consecutive tick notifications make a single log entry, so the log shows grouping, not
        // counts.
        if (log.back() != "tick") log.push_back("tick");
    };
    A().OnAfterScaleRendered = [&](TObject*, Canvas* c) {
        EXPECT_EQ(c, &C());
        log.push_back("after");
    };
    Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "tick", "after"}));
    EXPECT_EQ(values.size(), 27u) << "21 short and 6 labelled ticks";
}

// A handler that swaps the canvas redirects the rest of the axis: the label
// of a vertical axis follows its notification, that of a horizontal axis
// precedes it.
TEST_F(PaintFixture, ReplacedCanvasTakesTheRestOfTheAxis)
{
    // Short ticks are off, so every notified tick is a labelled one.
    for (TScaleType type : {sctYL, sctXT}) {
        SCOPED_TRACE(int(type));
        Prepare(type, 200, 200);
        A().SetShortTicks(false);
        auto other = CreateBitmap(220, 220);
        Canvas* second = &other->GetCanvas();
        // The handler swaps the canvas by assigning through the reference it receives.
        A().OnScaleTickDrawn = [&](TObject*, Canvas*& c, TScaleType, double v, int, int) {
            // Compared within a tolerance, since stepping to 0.4 may not give exactly 0.4.
            if (std::fabs(v - 0.4) < 1e-9) c = second;
        };
        int afterCalls = 0;
        A().OnAfterScaleRendered = [&](TObject*, Canvas* c) {
            EXPECT_EQ(c, second);
            ++afterCalls;
        };
        Draw();
        EXPECT_EQ(afterCalls, 1);
        const int p04 = A().ValueToPixel(0.4), p06 = A().ValueToPixel(0.6);
        const int h = C().TextHeight("0");
        if (type == sctYL) {
            EXPECT_EQ(Pixel(21, p04), clBlack) << "the tick before the swap";
            EXPECT_EQ(other->GetCanvas().GetPixel(21, p06), clBlack) << "later ticks on the new canvas";
            EXPECT_EQ(Pixel(21, p06), White);
            // On the vertical axis the 0.4 label is drawn after its notification, so it lands on
            // the new canvas at 20 + 8.
            EXPECT_TRUE(TextAt(*second, 28, p04 - h / 2, A().Font(), "0.40"))
                << "label after the notification";
            // The base line at x = 20 is drawn after the swap too, so it ends up on the new
            // canvas.
            EXPECT_EQ(other->GetCanvas().GetPixel(20, A().ValueToPixel(0.5)), clBlack)
                << "base line on the new canvas";
        } else {
            const int w = C().TextWidth("0.40");
            // On the horizontal axis the 0.4 label comes before the notification, so it stays on
            // the first canvas.
            EXPECT_TRUE(TextAt(C(), p04 - w / 2, 27, A().Font(), "0.40")) << "label before the notification";
            // The 0.6 tick, drawn after the swap, goes to the new canvas.
            EXPECT_EQ(other->GetCanvas().GetPixel(p06, 21), clBlack);
        }
    }
}

// Offsetting the origin by (10, 15) moves the base line to 10 + 20 = 30, while along-axis pixels
// stay as ValueToPixel gives them.
TEST_F(PaintFixture, TransparentAxisWithOffsetsShiftsOnlyTheBaseCoordinate)
{
    Prepare(sctYL, 200, 200);
    Aim(C(), 10, 15);
    A().SetLabelType(ftNoFigs);
    A().SetShortTicks(false);
    Draw();
    const int y = A().ValueToPixel(0.4);
    EXPECT_EQ(Pixel(30, y), clBlack) << "base x = TargetX + MarginLeft";
    // x = 35 lies within the 6-pixel tick that starts at 30.
    EXPECT_EQ(Pixel(35, y), clBlack);
    EXPECT_EQ(Pixel(31, y + 15), White) << "along the axis nothing is shifted";
}

// Ranges at the ends of what a double holds: where the axis can map the
// range it draws its ticks inside the control, each value on its own pixel;
// where it cannot (a factor or offset that is not finite) it draws no tick
// at all, never the new range's ticks by the previous range's map.
TEST_F(PaintFixture, RangesAtTheEndsOfTheDoublesDrawNoTickOutsideTheControl)
{
    // The smallest positive double.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct
    {
        double low, high;
        // mapped says whether the range can be mapped; the unmapped cases span only subnormal
        // widths, or are the reversed full range, whose width of -3.4e308 overflows a double.
        bool logarithmic, mapped;
    } cases[] = {
        {0, tiny, false, false},       {0, 2 * tiny, false, false},
        {-tiny, 0, false, false},      {1e-310, std::nextafter(1e-310, 1.0), false, false},
        {0, 1e-308, false, false},     {0, 1e-300, false, true},
        {0, 5e305, false, true},       {-8e307, 8e307, false, true},
        {1e307, 1.7e308, false, true}, {1.7e308, -1.7e308, false, false},
        {1e300, 1.7e308, true, true},
    };
    constexpr int w = 300, h = 240;
    for (TScaleType type : {sctXB, sctXT, sctYL, sctYR}) {
        const bool vertical = type == sctYL || type == sctYR;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << c.low << ".." << c.high);
            Prepare(type, w, h);
            Draw(); // the 0..1 map is the one a refused range would keep
            // A fresh bitmap, so only the second paint is inspected.
            bitmap = CreateBitmap(w + 20, h + 20);
            Aim(bitmap->GetCanvas(), 0, 0);
            A().SetRangeLow(c.low);
            A().SetRangeHigh(c.high);
            A().SetLogarithmic(c.logarithmic);
            Draw();
            if (c.mapped)
                EXPECT_GT(A().NumTicks(), 2);
            else
                EXPECT_EQ(A().NumTicks(), 0);
            // The pixel and value of each listed tick, sorted by pixel so that neighbours can be
            // compared.
            std::vector<std::pair<int, double>> ticks;
            for (int i = 1; i <= A().NumTicks(); ++i) {
                const int p = A().ValueToPixel(A().TickValue(i));
                EXPECT_GE(p, 0);
                EXPECT_LT(p, vertical ? h : w);
                ticks.emplace_back(p, A().TickValue(i));
            }
            std::sort(ticks.begin(), ticks.end());
            for (std::size_t i = 1; i < ticks.size(); ++i) {
                // A short tick and a labelled one at one value may differ in the last bits.
                const double span = std::fabs(c.high - c.low);
                // Only values more than 1e-9 of the span apart must land on different pixels.
                if (std::fabs(ticks[i].second - ticks[i - 1].second) > 1e-9 * span) {
                    EXPECT_NE(ticks[i].first, ticks[i - 1].first) << "two values on one pixel";
                }
            }
            for (int y = 0; y < h + 20; ++y) {
                for (int x = 0; x < w + 20; ++x) {
                    // Only the 20-pixel strips right of and below the control are checked, since
                    // any ink there comes from a tick drawn outside it.
                    if (x >= w || y >= h) {
                        ASSERT_EQ(Pixel(x, y), White) << "ink outside at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace zyntra
