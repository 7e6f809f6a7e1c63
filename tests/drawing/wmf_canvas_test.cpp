// The metafile writer, checked record by record with a strict walker of its
// own (wmf_walk.h) that plays the object table as a reader would.
#include "drawing/wmf_walk.h"
#include "platform/recording_canvas.h"
#include "platform/textmeasure.h"
#include "platform/wmf_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace zyntra {
namespace {

using testing::WalkWmf;
using testing::WmfFile;
using testing::WmfRecord;

enum : std::uint16_t
{
    fEOF = 0x0000,
    fSaveDC = 0x001E,
    fSetBkMode = 0x0102,
    fSetMapMode = 0x0103,
    fSetRop2 = 0x0104,
    fRestoreDC = 0x0127,
    fSelectObject = 0x012D,
    fSetTextAlign = 0x012E,
    fDeleteObject = 0x01F0,
    fSetBkColor = 0x0201,
    fSetTextColor = 0x0209,
    fSetWindowOrg = 0x020B,
    fSetWindowExt = 0x020C,
    fSetViewportOrg = 0x020D,
    fSetViewportExt = 0x020E,
    fOffsetViewportOrg = 0x0211,
    fScaleViewportExt = 0x0412,
    fLineTo = 0x0213,
    fMoveTo = 0x0214,
    fCreatePen = 0x02FA,
    fCreateFont = 0x02FB,
    fCreateBrush = 0x02FC,
    fPolygon = 0x0324,
    fPolyline = 0x0325,
    fIntersectClipRect = 0x0416,
    fEllipse = 0x0418,
    fRectangle = 0x041B,
    fSetPixel = 0x041F,
    fExtTextOut = 0x0A32,
    fStretchDIB = 0x0F43,
};

// A bitmap without a toolkit: a grid of colours, for the writer's DIBs.
class GridBitmap : public TBitmap
{
  public:
    GridBitmap(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), clWhite) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void SetSize(int w, int h) override
    {
        w_ = w;
        h_ = h;
        px_.assign(static_cast<std::size_t>(w * h), clWhite);
    }
    Canvas& GetCanvas() override { return canvas_; }
    bool LoadFromFile(const std::string&) override { return false; }
    bool SaveToFile(const std::string&) const override { return false; }
    TColor PixelAt(int x, int y) const override { return px_.at(static_cast<std::size_t>(y * w_ + x)); }
    void Set(int x, int y, TColor c) { px_.at(static_cast<std::size_t>(y * w_ + x)) = c; }

  private:
    int w_, h_;
    std::vector<TColor> px_;
    RecordingCanvas canvas_;
};

WmfFile Walk(WmfCanvas& wmf)
{
    WmfFile f;
    std::string error;
    EXPECT_TRUE(WalkWmf(wmf.Finish(), f, error)) << error;
    return f;
}

int CountOf(const WmfFile& f, std::uint16_t function)
{
    return static_cast<int>(std::count_if(f.Records.begin(), f.Records.end(),
                                          [&](const WmfRecord& r) { return r.Function == function; }));
}

std::vector<WmfRecord> RecordsOf(const WmfFile& f, std::uint16_t function)
{
    std::vector<WmfRecord> out;
    for (const WmfRecord& r : f.Records)
        if (r.Function == function) out.push_back(r);
    return out;
}

// Plays the object table and the device-state stack the way a reader does
// and reports the first misuse; returns the most objects alive at once.
int PlayObjects(const WmfFile& f, std::string& error)
{
    std::vector<int> table; // 0 free, else the creating function
    struct Selected
    {
        int pen = -1, brush = -1, font = -1;
    } sel;
    std::vector<Selected> stack;
    int alive = 0, maxAlive = 0;
    for (const WmfRecord& r : f.Records) {
        if (r.Function == fCreatePen || r.Function == fCreateBrush || r.Function == fCreateFont) {
            std::size_t i = 0;
            while (i < table.size() && table[i])
                ++i;
            if (i == table.size()) table.push_back(0);
            table[i] = r.Function;
            maxAlive = std::max(maxAlive, ++alive);
        } else if (r.Function == fSelectObject) {
            const std::size_t i = r.Params.at(0);
            if (i >= table.size() || !table[i]) {
                error = "select of a missing object " + std::to_string(i);
                return -1;
            }
            (table[i] == fCreatePen     ? sel.pen
             : table[i] == fCreateBrush ? sel.brush
                                        : sel.font) = static_cast<int>(i);
        } else if (r.Function == fDeleteObject) {
            const std::size_t i = r.Params.at(0);
            if (i >= table.size() || !table[i]) {
                error = "delete of a missing object " + std::to_string(i);
                return -1;
            }
            for (const Selected& s : stack)
                if (s.pen == int(i) || s.brush == int(i) || s.font == int(i)) {
                    error = "delete of object " + std::to_string(i) + " that a saved state still holds";
                    return -1;
                }
            table[i] = 0;
            --alive;
        } else if (r.Function == fSaveDC) {
            stack.push_back(sel);
        } else if (r.Function == fRestoreDC) {
            if (stack.empty() || r.S(0) != -1) {
                error = "unbalanced RestoreDC";
                return -1;
            }
            sel = stack.back();
            stack.pop_back();
        }
    }
    if (!stack.empty()) {
        error = "SaveDC without RestoreDC";
        return -1;
    }
    return maxAlive;
}

