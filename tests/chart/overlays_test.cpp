// Crosshairs and text labels: setter rules, the crosshair edge rules on a
// recording canvas, label geometry, and both on real raster bitmaps (the
// crosshairs only over the shown picture, repainted without the data).
#include "chart/linavo.h"
#include "platform/recording_canvas.h"
#include "stored_chart.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zyntra {
namespace {

using Op = CanvasCall::Op;

// Lines as pairs of points from MoveTo/LineTo calls.
struct Segment
{
    // from is where the pen stood when a LineTo was recorded and to is the point that LineTo drew
    // to.
    TPoint from, to;
    // Defaulted equality compares both points, so a whole vector of segments can be matched
    // against an expected list in one EXPECT_EQ.
    friend bool operator==(const Segment&, const Segment&) = default;
};
// Keeps only LineTo calls, in recorded order, pairing each with the pen position stored with that
// call; MoveTo calls count only through that pen position, and other drawing operations are
// ignored.
std::vector<Segment> Segments(const RecordingCanvas& rec)
{
    std::vector<Segment> out;
    for (const CanvasCall& call : rec.Calls())
        if (call.Kind == Op::LineTo) out.push_back({call.PenPos, call.Points[0]});
    return out;
}

// The stored layout, world units one to one onto pixel offsets
// (testing::ApplyPixelWorld).
class OverlayTest : public ::testing::Test, protected testing::StoredPlot
{
  protected:
    // World units map one to one onto pixels, so in the cases below world x 100 lands on column
    // 150 and world y 50 on row 188.
    void SetUp() override { testing::ApplyPixelWorld(c); }
    TLinavo c;
};

// Each of the four crosshairs starts off, with a one-pixel solid black pen at the origin and a
// layer equal to its own index.
TEST(CrossHairObject, DefaultsAndEverySetterNotifiesEvenWithoutAChange)
{
    TLinavo c;
    for (int i = 1; i <= 4; ++i) {
        const TCrossHair& ch = c.CrossHair(i);
        EXPECT_EQ(ch.Layer(), i);
        EXPECT_EQ(ch.Mode(), chOff);
        EXPECT_EQ(ch.LineWid(), 1);
        EXPECT_EQ(ch.LineType(), psSolid);
        EXPECT_EQ(ch.Color(), clBlack);
        EXPECT_EQ(ch.PosX(), 0);
        EXPECT_EQ(ch.PosY(), 0);
    }
    // The named accessor must return the very object CrossHair(3) returns, not a copy.
    EXPECT_EQ(&c.CrossHair3(), &c.CrossHair(3));

    // A free-standing crosshair, owned by no chart, so its notifications can be counted on their
    // own.
    TCrossHair ch(2);
    int notified = 0;
    ch.OnChange = [&](TObject* s) {
        EXPECT_EQ(s, &ch);
        ++notified;
    };
    // Each setter writes the value the object already holds, so the count shows that every call
    // notifies, not only calls that change something.
    const std::vector<std::function<void()>> setters = {
        [&] { ch.SetPosX(0); },     [&] { ch.SetPosY(0); },           [&] { ch.SetColor(clBlack); },
        [&] { ch.SetMode(chOff); }, [&] { ch.SetLineType(psSolid); }, [&] { ch.SetLineWid(1); },
        [&] { ch.SetLayer(99); }, // any layer is stored
    };
    for (const auto& set : setters)
        set();
    // One notification per setter, seven in all.
    EXPECT_EQ(notified, static_cast<int>(setters.size()));
    // The crosshair keeps layer 99 as given; a text label's SetLayer, checked below, does not.
    EXPECT_EQ(ch.Layer(), 99);
}

// All twenty labels share the same defaults: off, layer 1, a 3 by 3 gray shadow, centred, attached
// to data, opaque white with a black border, no caption and the chart's font.
TEST(TextLabelObject, DefaultsLayerRangeAndNotifications)
{
    TLinavo c;
    // A copy taken before any change, so a later edit to the chart font can be told apart.
    TFont chartFont = c.Font();
    for (int i = 1; i <= 20; ++i) {
        const TTextLabel& l = c.TextLabel(i);
        EXPECT_EQ(l.Mode(), tlOff);
        EXPECT_EQ(l.Layer(), 1);
        EXPECT_EQ(l.ShadowDx(), 3);
        EXPECT_EQ(l.ShadowDy(), 3);
        EXPECT_EQ(l.ColorShadow(), clGray);
        EXPECT_EQ(l.Alignment(), taCenter);
        EXPECT_TRUE(l.AttachToData());
        EXPECT_EQ(l.ColorBkg(), clWhite);
        EXPECT_EQ(l.ColorBorder(), clBlack);
        EXPECT_FALSE(l.Transparent());
        EXPECT_TRUE(l.Caption().empty());
        EXPECT_TRUE(l.Font() == chartFont);
    }
    // The font is the chart's as created, not as changed later.
    TFont big = chartFont;
    big.Height = -30;
    // A font change made after the chart was created does not reach the labels that already exist.
    c.SetFont(big);
    EXPECT_TRUE(c.TextLabel(1).Font() == chartFont);

    TTextLabel& l = c.TextLabel(5);
    int notified = 0;
    l.OnChange = [&](TObject*) { ++notified; };
    // 0, 17, -1 and 99 all lie outside 1..16, so each is dropped quietly: the layer stays 1 and no
    // notification fires.
    for (int bad : {0, 17, -1, 99}) {
        l.SetLayer(bad);
        EXPECT_EQ(l.Layer(), 1) << bad;
    }
    EXPECT_EQ(notified, 0);
    // The same valid layer set twice notifies twice, so labels, like crosshairs, do not skip
    // unchanged values.
    l.SetLayer(16);
    l.SetLayer(16);
    EXPECT_EQ(l.Layer(), 16);
    EXPECT_EQ(notified, 2);
    // Captions follow the same rule and raise the count from 2 to 4.
    l.SetCaption("same");
    l.SetCaption("same");
    EXPECT_EQ(notified, 4);
    // A drag stores the position without a notification.
    l.MoveTo(3, 4);
    // MoveTo is the drag path: it stores the position while the count stays at 4.
    EXPECT_EQ(notified, 4);
    EXPECT_EQ(l.PosX(), 3);
}

TEST_F(OverlayTest, CrossHairLinesKeepClearOfThePlotEdges)
{
    struct Case
    {
        const char* name;
        TCrossHMode mode;
        int lineWid;
        double x, y;
        std::vector<Segment> lines;
    };
    // The plot's size in pixels; with one to one units, y equal to h is the top edge and x equal
    // to w the right edge.
    const int w = Right - Left, h = Bottom - Top;
    // Horizontal lines run from Left + 1 to Right and vertical ones from Top + 1 to Bottom, one
    // pixel inside the left and top edges. For width 5 the ends move in by 3 on the left and top
    // and by 2 on the right and bottom, and a line within that margin of an edge is not drawn at
    // all.
    const std::vector<Case> cases = {
        {"both inside",
         chBoth,
         1,
         100,
         50,
         {{{Left + 1, 188}, {Right, 188}}, {{150, Top + 1}, {150, Bottom}}}},
        {"horizontal only", chHoriz, 1, 100, 50, {{{Left + 1, 188}, {Right, 188}}}},
        {"vertical only", chVert, 1, 100, 50, {{{150, Top + 1}, {150, Bottom}}}},
        {"off", chOff, 1, 100, 50, {}},
        {"on the top edge: no horizontal line", chBoth, 1, 100, h, {{{150, Top + 1}, {150, Bottom}}}},
        {"on the bottom edge", chBoth, 1, 100, 0, {{{150, Top + 1}, {150, Bottom}}}},
        {"on the left edge: no vertical line", chBoth, 1, 0, 50, {{{Left + 1, 188}, {Right, 188}}}},
        {"on the right edge", chBoth, 1, w, 50, {{{Left + 1, 188}, {Right, 188}}}},
        {"one inside the top edge", chHoriz, 1, 100, h - 1, {{{Left + 1, Top + 1}, {Right, Top + 1}}}},
        {"width 5 starts 3 right of LRim, ends 2 left of the edge",
         chBoth,
         5,
         100,
         50,
         {{{Left + 3, 188}, {Right - 2, 188}}, {{150, Top + 3}, {150, Bottom - 2}}}},
        {"width 5 within half its width of the top", chHoriz, 5, 100, h - 2, {}},
        {"width 5 just clear of the top",
         chHoriz,
         5,
         100,
         h - 3,
         {{{Left + 3, Top + 3}, {Right - 2, Top + 3}}}},
        {"far outside", chBoth, 1, 1e300, -1e300, {}},
        // A width below one is the thinnest line.
        {"width 0", chVert, 0, 100, 50, {{{150, Top + 1}, {150, Bottom}}}},
        {"width -7", chVert, -7, 100, 50, {{{150, Top + 1}, {150, Bottom}}}},
    };
    // The same crosshair is reused for every case; each case sets mode, width and both positions,
    // so nothing it depends on carries over from the case before.
    for (const Case& k : cases) {
        TCrossHair& ch = c.CrossHair(2);
        ch.SetMode(k.mode);
        ch.SetLineWid(k.lineWid);
        ch.SetPosX(k.x);
        ch.SetPosY(k.y);
        RecordingCanvas rec;
        // Offsets of 0, 0 paint in the frame's coordinates, which is why the expected points
        // include Left and Top.
        c.PaintCrossHairs(rec, 0, 0);
        EXPECT_EQ(Segments(rec), k.lines) << k.name << "\n" << rec.Describe();
        // Whatever width was asked for, including 0 and -7, every line drawn uses a pen at least
        // one pixel wide.
        for (const CanvasCall& call : rec.CallsOf(Op::LineTo))
            EXPECT_GE(call.Pen.Width, 1) << k.name;
    }
}

TEST_F(OverlayTest, CrossHairsUseTheirPenLayerAndOffsetAndLeaveTheCanvasPenAlone)
{
    // Layer 3 spans twice the plot in world units, so one pixel holds two units and world x 200
    // falls 100 pixels right of the plot's left edge.
    c.SetLayerRange(3, 0, 0, 2 * (Right - Left), 2 * (Bottom - Top));
    TCrossHair& ch = c.CrossHair(3); // on layer 3: half the pixels per unit
    ch.SetMode(chVert);
    ch.SetColor(clRed);
    ch.SetLineType(psDot);
    ch.SetPosX(200);
    RecordingCanvas rec;
    // A pen set beforehand; the checks after painting show that the painter leaves the canvas pen
    // as it found it.
    rec.Pen().Color = clLime;
    rec.Pen().Width = 4;
    rec.Pen().Style = psDash;
    // Passing Left and Top moves the output into the plot bitmap, so the line sits at x 100 and
    // runs from row 1 to Bottom - Top.
    c.PaintCrossHairs(rec, Left, Top); // the plot bitmap's coordinates
    ASSERT_EQ(Segments(rec).size(), 1u);
    EXPECT_EQ(Segments(rec)[0], (Segment{{100, 1}, {100, Bottom - Top}}));
    const CanvasCall line = rec.CallsOf(Op::LineTo)[0];
    EXPECT_EQ(line.Pen.Color, clRed);
    EXPECT_EQ(line.Pen.Style, psDot);
    EXPECT_EQ(rec.Pen().Color, clLime);
    EXPECT_EQ(rec.Pen().Width, 4);
    EXPECT_EQ(rec.Pen().Style, psDash);

    // Layers outside 1..16 map as the nearest of them.
    for (const auto& [layer, mapped] : std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {99, 16}}) {
        // Four times the plot size puts world x 200 at 50 pixels, so Left + 50 shows that the
        // mapped layer supplied the scale.
        c.SetLayerRange(mapped, 0, 0, 4 * (Right - Left), 4 * (Bottom - Top));
        ch.SetLayer(layer);
        RecordingCanvas r2;
        c.PaintCrossHairs(r2, 0, 0);
        ASSERT_EQ(Segments(r2).size(), 1u) << layer;
        EXPECT_EQ(Segments(r2)[0].from.X, Left + 50) << layer;
        // Back to one to one: a layer wrongly mapped onto the previous pair's layer would then
        // draw at Left + 200 and fail.
        c.SetLayerRange(mapped, 0, 0, Right - Left, Bottom - Top);
    }
}

