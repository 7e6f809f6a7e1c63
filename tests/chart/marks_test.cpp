// Mark symbols: the shapes below code 48 on a real raster bitmap, the
// characters from 48 up through a recording canvas.
#include "chart/marks.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zyntra {
namespace {

// Each code 0..47 is drawn at the centre (15, 15) of a white 31-by-31 bitmap with a wide dashed
// navy pen. DrawMark must restore the pen width, style and brush colour, and every pixel it marks
// must be navy.
TEST(Marks, EverySymbolIsDrawnInThePenColourWithinNinePixelsOfItsPoint)
{
    constexpr int Size = 31, Centre = 15;
    auto bitmap = CreateBitmap(Size, Size);
    Canvas& c = bitmap->GetCanvas();
    for (int code = 0; code < 48; ++code) {
        c.Brush().Color = clWhite;
        c.Brush().Style = bsSolid;
        c.FillRect({0, 0, Size, Size});
        c.Pen().Color = clNavy;
        c.Pen().Width = 3; // marks draw thin whatever the item's width
        c.Pen().Style = psDash;
        DrawMark(c, code, Centre, Centre);
        EXPECT_EQ(c.Pen().Width, 3) << code;
        EXPECT_EQ(c.Pen().Style, psDash) << code;
        EXPECT_EQ(c.Brush().Color, clWhite) << code;

        // The bounds start past the opposite edges so the first marked pixel sets all four; navy
        // and other count marked pixels by colour.
        int left = Size, top = Size, right = -1, bottom = -1, navy = 0, other = 0;
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                const TColor p = bitmap->PixelAt(x, y);
                if (p == clWhite) continue;
                (p == clNavy ? navy : other) += 1;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GT(navy, 0) << "mark " << code << " draws nothing";
        EXPECT_EQ(other, 0) << "mark " << code;
        // At most 9 pixels in each direction and no more than 4 from the centre on any side, e.g.
        // columns 11..19 around 15.
        EXPECT_LE(right - left + 1, 9) << "mark " << code;
        EXPECT_LE(bottom - top + 1, 9) << "mark " << code;
        EXPECT_LE(std::max(Centre - left, right - Centre), 4) << "mark " << code << " is off its point";
        EXPECT_LE(std::max(Centre - top, bottom - Centre), 4) << "mark " << code << " is off its point";
    }
}

// Codes from 48 up, those from 0x80 included, become one TextOut of a single character, given here
// in UTF-8. The brush is bsClear while drawing and solid again afterwards.
TEST(Marks, CodesFrom48AreCharactersCentredOnThePoint)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {48, "0"},        {65, "A"},        {126, "~"},       {0x95, "\u2022"},
        {0x80, "\u20AC"}, {0xB0, "\u00B0"}, {0xFF, "\u00FF"},
    };
    for (const auto& tc : cases) {
        RecordingCanvas rec;
        rec.Brush().Style = bsSolid;
        DrawMark(rec, tc.code, 100, 50);
        const auto texts = rec.CallsOf(CanvasCall::TextOut);
        ASSERT_EQ(texts.size(), 1u) << tc.code;
        EXPECT_EQ(texts[0].Text, tc.text) << tc.code;
        EXPECT_EQ(texts[0].Brush.Style, bsClear) << "a character mark leaves what is behind it";
        const int w = rec.TextWidth(tc.text), h = rec.TextHeight(tc.text);
        // The text's top-left is the point moved up and left by half its width and height, in
        // integer division: a 7-pixel-wide character at x 100 starts at 97.
        EXPECT_EQ(texts[0].Points[0], (TPoint{100 - w / 2, 50 - h / 2})) << tc.code;
        EXPECT_EQ(rec.Brush().Style, bsSolid);
    }
}

} // namespace
} // namespace zyntra