// Every coordinate a drawing record carries, as (x, y) pairs.
std::vector<std::pair<int, int>> Coordinates(const WmfRecord& r)
{
    std::vector<std::pair<int, int>> pts;
    switch (r.Function) {
    case fMoveTo:
    case fLineTo:
        pts.push_back({r.S(1), r.S(0)});
        break;
    case fRectangle:
    case fEllipse:
    case fIntersectClipRect:
        pts.push_back({r.S(3), r.S(2)});
        pts.push_back({r.S(1), r.S(0)});
        break;
    case fPolygon:
    case fPolyline:
        for (int i = 0; i < r.S(0); ++i)
            pts.push_back({r.S(1 + 2 * i), r.S(2 + 2 * i)});
        break;
    case fSetPixel:
        pts.push_back({r.S(3), r.S(2)});
        break;
    case fExtTextOut:
        pts.push_back({r.S(1), r.S(0)});
        if (r.S(3) & 0x0006) {
            pts.push_back({r.S(4), r.S(5)});
            pts.push_back({r.S(6), r.S(7)});
        }
        break;
    case fStretchDIB:
        pts.push_back({r.S(10), r.S(9)});
        pts.push_back({r.S(10) + r.S(8), r.S(9) + r.S(7)});
        break;
    default:
        break;
    }
    return pts;
}

// The lines a picture draws, each run of connected points as one list,
// whether written as a polyline or as a move and a line.
std::vector<std::vector<std::pair<int, int>>> LineRuns(const WmfFile& f)
{
    std::vector<std::vector<std::pair<int, int>>> runs;
    std::pair<int, int> pen{0, 0};
    for (const WmfRecord& r : f.Records) {
        if (r.Function == fMoveTo) {
            pen = {r.S(1), r.S(0)};
        } else if (r.Function == fLineTo) {
            runs.push_back({pen, {r.S(1), r.S(0)}});
            pen = runs.back().back();
        } else if (r.Function == fPolyline) {
            runs.push_back(Coordinates(r));
        }
    }
    return runs;
}

// Plays the records as two kinds of reader do with their tools, and reports
// each drawing record that one of them draws with other tools than the
// desktop: libwmf, whose RestoreDC keeps the pen, brush and font last
// selected, and Inkscape, which draws a filled shape whose thin pen has the
// brush's colour as a fill alone and then draws no outlines until a pen is
// selected again.
std::vector<std::string> ToolsLostByReaders(const WmfFile& f)
{
    struct Object
    {
        std::uint16_t kind = 0;
        std::vector<std::uint16_t> params;
    };
    struct Tools
    {
        int pen = -1, brush = -1, font = -1;
        bool operator==(const Tools&) const = default;
    };
    std::vector<Object> table;
    Tools desktop, libwmf;
    std::vector<Tools> saved;
    bool inkscapeStroke = true;
    std::vector<std::string> lost;
    auto same = [&](int a, int b) {
        return a == b || (a >= 0 && b >= 0 && table[a].params == table[b].params);
    };
    for (const WmfRecord& r : f.Records) {
        switch (r.Function) {
        case fCreatePen:
        case fCreateBrush:
        case fCreateFont: {
            std::size_t i = 0;
            while (i < table.size() && table[i].kind)
                ++i;
            if (i == table.size()) table.emplace_back();
            table[i] = {r.Function, r.Params};
            break;
        }
        case fDeleteObject:
            table.at(r.Params.at(0)).kind = 0;
            break;
        case fSelectObject: {
            const int i = r.Params.at(0);
            const std::uint16_t kind = table.at(i).kind;
            for (Tools* t : {&desktop, &libwmf})
                (kind == fCreatePen ? t->pen : kind == fCreateBrush ? t->brush : t->font) = i;
            if (kind == fCreatePen) inkscapeStroke = true;
            break;
        }
        case fSaveDC:
            saved.push_back(desktop);
            break;
        case fRestoreDC:
            desktop = saved.back();
            saved.pop_back();
            break;
        case fLineTo:
        case fPolyline:
        case fPolygon:
        case fRectangle:
        case fEllipse:
        case fExtTextOut: {
            const std::string at = "record at " + std::to_string(r.Offset);
            if (!same(desktop.pen, libwmf.pen) || !same(desktop.brush, libwmf.brush) ||
                !same(desktop.font, libwmf.font))
                lost.push_back("libwmf: other tools, " + at);
            if (r.Function == fExtTextOut || desktop.pen < 0) break;
            const auto& pen = table[desktop.pen].params;
            const bool stroked = pen.at(0) != 5;
            if (stroked && !inkscapeStroke) lost.push_back("Inkscape: no outline, " + at);
            const bool filled = r.Function != fLineTo && r.Function != fPolyline && desktop.brush >= 0 &&
                                table[desktop.brush].params.at(0) == 0;
            if (filled && stroked && pen.at(1) <= 1 && pen.at(3) == table[desktop.brush].params.at(1) &&
                pen.at(4) == table[desktop.brush].params.at(2))
                inkscapeStroke = false;
            break;
        }
        default:
            break;
        }
    }
    return lost;
}

// A busy picture touching every kind of record, partly outside the canvas.
void DrawEverything(Canvas& c, const TBitmap& bitmap)
{
    c.Pen().Color = clRed;
    c.MoveTo(-50, -40);
    c.LineTo(400, 300); // crosses the whole picture
    c.Pen().Style = psDot;
    c.LineTo(10, 10);
    c.Pen().Style = psSolid;
    c.Brush().Color = clYellow;
    c.Rectangle(-10, 20, 50, 60);
    c.Ellipse(180, 100, 260, 160); // reaches past the right edge
    c.Polygon({{10, 10}, {100, -30}, {150, 90}});
    c.Polyline({{-5, 50}, {50, 50}, {50, 250}, {60, 250}});
    c.SetPixel(5, 5, clBlue);
    c.SetPixel(-1, 5, clBlue);
    c.Font().Name = "Courier New";
    c.Font().Height = -13;
    c.Brush().Style = bsClear;
    c.TextOut(-12, 40, "clipped text");
    c.TextOut(60, -4, "top text");
    c.Brush().Style = bsSolid;
    c.TextOut(100, 100, "opaque");
    c.SetClipRect({20, 20, 300, 400});
    c.Pen().Color = clGreen;
    c.Brush().Color = clAqua;
    c.Rectangle(30, 30, 60, 60);
    c.Font().Style = fsBold;
    c.TextOut(40, 40, "in clip");
    c.ResetClip();
    c.StretchDraw({150, 150, 260, 230}, bitmap);
    c.FillRect({0, 0, 200, 150});
}