TEST_F(OverlayTest, CrossHairShowsOnTheScreenPictureNotInThePlotBitmap)
{
    TCrossHair& ch = c.CrossHair(1);
    ch.SetColor(clRed);
    ch.SetPosX(300);
    ch.SetPosY(100);
    ch.SetMode(chBoth);
    // No Paint call is made here; the setters alone have already put the red lines on the frame
    // bitmap, at column Left + 300 and row Bottom - 100.
    EXPECT_EQ(c.FrameBitmap().PixelAt(Left + 300, 60), clRed);
    EXPECT_EQ(c.FrameBitmap().PixelAt(100, Bottom - 100), clRed);
    // The plot bitmap holds only the data picture, so the crosshair's column there is not red.
    EXPECT_NE(c.PlotBitmap().PixelAt(300, 60 - Top), clRed);
    // The fast path draws them too.
    c.Redraw();
    // After Redraw the crosshair is drawn again over the refreshed frame.
    EXPECT_EQ(c.FrameBitmap().PixelAt(Left + 300, 60), clRed);
}

// A host that renders when asked, as the widget does at its next paint.
class RenderingHost : public TLinavoHost
{
  public:
    explicit RenderingHost(TCustomLinavo& c) : chart(c) {}
    // Only counts requests; the chart renders when the test calls Render, as the widget would at
    // its next paint.
    void RequestRender() override { ++requests; }
    void Render() { chart.RenderPending(); }
    TCustomLinavo& chart;
    int requests = 0;
};