class WmfWriter : public ::testing::Test
{
  protected:
    static constexpr int W = 200;
    static constexpr int H = 150;
    WmfCanvas wmf{W, H};
    GridBitmap bitmap{4, 3};
};

TEST_F(WmfWriter, PlaceableHeaderBytesAndChecksum)
{
    wmf.Pen().Color = clBlack;
    wmf.MoveTo(0, 0);
    wmf.LineTo(W, H);
    const std::vector<std::uint8_t> b = wmf.Finish();
    ASSERT_GE(b.size(), 40u);
    EXPECT_EQ(b[0], 0xD7);
    EXPECT_EQ(b[1], 0xCD);
    EXPECT_EQ(b[2], 0xC6);
    EXPECT_EQ(b[3], 0x9A);
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(b[i], 0) << "offset " << i;
    EXPECT_EQ(testing::Word(b, 10), W);
    EXPECT_EQ(testing::Word(b, 12), H);
    EXPECT_EQ(testing::Word(b, 14), 96);
    EXPECT_EQ(testing::DWord(b, 16), 0u);
    std::uint16_t x = 0;
    for (int i = 0; i <= 20; i += 2)
        x ^= testing::Word(b, i);
    EXPECT_EQ(x, 0) << "the checksum must make the eleven words XOR to zero";

    WmfFile f;
    std::string error;
    ASSERT_TRUE(WalkWmf(b, f, error)) << error;
    EXPECT_EQ(f.Type, 1);
    EXPECT_EQ(f.HeaderSize, 9);
    EXPECT_EQ(f.Version, 0x0300);
    EXPECT_EQ(f.NoParameters, 0);
}

TEST_F(WmfWriter, BoundsCanBeSetApartFromTheCanvas)
{
    wmf.SetBounds({0, 0, 682, 282});
    const auto b = wmf.Finish();
    EXPECT_EQ(testing::Word(b, 10), 682);
    EXPECT_EQ(testing::Word(b, 12), 282);
    std::uint16_t x = 0;
    for (int i = 0; i <= 20; i += 2)
        x ^= testing::Word(b, i);
    EXPECT_EQ(x, 0);
}

TEST_F(WmfWriter, RecordWalkSizesObjectsAndCoordinates)
{
    bitmap.Set(1, 1, clRed);
    DrawEverything(wmf, bitmap);
    const WmfFile f = Walk(wmf);
    ASSERT_FALSE(f.Records.empty());
    EXPECT_EQ(f.Records.back().Function, fEOF);

    std::uint32_t largest = 0;
    for (const WmfRecord& r : f.Records)
        largest = std::max(largest, r.Size);
    EXPECT_EQ(f.MaxRecord, largest);

    std::string error;
    const int maxAlive = PlayObjects(f, error);
    ASSERT_GE(maxAlive, 0) << error;
    EXPECT_EQ(f.NoObjects, maxAlive);

    for (const WmfRecord& r : f.Records)
        for (auto [x, y] : Coordinates(r)) {
            EXPECT_TRUE(x >= 0 && x <= W && y >= 0 && y <= H)
                << "record 0x" << std::hex << r.Function << std::dec << " at byte " << r.Offset << " has ("
                << x << "," << y << ")";
        }
}

TEST_F(WmfWriter, WindowOriginAndExtentWithoutViewport)
{
    wmf.Rectangle(0, 0, W, H);
    const WmfFile f = Walk(wmf);
    const auto org = RecordsOf(f, fSetWindowOrg);
    const auto ext = RecordsOf(f, fSetWindowExt);
    ASSERT_EQ(org.size(), 1u);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(org[0].Params, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(ext[0].Params, (std::vector<std::uint16_t>{H, W})); // y first, as the record stores it
    for (std::uint16_t fn : {fSetViewportOrg, fSetViewportExt, fOffsetViewportOrg, fScaleViewportExt})
        EXPECT_EQ(CountOf(f, fn), 0) << std::hex << fn;
    // The window comes before anything is drawn.
    EXPECT_LT(org[0].Offset, RecordsOf(f, fRectangle).at(0).Offset);
}

TEST_F(WmfWriter, ToolsBecomeObjectsOnlyWhenTheyChange)
{
    wmf.Pen().Color = clNavy;
    for (int i = 0; i < 450; ++i) {
        wmf.Pen().Color = clNavy; // set again to the same value: no new object
        wmf.MoveTo(i % W, 0);
        wmf.LineTo(i % W, 10);
    }
    wmf.Pen().Color = clRed;
    wmf.LineTo(5, 5);
    wmf.Pen().Color = clNavy;
    wmf.LineTo(6, 6);
    const WmfFile f = Walk(wmf);
    EXPECT_EQ(CountOf(f, fCreatePen), 3);
    EXPECT_EQ(CountOf(f, fCreateBrush), 0) << "lines need no brush";
    EXPECT_EQ(CountOf(f, fDeleteObject), 2) << "each replaced pen is deleted";
    // Lowest free index: pens alternate between slots 0 and 1.
    std::vector<int> selected;
    for (const WmfRecord& r : RecordsOf(f, fSelectObject))
        selected.push_back(r.Params[0]);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 0}));
    std::string error;
    EXPECT_EQ(PlayObjects(f, error), 2) << error;
    EXPECT_EQ(f.NoObjects, 2);
}

TEST_F(WmfWriter, PenRecords)
{
    struct Case
    {
        TPenStyle style;
        int width;
        int wantStyle;
        int wantWidth;
    };
    const Case cases[] = {
        {psSolid, 1, 0, 1}, {psSolid, 3, 0, 3},   {psDash, 1, 1, 0},       {psDot, 1, 2, 0},
        {psDot, 0, 2, 0},   {psDashDot, 1, 3, 0}, {psDashDotDot, 1, 4, 0}, {psInsideFrame, 2, 6, 2},
    };
    for (const Case& c : cases) {
        WmfCanvas w(50, 50);
        w.Pen().Style = c.style;
        w.Pen().Width = c.width;
        w.Pen().Color = RGBColor(1, 2, 3);
        w.Brush().Style = bsClear;
        w.Ellipse(1, 1, 20, 10);
        const WmfFile f = Walk(w);
        const auto pens = RecordsOf(f, fCreatePen);
        ASSERT_EQ(pens.size(), 1u) << int(c.style);
        EXPECT_EQ(pens[0].Params.size(), 5u);
        EXPECT_EQ(pens[0].S(0), c.wantStyle) << int(c.style);
        EXPECT_EQ(pens[0].S(1), c.wantWidth) << int(c.style);
        EXPECT_EQ(pens[0].Params[3], 0x0201); // red 1, green 2
        EXPECT_EQ(pens[0].Params[4], 0x0003); // blue 3
    }
}

TEST_F(WmfWriter, ClearPenDrawsNoLineButShapesStillFill)
{
    wmf.Pen().Style = psClear;
    wmf.MoveTo(0, 0);
    wmf.LineTo(50, 50);
    wmf.Rectangle(10, 10, 20, 20);
    const WmfFile f = Walk(wmf);
    EXPECT_EQ(CountOf(f, fLineTo) + CountOf(f, fPolyline), 0);
    ASSERT_EQ(CountOf(f, fRectangle), 1);
    EXPECT_EQ(RecordsOf(f, fCreatePen).at(0).S(0), 5); // PS_NULL
}

TEST_F(WmfWriter, SystemColoursAreResolved)
{
    wmf.Brush().Color = clBtnFace;
    wmf.Rectangle(0, 0, 10, 10);
    const WmfFile f = Walk(wmf);
    const auto brushes = RecordsOf(f, fCreateBrush);
    ASSERT_EQ(brushes.size(), 1u);
    const TColor rgb = ColorToRGB(clBtnFace);
    EXPECT_EQ(brushes[0].Params[1], rgb & 0xFFFF);
    EXPECT_EQ(brushes[0].Params[2], (rgb >> 16) & 0xFF);
}

TEST_F(WmfWriter, FontRecordCarriesTheWholeFaceNameAndAnsiCharset)
{
    wmf.Font().Name = "MS Sans Serif";
    wmf.Font().Height = -11;
    wmf.Font().Style = fsBold | fsItalic;
    wmf.Brush().Style = bsClear;
    wmf.TextOut(10, 10, "Sync [us]");
    const WmfFile f = Walk(wmf);
    const auto fonts = RecordsOf(f, fCreateFont);
    ASSERT_EQ(fonts.size(), 1u);
    const WmfRecord& r = fonts[0];
    ASSERT_EQ(r.Params.size(), 25u) << "5 words, 8 bytes, 32 face-name bytes";
    EXPECT_EQ(r.S(0), -11);
    EXPECT_EQ(r.S(4), 700);
    EXPECT_EQ(r.Params[5] & 0xFF, 1) << "italic";
    EXPECT_EQ(r.Params[6] >> 8, 0) << "ANSI_CHARSET";
    std::string face;
    for (int i = 9; i < 25; ++i) {
        face.push_back(static_cast<char>(r.Params[i] & 0xFF));
        face.push_back(static_cast<char>(r.Params[i] >> 8));
    }
    ASSERT_EQ(face.size(), 32u);
    EXPECT_EQ(face.substr(0, 13), "MS Sans Serif");
    EXPECT_EQ(face.find_first_not_of('\0', 13), std::string::npos) << "padded with zeros to 32 bytes";
}

TEST_F(WmfWriter, TextRecordsHaveOptionsOnlyWithARectangle)
{
    wmf.Font().Height = -12;
    wmf.Font().Color = clMaroon;
    wmf.Brush().Style = bsClear;
    wmf.TextOut(10, 20, "abc");
    wmf.Brush().Style = bsSolid;
    wmf.Brush().Color = clLime;
    wmf.TextOut(10, 60, "defg");
    const WmfFile f = Walk(wmf);
    const auto texts = RecordsOf(f, fExtTextOut);
    ASSERT_EQ(texts.size(), 2u);
    for (const WmfRecord& r : texts) {
        const int n = r.S(2);
        const int options = r.S(3);
        const std::size_t rect = (options & 0x0006) ? 4 : 0;
        // y, x, count, options, [rect], string words, one advance per character.
        EXPECT_EQ(r.Params.size(), 4 + rect + (n + 1) / 2 + n) << "options " << options;
        EXPECT_EQ(options, 0);
    }
    EXPECT_EQ(texts[0].S(0), 20);
    EXPECT_EQ(texts[0].S(1), 10);
    EXPECT_EQ(texts[0].Params[4], 'a' | ('b' << 8));
    // The advances add up to the measured width.
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += texts[0].S(4 + 2 + i);
    EXPECT_EQ(sum, wmf.Measurer().Width(wmf.Font(), "abc"));
    // The opaque one: its background is a rectangle of the brush colour,
    // written before the text.
    const auto rects = RecordsOf(f, fRectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_LT(rects[0].Offset, texts[1].Offset);
    EXPECT_EQ(rects[0].S(3), 10);
    EXPECT_EQ(rects[0].S(2), 60);
    const auto colours = RecordsOf(f, fSetTextColor);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].Params[0], 0x0080);
    // Text is placed by its top-left corner.
    const auto align = RecordsOf(f, fSetTextAlign);
    ASSERT_FALSE(align.empty());
    EXPECT_EQ(align[0].Params[0], 0);
}