TEST_F(OverlayTest, MovingACrossHairRepaintsItWithoutTheData)
{
    // A sawtooth from x 0 to 600 that rises 0..49 above y 10 and repeats every 50 points, so the
    // data pass has something to draw.
    for (int i = 0; i <= 600; ++i)
        i == 0 ? c.MoveToPoint(i, 10) : c.LineToPoint(i, 10 + i % 50);
    RenderingHost host(c);
    c.SetHost(&host);
    c.Paint();
    // Paint followed by Render leaves nothing pending before the counters are hooked up.
    host.Render();
    int dataPasses = 0, surrounds = 0;
    // Hooked after the first full render, these counters see only the work done for the crosshair
    // moves that follow.
    c.OnBeforeRenderData = [&](TObject*, Canvas*&, int, int) { ++dataPasses; };
    c.OnScalesRendered = [&](TObject*, Canvas*&, int, int) { ++surrounds; };

    TCrossHair& ch = c.CrossHair(1);
    ch.SetColor(clRed);
    ch.SetMode(chVert);
    ch.SetPosX(100);
    host.Render();
    EXPECT_EQ(c.FrameBitmap().PixelAt(Left + 100, 150), clRed);
    ch.SetPosX(400);
    host.Render();
    // Two rendered crosshair moves needed neither a data pass nor a pass for the scales.
    EXPECT_EQ(dataPasses, 0);
    EXPECT_EQ(surrounds, 0);
    EXPECT_EQ(c.FrameBitmap().PixelAt(Left + 400, 150), clRed);
    // The column the line left is shown from the stored picture again.
    EXPECT_NE(c.FrameBitmap().PixelAt(Left + 100, 150), clRed) << "the old line is gone";

    // A data change asked for in the same turn still renders the data.
    c.LineToPoint(601, 5);
    // Redraw marks the data for rendering; the crosshair move in the same turn still leaves
    // exactly one data pass at the next Render.
    c.Redraw();
    ch.SetPosX(200);
    host.Render();
    EXPECT_EQ(dataPasses, 1);
    EXPECT_EQ(c.FrameBitmap().PixelAt(Left + 200, 150), clRed);

    // Without AutoRedraw a setter repaints nothing.
    c.SetAutoRedraw(false);
    // With AutoRedraw off, the crosshair setter asks the host for nothing.
    const int before = host.requests;
    ch.SetPosX(300);
    EXPECT_EQ(host.requests, before);
    // The local host goes out of scope before the fixture's chart does, so the chart is detached
    // from it first.
    c.SetHost(nullptr);
}