TEST_F(WmfWriter, TextStartingLeftOfThePictureKeepsItsVisibleCharacters)
{
    wmf.Font().Name = "Courier New";
    wmf.Font().Height = -10;
    wmf.Brush().Style = bsClear;
    const int one = wmf.Measurer().Width(wmf.Font(), "W");
    wmf.TextOut(-one - 1, 30, "WXYZ"); // W wholly and X partly outside
    wmf.TextOut(-500, 50, "gone");
    const WmfFile f = Walk(wmf);
    const auto texts = RecordsOf(f, fExtTextOut);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].S(2), 2) << "YZ remain";
    EXPECT_EQ(texts[0].S(1), -one - 1 + wmf.Measurer().Width(wmf.Font(), "WX"));
    EXPECT_EQ(texts[0].Params[4], 'Y' | ('Z' << 8));
}

TEST_F(WmfWriter, TextAboveThePictureIsAnchoredByItsBottom)
{
    wmf.Brush().Style = bsClear;
    wmf.Font().Height = -12;
    const int h = wmf.Measurer().Height(wmf.Font(), "x");
    wmf.TextOut(10, -3, "x");
    wmf.TextOut(10, 20, "y");
    const WmfFile f = Walk(wmf);
    const auto texts = RecordsOf(f, fExtTextOut);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].S(0), h - 3);
    // The alignment in force for each text, and back to top-left for the second.
    std::vector<int> aligns;
    int current = -1;
    for (const WmfRecord& r : f.Records) {
        if (r.Function == fSetTextAlign) current = r.Params[0];
        if (r.Function == fExtTextOut) aligns.push_back(current);
    }
    EXPECT_EQ(aligns, (std::vector<int>{8, 0}));
}

TEST_F(WmfWriter, LinesAreClippedToThePicture)
{
    wmf.MoveTo(-100, 10);
    wmf.LineTo(100, 10); // enters at the left edge
    wmf.MoveTo(-100, -100);
    wmf.LineTo(-10, -10);                                     // never visible
    wmf.Polyline({{10, 20}, {300, 20}, {300, 40}, {10, 40}}); // leaves and comes back
    wmf.Polyline({{-10, 60}, {50, 60}, {50, 90}, {300, 90}}); // enters, turns, leaves
    const WmfFile f = Walk(wmf);
    using Run = std::vector<std::pair<int, int>>;
    EXPECT_EQ(LineRuns(f), (std::vector<Run>{{{0, 10}, {100, 10}},
                                             {{10, 20}, {W, 20}},
                                             {{W, 40}, {10, 40}},
                                             {{0, 60}, {50, 60}, {50, 90}, {W, 90}}}));
    // ImageMagick draws no polyline of two points.
    for (const WmfRecord& r : RecordsOf(f, fPolyline))
        EXPECT_GT(r.Params.at(0), 2) << "record at " << r.Offset;
}

TEST_F(WmfWriter, ShapesInsideArePlainRecords)
{
    wmf.Pen().Width = 3;
    wmf.Rectangle(10, 20, 30, 40);
    wmf.Pen().Width = 1;
    wmf.Ellipse(40, 20, 30, 10); // corners in any order
    wmf.Polygon({{1, 1}, {5, 1}, {3, 4}});
    const WmfFile f = Walk(wmf);
    ASSERT_EQ(CountOf(f, fRectangle), 1);
    EXPECT_EQ(RecordsOf(f, fRectangle)[0].Params, (std::vector<std::uint16_t>{40, 30, 20, 10}));
    ASSERT_EQ(CountOf(f, fEllipse), 1);
    EXPECT_EQ(RecordsOf(f, fEllipse)[0].Params, (std::vector<std::uint16_t>{20, 40, 10, 30}));
    EXPECT_EQ(RecordsOf(f, fPolygon)[0].Params, (std::vector<std::uint16_t>{3, 1, 1, 5, 1, 3, 4}));
}

// Readers stroke a rectangle's outline on its right and bottom coordinates,
// the desktop a pixel inside: a thin outline is written as a closed line
// through the desktop's pixels, the inside as an outline-free rectangle.
TEST_F(WmfWriter, ThinRectangleOutlinesRunThroughTheDesktopsPixels)
{
    using Run = std::vector<std::pair<int, int>>;
    const Run outline{{10, 20}, {29, 20}, {29, 39}, {10, 39}, {10, 20}};
    struct Case
    {
        const char* what;
        TBrushStyle brush;
        std::vector<std::vector<std::uint16_t>> rectangles; // bottom, right, top, left
    };
    const Case cases[] = {
        {"filled", bsSolid, {{40, 30, 21, 11}}},
        {"hollow", bsClear, {}},
    };
    for (const Case& c : cases) {
        WmfCanvas w(W, H);
        w.Brush().Style = c.brush;
        w.Rectangle(30, 40, 10, 20);
        const WmfFile f = Walk(w);
        std::vector<std::vector<std::uint16_t>> rects;
        for (const WmfRecord& r : RecordsOf(f, fRectangle))
            rects.push_back(r.Params);
        EXPECT_EQ(rects, c.rectangles) << c.what;
        EXPECT_EQ(LineRuns(f), std::vector<Run>{outline}) << c.what;
        // The inside is filled with no outline of its own.
        for (std::size_t i = 0; i < f.Records.size(); ++i) {
            if (f.Records[i].Function != fRectangle) continue;
            const auto pens = RecordsOf(f, fCreatePen);
            ASSERT_FALSE(pens.empty());
            EXPECT_EQ(pens.front().S(0), 5) << c.what << ": null pen";
        }
    }
}

TEST_F(WmfWriter, EveryReaderDrawsWithTheToolsTheDesktopHas)
{
    // Marks in the pen's colour, filled and hollow, lines after them, and
    // bold captions around a clip with a regular font inside.
    wmf.Pen().Color = clNavy;
    wmf.Brush().Color = clNavy;
    wmf.Font().Style = fsBold;
    wmf.TextOut(5, 5, "bold");
    wmf.Ellipse(10, 10, 16, 16);
    wmf.Polygon({{20, 10}, {26, 10}, {23, 16}});
    wmf.FillRect({0, 0, W, 8}); // at the edge: an outline in the brush colour
    wmf.Brush().Style = bsClear;
    wmf.Ellipse(30, 10, 36, 16);
    wmf.MoveTo(40, 10);
    wmf.LineTo(50, 20);
    wmf.SetClipRect({0, 30, W, H});
    wmf.Font().Style = 0;
    wmf.Pen().Color = clRed;
    wmf.Brush().Style = bsSolid;
    wmf.Brush().Color = clYellow;
    wmf.TextOut(5, 40, "regular");
    wmf.Rectangle(10, 50, 20, 60);
    wmf.ResetClip();
    wmf.Font().Style = fsBold;
    wmf.TextOut(5, 100, "bold again");
    wmf.Pen().Color = clNavy;
    wmf.Polyline({{10, 120}, {50, 120}, {50, 140}});
    const WmfFile f = Walk(wmf);
    const std::vector<std::string> lost = ToolsLostByReaders(f);
    EXPECT_TRUE(lost.empty()) << ::testing::PrintToString(lost);
    std::string error;
    EXPECT_GE(PlayObjects(f, error), 0) << error;
}

TEST_F(WmfWriter, ClipIsIntersectClipRectInsideSaveAndRestore)
{
    wmf.SetClipRect({10, 20, 110, 120});
    wmf.Pen().Color = clRed; // a pen made inside the clip...
    wmf.MoveTo(0, 0);
    wmf.LineTo(50, 50);
    wmf.SetClipRect({0, 0, 50, 50}); // replaces the first clip
    wmf.ResetClip();
    wmf.LineTo(60, 60); // ...is made again after the restore
    wmf.SetClipRect({5, 5, 400, 400});
    const WmfFile f = Walk(wmf); // Finish closes the open clip
    EXPECT_EQ(CountOf(f, fSaveDC), 3);
    EXPECT_EQ(CountOf(f, fRestoreDC), 3);
    const auto clips = RecordsOf(f, fIntersectClipRect);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].Params, (std::vector<std::uint16_t>{120, 110, 20, 10}));
    EXPECT_EQ(clips[2].Params, (std::vector<std::uint16_t>{H, W, 5, 5}));
    EXPECT_EQ(CountOf(f, fCreatePen), 2);
    std::string error;
    EXPECT_GE(PlayObjects(f, error), 0) << error;
}

// A reader may start the device over at SaveDC with default colours and
// modes (libwmf does), so what is in force before a clip is written again
// inside it before it is used there.
TEST_F(WmfWriter, DeviceSettingsAreWrittenAgainInsideAClip)
{
    wmf.Font().Color = clGreen;
    wmf.Brush().Style = bsClear;
    wmf.TextOut(10, 10, "a");
    wmf.SetClipRect({0, 0, 100, 100});
    wmf.TextOut(10, 30, "b");
    wmf.TextOut(10, 50, "c");
    wmf.ResetClip();
    wmf.TextOut(10, 70, "d");
    const WmfFile f = Walk(wmf);
    // The settings in force at each text, as a reader that forgets them at
    // SaveDC and gets them back at RestoreDC would have them.
    struct Settings
    {
        int textColor = -1, bkMode = -1, align = -1;
    } now;
    std::vector<Settings> stack;
    std::vector<Settings> atText;
    for (const WmfRecord& r : f.Records) {
        if (r.Function == fSaveDC) {
            stack.push_back(now);
            now = Settings{};
        } else if (r.Function == fRestoreDC) {
            now = stack.back();
            stack.pop_back();
        } else if (r.Function == fSetTextColor) {
            now.textColor = r.Params[0] | (r.Params[1] << 16);
        } else if (r.Function == fSetBkMode) {
            now.bkMode = r.Params[0];
        } else if (r.Function == fSetTextAlign) {
            now.align = r.Params[0];
        } else if (r.Function == fExtTextOut) {
            atText.push_back(now);
        }
    }
    ASSERT_EQ(atText.size(), 4u);
    for (const Settings& s : atText) {
        EXPECT_EQ(s.textColor, clGreen);
        EXPECT_EQ(s.bkMode, 1) << "transparent";
        EXPECT_EQ(s.align, 0) << "top-left";
    }
    EXPECT_EQ(CountOf(f, fSetTextColor), 2) << "once at the start and once inside the clip, not per text";
}

TEST_F(WmfWriter, ObjectsHeldBySavedStateOutliveTheirReplacement)
{
    wmf.Pen().Color = clBlue;
    wmf.MoveTo(0, 0);
    wmf.LineTo(5, 5); // blue pen in slot 0
    wmf.SetClipRect({0, 0, 100, 100});
    for (TColor c : {clRed, clGreen, clOlive}) {
        wmf.Pen().Color = c;
        wmf.LineTo(10, 10);
    }
    wmf.ResetClip();
    wmf.Pen().Color = clBlue;
    wmf.LineTo(20, 20); // the restored blue pen is still selected: nothing new
    const WmfFile f = Walk(wmf);
    std::string error;
    const int maxAlive = PlayObjects(f, error);
    ASSERT_GE(maxAlive, 0) << error;
    EXPECT_EQ(f.NoObjects, maxAlive);
    EXPECT_EQ(maxAlive, 3) << "the saved blue pen, the current pen and its successor";
    EXPECT_EQ(CountOf(f, fCreatePen), 4);
}