// ------------------------------------------------------------ text labels

class LabelTest : public OverlayTest
{
  protected:
    // Turning AttachToData off makes PosX and PosY frame pixel positions, which the expectations
    // below rely on.
    TTextLabel& Label(int i, TTxtLblMode mode, const std::string& caption)
    {
        TTextLabel& l = c.TextLabel(i);
        l.SetAttachToData(false);
        l.SetMode(mode);
        l.SetCaption(caption);
        return l;
    }
    // The label calls of a data pass on the screen's plot bitmap.
    RecordingCanvas& Paint()
    {
        // Drops the calls of the previous paint, so each case counts only its own.
        rec.Clear();
        // Offsets of -Left and -Top move frame coordinates into the plot bitmap's, as in a data
        // pass.
        c.PaintTextLabels(rec, -Left, -Top);
        return rec;
    }
    // Metrics come from the recording canvas, so callers set its font to the label's before
    // measuring.
    int H(const std::string& text) { return rec.TextHeight(text); }
    int W(const std::string& text) { return rec.TextWidth(text); }
    RecordingCanvas rec;
};

TEST_F(LabelTest, RightJustifiedPixelLabelEndsAtTheAnchor)
{
    TTextLabel& l = Label(1, tlBox, "Offset");
    l.SetAlignment(taRightJustify);
    l.SetPosX(200);
    l.SetPosY(100);
    Paint();
    rec.Font() = l.Font();
    const int w = W("Offset"), h = H("Offset");
    const auto texts = rec.CallsOf(Op::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    // Right justified with the anchor at (200, 100), the text's right edge lands on x 200 and its
    // bottom on y 100.
    EXPECT_EQ(texts[0].Points[0].X + w, 200 - Left);
    EXPECT_EQ(texts[0].Points[0].Y + h, 100 - Top);
    const auto boxes = rec.CallsOf(Op::Rectangle);
    ASSERT_EQ(boxes.size(), 1u);
    // The box pads the text by 4 pixels left and right and by 2 above and below, so a text 40 wide
    // and 13 high gets a box 48 by 17.
    EXPECT_EQ(boxes[0].Rect.Left, 200 - Left - w - 4);
    EXPECT_EQ(boxes[0].Rect.Right, 200 - Left + 4);
    EXPECT_EQ(boxes[0].Rect.Top, 100 - Top - h - 2);
    EXPECT_EQ(boxes[0].Rect.Bottom, 100 - Top + 2);
    EXPECT_EQ(boxes[0].Pen.Color, clBlack);
    EXPECT_EQ(boxes[0].Brush.Style, bsSolid);
}

TEST_F(LabelTest, MultiLineCaptionsAlignEachLineWithinTheWidest)
{
    struct Case
    {
        TAlignment alignment;
        // Offset of the short line against the long one, in parts of the spare width.
        int spareNumerator, spareDenominator;
    };
    const std::string shortLine = "ab", longLine = "a much longer line";
    // Left keeps both lines at one x, right moves the short line by the whole spare width and
    // centre by half of it, with integer division rounding down.
    for (const Case& k : {Case{taLeftJustify, 0, 1}, Case{taRightJustify, 1, 1}, Case{taCenter, 1, 2}}) {
        TTextLabel& l = Label(1, tlBox, longLine + "\n" + shortLine);
        l.SetAlignment(k.alignment);
        l.SetPosX(300);
        l.SetPosY(150);
        Paint();
        rec.Font() = l.Font();
        // The expectations use H of the joined caption as one line's height: the lines start 2h
        // and h above the anchor row.
        const int h = H(longLine + "\n" + shortLine);
        const int spare = W(longLine) - W(shortLine);
        const auto texts = rec.CallsOf(Op::TextOut);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].Text, longLine);
        EXPECT_EQ(texts[1].Text, shortLine);
        EXPECT_EQ(texts[1].Points[0].X - texts[0].Points[0].X, spare * k.spareNumerator / k.spareDenominator)
            << k.alignment;
        // The caption's bottom rests on the anchor row, so the first of two lines starts two
        // heights above it.
        EXPECT_EQ(texts[0].Points[0].Y, 150 - Top - 2 * h);
        EXPECT_EQ(texts[1].Points[0].Y, 150 - Top - h);
        const TRect box = rec.CallsOf(Op::Rectangle)[0].Rect;
        EXPECT_EQ(box.Bottom - box.Top, 2 * h + 4) << "two text heights plus 4";
        EXPECT_EQ(box.Right - box.Left, W(longLine) + 8);
    }
}