TEST_F(WmfWriter, XorModeIsTheRasterOperation)
{
    wmf.Pen().Mode = pmXor;
    wmf.Pen().Color = clWhite;
    wmf.Brush().Style = bsClear;
    wmf.Ellipse(10, 10, 50, 50);
    wmf.Pen().Mode = pmCopy;
    wmf.MoveTo(0, 0);
    wmf.LineTo(9, 9);
    const WmfFile f = Walk(wmf);
    std::vector<int> rops;
    for (const WmfRecord& r : RecordsOf(f, fSetRop2))
        rops.push_back(r.Params[0]);
    EXPECT_EQ(rops, (std::vector<int>{7, 13})); // R2_XORPEN, then R2_COPYPEN
    EXPECT_EQ(RecordsOf(f, fCreateBrush).at(0).S(0), 1) << "a clear brush is BS_NULL";
}

TEST_F(WmfWriter, StyledOutlinesGetTheBrushAsBackground)
{
    wmf.Brush().Color = clYellow;
    wmf.Pen().Style = psDot;
    wmf.Ellipse(0, 5, 50, 30);
    wmf.Brush().Style = bsClear;
    wmf.Ellipse(0, 35, 50, 60);
    const WmfFile f = Walk(wmf);
    std::vector<int> modes;
    for (const WmfRecord& r : RecordsOf(f, fSetBkMode))
        modes.push_back(r.Params[0]);
    EXPECT_EQ(modes, (std::vector<int>{2, 1})); // opaque, then transparent
    const auto bk = RecordsOf(f, fSetBkColor);
    ASSERT_EQ(bk.size(), 1u);
    EXPECT_EQ(bk[0].Params, (std::vector<std::uint16_t>{0xFFFF, 0x0000}));
}

// Readers draw styled pens each their own way (solid, faint, long dashes):
// a thin styled line is written as its dashes, on the pixels the desktop's
// pattern covers, over a line in the brush colour when the brush is solid.
TEST_F(WmfWriter, ThinStyledLinesAreTheirDashes)
{
    using Run = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* what;
        TPenStyle style;
        TBrushStyle brush;
        TPoint from, to;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"dots",
         psDot,
         bsClear,
         {0, 5},
         {20, 5},
         {{{0, 5}, {3, 5}}, {{6, 5}, {9, 5}}, {{12, 5}, {15, 5}}, {{18, 5}, {20, 5}}}},
        {"upwards", psDot, bsClear, {4, 20}, {4, 10}, {{{4, 18}, {4, 21}}, {{4, 12}, {4, 15}}}},
        {"dashes entering the picture",
         psDash,
         bsClear,
         {-20, 7},
         {30, 7},
         {{{4, 7}, {22, 7}}, {{28, 7}, {30, 7}}}},
        {"dots on an opaque background",
         psDot,
         bsSolid,
         {0, 5},
         {10, 5},
         {{{0, 5}, {10, 5}}, {{0, 5}, {3, 5}}, {{6, 5}, {9, 5}}}},
    };
    for (const Case& c : cases) {
        WmfCanvas w(W, H);
        w.Pen().Style = c.style;
        w.Pen().Color = clGray;
        w.Brush().Style = c.brush;
        w.Brush().Color = clWhite;
        w.MoveTo(c.from.X, c.from.Y);
        w.LineTo(c.to.X, c.to.Y);
        const WmfFile f = Walk(w);
        EXPECT_EQ(LineRuns(f), c.runs) << c.what;
        for (const WmfRecord& pen : RecordsOf(f, fCreatePen))
            EXPECT_EQ(pen.S(0), 0) << c.what << ": solid pens only";
    }
}

TEST_F(WmfWriter, FillRectIsAnOutlineFreeRectangleOnePixelLarger)
{
    wmf.Pen().Color = clRed;
    wmf.Pen().Mode = pmXor;
    wmf.Brush().Color = clTeal;
    wmf.FillRect({10, 20, 30, 40});
    const WmfFile f = Walk(wmf);
    const auto rects = RecordsOf(f, fRectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Params, (std::vector<std::uint16_t>{41, 31, 20, 10}));
    EXPECT_EQ(RecordsOf(f, fCreatePen).at(0).S(0), 5);
    // A whole-rectangle fill ignores the pen's mode.
    int rop = -1;
    for (const WmfRecord& r : f.Records) {
        if (r.Function == fSetRop2) rop = r.Params[0];
        if (r.Function == fRectangle) {
            EXPECT_EQ(rop, 13);
        }
    }
}

// One larger would put the rectangle's corner past the picture: at the edge
// a one-pixel outline in the brush colour covers the last row and column.
TEST_F(WmfWriter, FillRectAtThePictureEdgeCoversTheLastRowAndColumn)
{
    wmf.Brush().Color = clTeal;
    wmf.FillRect({0, 0, W, H});
    wmf.FillRect({W - 1, 10, W + 30, 20}); // one column wide, reaching past the edge
    const WmfFile f = Walk(wmf);
    const auto rects = RecordsOf(f, fRectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].Params, (std::vector<std::uint16_t>{H, W, 0, 0}));
    EXPECT_EQ(rects[1].Params, (std::vector<std::uint16_t>{20, W, 10, W - 1}));
    const auto pens = RecordsOf(f, fCreatePen);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0].S(0), 0) << "solid";
    EXPECT_EQ(pens[0].S(1), 1);
    EXPECT_EQ(pens[0].Params[3], clTeal & 0xFFFF);
    EXPECT_EQ(pens[0].Params[4], (clTeal >> 16) & 0xFF);
}

TEST_F(WmfWriter, PixelsAreSetInsideOnlyAsLinesOnePixelLong)
{
    wmf.SetPixel(3, 4, RGBColor(10, 20, 30));
    wmf.SetPixel(W, 4, clRed); // one past the right edge
    wmf.SetPixel(-1, 0, clRed);
    const WmfFile f = Walk(wmf);
    // A line one pixel long in the pixel's colour, which Inkscape draws and
    // a SetPixel record it does not.
    using Run = std::vector<std::pair<int, int>>;
    EXPECT_EQ(LineRuns(f), (std::vector<Run>{{{3, 4}, {4, 4}}}));
    EXPECT_EQ(CountOf(f, fSetPixel), 0);
    const auto pens = RecordsOf(f, fCreatePen);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0].Params, (std::vector<std::uint16_t>{0, 1, 0, 0x140A, 0x001E}));
}

TEST_F(WmfWriter, BitmapsAreStretchDibRecords)
{
    bitmap.Set(0, 0, RGBColor(1, 2, 3));    // top-left
    bitmap.Set(3, 2, RGBColor(40, 50, 60)); // bottom-right
    wmf.StretchDraw({10, 20, 18, 26}, bitmap);
    wmf.Draw(100, 100, bitmap);
    const WmfFile f = Walk(wmf);
    const auto dibs = RecordsOf(f, fStretchDIB);
    ASSERT_EQ(dibs.size(), 2u);
    const WmfRecord& r = dibs[0];
    EXPECT_EQ(r.Params[0] | (r.Params[1] << 16), 0x00CC0020u); // SRCCOPY
    EXPECT_EQ(r.Params[2], 0);                                 // RGB colours
    EXPECT_EQ(r.Params[3], 3);                                 // source height
    EXPECT_EQ(r.Params[4], 4);                                 // source width
    EXPECT_EQ(r.Params[7], 6);                                 // destination height
    EXPECT_EQ(r.Params[8], 8);                                 // destination width
    EXPECT_EQ(r.Params[9], 20);
    EXPECT_EQ(r.Params[10], 10);
    // The DIB: a 40-byte header, then rows bottom-up, BGR, padded to 4 bytes.
    std::vector<std::uint8_t> dib;
    for (std::size_t i = 11; i < r.Params.size(); ++i) {
        dib.push_back(r.Params[i] & 0xFF);
        dib.push_back(r.Params[i] >> 8);
    }
    ASSERT_GE(dib.size(), 40u + 3 * 12);
    EXPECT_EQ(testing::DWord(dib, 0), 40u);
    EXPECT_EQ(testing::DWord(dib, 4), 4u);
    EXPECT_EQ(testing::DWord(dib, 8), 3u);
    EXPECT_EQ(testing::Word(dib, 14), 24);
    const std::size_t stride = 12;
    // Bottom row first: its last pixel is (3, 2).
    EXPECT_EQ(dib[40 + 3 * 3], 60);
    EXPECT_EQ(dib[40 + 3 * 3 + 1], 50);
    EXPECT_EQ(dib[40 + 3 * 3 + 2], 40);
    // Top row last: its first pixel is (0, 0).
    EXPECT_EQ(dib[40 + 2 * stride], 3);
    EXPECT_EQ(dib[40 + 2 * stride + 2], 1);
}

TEST_F(WmfWriter, FinishTwiceGivesTheSameBytesAndIgnoresLaterDrawing)
{
    wmf.Rectangle(1, 1, 5, 5);
    const auto first = wmf.Finish();
    wmf.Rectangle(2, 2, 8, 8);
    wmf.TextOut(3, 3, "late");
    EXPECT_TRUE(wmf.Finished());
    EXPECT_EQ(wmf.Finish(), first);
}

TEST(WmfFile, WriteErrorsCarryTheirMessages)
{
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const std::string missing = "/nonexistent-dir-zyntra/picture.wmf";
    try {
        WriteBytesToFile(missing, bytes);
        ADD_FAILURE() << "no error for a missing directory";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + missing);
    }
    if (std::filesystem::exists("/dev/full")) {
        try {
            WriteBytesToFile("/dev/full", std::vector<std::uint8_t>(1 << 16, 7));
            ADD_FAILURE() << "no error writing to a full device";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Stream write error");
        }
    }
    // Named for this process: other builds may run this test at the same time.
    const auto path = std::filesystem::temp_directory_path() /
                      ("zyntra_wmf_write_test_" + std::to_string(getpid()) + ".wmf");
    WriteBytesToFile(path.string(), bytes);
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    WriteBytesToFile(path.string(), {9}); // overwrites
    EXPECT_EQ(std::filesystem::file_size(path), 1u);
    std::filesystem::remove(path);
}

TEST(WmfText, Utf8BecomesWindows1252)
{
    EXPECT_EQ(Utf8ToAnsi("Sync [us]"), "Sync [us]");
    EXPECT_EQ(Utf8ToAnsi("\xC2\xB5s"), "\xB5s");   // micro sign
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80"); // euro sign
    EXPECT_EQ(Utf8ToAnsi("\xE2\x9C\x93!"), "?!");  // a check mark has no place
    EXPECT_EQ(Utf8ToAnsi("\xB0"
                         "C"),
              "\xB0"
              "C"); // already Latin-1 stays as it is
    // Latin-1 bytes that look like UTF-8 lead bytes lose no neighbours.
    EXPECT_EQ(Utf8ToAnsi("\xE9t\xE9"), "\xE9t\xE9");
    EXPECT_EQ(Utf8ToAnsi("a\xE2\x82"), "a\xE2?"); // a cut-off sequence
    EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80x"), "?x");
}

} // namespace
} // namespace zyntra