TEST_F(LabelTest, EveryModeDrawsItsDecoration)
{
    struct Case
    {
        TTxtLblMode mode;
        bool transparent;
        int rectangles, lines;
        TBrushStyle textBrush;
    };
    // The text writes no background of its own: an opaque label's box,
    // filled before its edge and underline, is its background, and nothing
    // opaque is written over those lines after them.
    const std::vector<Case> cases = {
        {tlsimple, false, 1, 0, bsClear},    {tlsimple, true, 0, 0, bsClear},
        {tlBox, false, 1, 0, bsClear},       {tlBox, true, 1, 0, bsClear},
        {tlUnderline, false, 1, 1, bsClear}, {tlUnderline, true, 0, 1, bsClear},
        {tlShadow, false, 2, 0, bsClear},    {tlShadow, true, 2, 0, bsClear},
        {tlOff, false, 0, 0, bsClear},
    };
    // Opaque simple and underline labels draw one filled box as their background and transparent
    // ones none; a box label always draws one rectangle and a shadow label two.
    for (const Case& k : cases) {
        TTextLabel& l = Label(1, k.mode, "Label");
        l.SetTransparent(k.transparent);
        l.SetColorBkg(clYellow);
        l.SetColorBorder(clBlue);
        l.SetColorShadow(clGray);
        l.SetShadowDx(5);
        l.SetShadowDy(-2);
        l.SetPosX(300);
        l.SetPosY(100);
        Paint();
        const auto rects = rec.CallsOf(Op::Rectangle);
        EXPECT_EQ(static_cast<int>(rects.size()), k.rectangles) << int(k.mode) << k.transparent;
        EXPECT_EQ(rec.Count(Op::LineTo), k.lines) << int(k.mode);
        const auto texts = rec.CallsOf(Op::TextOut);
        if (k.mode == tlOff) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        // The text's brush is clear in every mode, so the text paints no background over the box
        // edge or underline drawn before it.
        EXPECT_EQ(texts[0].Brush.Style, k.textBrush) << int(k.mode) << k.transparent;
        if (k.mode == tlsimple && !k.transparent) {
            // An opaque simple label's box is framed in its background colour, so no edge shows.
            EXPECT_EQ(rects[0].Pen.Color, clYellow) << "no visible frame";
        }
        if (k.mode == tlBox) {
            EXPECT_EQ(rects[0].Pen.Color, clBlue);
        }
        if (k.mode == tlUnderline) {
            const CanvasCall line = rec.CallsOf(Op::LineTo)[0];
            EXPECT_EQ(line.Pen.Color, clBlue);
            // The underline runs along the anchor row, which is the text's bottom.
            EXPECT_EQ(line.Points[0].Y, 100 - Top) << "under the text";
        }
        if (k.mode == tlShadow) {
            EXPECT_EQ(rects[0].Brush.Color, clGray);
            // rects[0] is the shadow and rects[1] the label's box: the shadow lies 5 right of the
            // box and 2 above it, from ShadowDx 5 and ShadowDy -2.
            EXPECT_EQ(rects[0].Rect.Left - rects[1].Rect.Left, 5);
            EXPECT_EQ(rects[0].Rect.Top - rects[1].Rect.Top, -2);
            EXPECT_EQ(rects[1].Brush.Color, clYellow);
            EXPECT_EQ(rects[1].Brush.Style, bsSolid);
        }
    }
}

TEST_F(LabelTest, AttachedLabelsFollowTheirLayerAndHiddenLayersHideThem)
{
    // Layer 2 spans twice the plot in world units, so an attached label at world x 100 lands 50
    // pixels from the left edge, which in the plot bitmap is x 50.
    c.SetLayerRange(2, 0, 0, 2 * (Right - Left), 2 * (Bottom - Top));
    TTextLabel& l = Label(1, tlsimple, "x");
    l.SetAttachToData(true);
    l.SetAlignment(taLeftJustify);
    l.SetLayer(2);
    l.SetPosX(100);
    l.SetPosY(100);
    Paint();
    ASSERT_EQ(rec.Count(Op::TextOut), 1);
    EXPECT_EQ(rec.CallsOf(Op::TextOut)[0].Points[0].X, 50);
    // Hiding the label's layer leaves the label out of the paint altogether.
    c.SetLayerVisible(2, false);
    Paint();
    EXPECT_EQ(rec.Count(Op::TextOut), 0);
}

TEST_F(LabelTest, LabelOneIsDrawnLastSoItEndsOnTop)
{
    Label(1, tlBox, "one").SetColorBkg(clRed);
    Label(2, tlBox, "two").SetColorBkg(clLime);
    Label(20, tlBox, "twenty");
    for (int i : {1, 2, 20}) {
        c.TextLabel(i).SetPosX(300);
        c.TextLabel(i).SetPosY(100);
    }
    // Labels are painted from the highest index down: 20 first and 1 last.
    Paint();
    const auto texts = rec.CallsOf(Op::TextOut);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].Text, "twenty");
    EXPECT_EQ(texts[2].Text, "one");
    // On the screen's bitmap the overlap shows label 1's box.
    // (The row of the anchor lies inside every box, under the text.)
    c.Paint();
    // All three boxes cover the anchor pixel; red there shows that label 1's box was painted over
    // the others.
    EXPECT_EQ(c.PlotBitmap().PixelAt(300 - Left, 100 - Top), clRed);
}

TEST_F(LabelTest, BadCaptionsAndPositionsDrawSafely)
{
    std::string many;
    // Three hundred lines joined by newlines with none at the end, so 300 TextOut calls are
    // expected.
    for (int i = 0; i < 300; ++i)
        many += "line " + std::to_string(i) + (i < 299 ? "\n" : "");
    struct Case
    {
        std::string caption;
        double x, y;
        int texts;
    };
    // An empty caption still makes one TextOut, two bare newlines make three empty lines, and
    // positions of 1e300 or NaN must still paint.
    const std::vector<Case> cases = {
        {"", 300, 100, 1},
        {many, 300, 100, 300},
        {"\n\n", 300, 100, 3},
        {"far", 1e300, -1e300, 1},
        {"nan", std::nan(""), std::nan(""), 1},
    };
    for (const Case& k : cases) {
        TTextLabel& l = Label(1, tlShadow, k.caption);
        l.SetPosX(k.x);
        l.SetPosY(k.y);
        Paint();
        EXPECT_EQ(rec.Count(Op::TextOut), k.texts);
        // No rectangle comes out inverted, even for huge or NaN positions.
        for (const CanvasCall& r : rec.CallsOf(Op::Rectangle))
            EXPECT_LE(r.Rect.Top, r.Rect.Bottom);
        // The same captions are also painted on the real bitmaps.
        c.Paint(); // and on the real bitmaps
    }
    // Shadow offsets at the ends of the integer range stay on the picture's
    // far side instead of wrapping round.
    TTextLabel& shadow = Label(1, tlShadow, "shadow");
    shadow.SetPosX(300);
    shadow.SetPosY(100);
    // With INT_MAX to the right and INT_MIN downward, the shadow still ends wholly right of and
    // above the box, as the two checks below require.
    shadow.SetShadowDx(INT_MAX);
    shadow.SetShadowDy(INT_MIN);
    Paint();
    const auto rects = rec.CallsOf(Op::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_GT(rects[0].Rect.Left, rects[1].Rect.Right);
    EXPECT_LT(rects[0].Rect.Bottom, rects[1].Rect.Top);
    c.Paint();

    // A caption without any width still has its box of the text's height.
    TTextLabel& l = Label(1, tlBox, "");
    l.SetPosX(300);
    l.SetPosY(100);
    Paint();
    rec.Font() = l.Font();
    const TRect box = rec.CallsOf(Op::Rectangle)[0].Rect;
    // An empty caption has no width, so the box is only the padding, 4 on each side, making it 8
    // wide, and one text height plus 2 above and 2 below tall.
    EXPECT_EQ(box.Right - box.Left, 8);
    EXPECT_EQ(box.Bottom - box.Top, H("") + 4);
}

} // namespace
} // namespace zyntra
