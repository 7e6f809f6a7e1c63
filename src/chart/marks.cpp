/*
 * Draws the mark symbols of DrawMark. Codes below 48 run down a chain of ranges, each picking one
 * of a few shape helpers with a radius taken from the code, all drawn in the canvas pen colour.
 * Codes 48 and above become one character, turned into UTF-8 and drawn as centred text. On the
 * symbol path MarkPen holds a one-pixel solid pen and puts brush, width and style back on leaving,
 * while Shape sets the brush to the pen colour before each filled or hollow shape.
 */
#include "chart/marks.h"

#include <string>

namespace zyntra {

namespace {

// Only width, style and brush are saved and restored; the pen colour is left as the caller set it.
// Copying is deleted so that the restore runs exactly once.
class MarkPen
{
  public:
    explicit MarkPen(Canvas& c) : c_(c), brush_(c.Brush()), width_(c.Pen().Width), style_(c.Pen().Style)
    {
        c.Pen().Width = 1;
        c.Pen().Style = psSolid;
    }
    ~MarkPen()
    {
        c_.Brush() = brush_;
        c_.Pen().Width = width_;
        c_.Pen().Style = style_;
    }
    MarkPen(const MarkPen&) = delete;
    MarkPen& operator=(const MarkPen&) = delete;

  private:
    Canvas& c_;
    TBrush brush_;
    int width_;
    TPenStyle style_;
};

// A segment including both end pixels.
void Segment(Canvas& c, int x1, int y1, int x2, int y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    // SetPixel draws the end pixel, so both tips of a plus or cross are drawn.
    c.SetPixel(x2, y2, c.Pen().Color);
}

void Plus(Canvas& c, int x, int y, int r)
{
    Segment(c, x - r, y, x + r, y);
    Segment(c, x, y - r, x, y + r);
}

void Cross(Canvas& c, int x, int y, int r)
{
    Segment(c, x - r, y - r, x + r, y + r);
    Segment(c, x - r, y + r, x + r, y - r);
}

void Shape(Canvas& c, bool filled)
{
    c.Brush().Color = c.Pen().Color;
    c.Brush().Style = filled ? bsSolid : bsClear;
}

void Square(Canvas& c, int x, int y, int r, bool filled)
{
    Shape(c, filled);
    // Right and bottom are exclusive: r = 2 at x = 10 gives 8..13 and fills pixels 8..12, five
    // wide and centred on 10.
    c.Rectangle(x - r, y - r, x + r + 1, y + r + 1);
}

void Circle(Canvas& c, int x, int y, int r, bool filled)
{
    Shape(c, filled);
    c.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
}

void Diamond(Canvas& c, int x, int y, int r, bool filled)
{
    Shape(c, filled);
    c.Polygon({{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}});
}

// The character a mark code >= 48 stands for: the code is a byte of the
// Windows character set, which the canvas takes as UTF-8 text.
std::string MarkCharacter(int code)
{
    // Windows-1252 places these in 0x80..0x9F, where Unicode has controls.
    static const char16_t windows1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Codes above 0xFF lie outside the one-byte character set and draw a question mark.
    if (code > 0xFF) return "?";
    // Other codes are their own code point: 200 (0xC8) encodes as 0xC3 0x88.
    const char32_t cp = code >= 0x80 && code < 0xA0 ? windows1252[code - 0x80] : static_cast<char32_t>(code);
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

void Triangle(Canvas& c, int x, int y, int r, bool up, bool filled)
{
    Shape(c, filled);
    // With up the apex is at y - r and the base at y + r; s mirrors both for a downward triangle.
    const int s = up ? 1 : -1;
    c.Polygon({{x, y - s * r}, {x + r, y + s * r}, {x - r, y + s * r}});
}

} // namespace

void DrawMark(Canvas& c, int code, int x, int y)
{
    if (code >= 48) {
        const std::string text = MarkCharacter(code);
        // The text path saves only the brush, so the pen and the canvas font are left untouched.
        const TBrush brush = c.Brush();
        c.Brush().Style = bsClear;
        c.TextOut(x - c.TextWidth(text) / 2, y - c.TextHeight(text) / 2, text);
        c.Brush() = brush;
        return;
    }
    // Example: code 5 gives a cross of radius 3, and code 11 a hollow square of half-size 3.
    MarkPen keep(c);
    if (code == 0)
        c.SetPixel(x, y, c.Pen().Color);
    else if (code <= 3)
        Plus(c, x, y, code + 1);
    else if (code <= 6)
        Cross(c, x, y, code - 2);
    else if (code <= 9)
        Square(c, x, y, code - 6, true);
    else if (code <= 12)
        Square(c, x, y, code - 8, false);
    else if (code <= 15)
        Diamond(c, x, y, code - 12, true);
    else if (code <= 17)
        Circle(c, x, y, code - 14, false);
    else if (code == 18)
        Circle(c, x, y, 3, true);
    else if (code == 19)
        Diamond(c, x, y, 3, false);
    else if (code <= 22)
        Circle(c, x, y, code == 22 ? 4 : code - 19, true);
    else if (code <= 25)
        Triangle(c, x, y, code - 21, true, true);
    else if (code <= 28)
        Triangle(c, x, y, code - 24, false, true);
    else if (code <= 31)
        Triangle(c, x, y, code - 27, true, false);
    else if (code <= 34)
        Triangle(c, x, y, code - 30, false, false);
    else if (code <= 36) {
        // Codes 35 and 36 overlay a plus and a cross of the same radius, 3 or 4, as a star.
        Plus(c, x, y, code - 32);
        Cross(c, x, y, code - 32);
    } else if (code == 37)
        Cross(c, x, y, 1);
    else if (code == 38)
        Segment(c, x, y - 3, x, y + 3);
    else if (code == 39)
        Circle(c, x, y, 4, false);
    else if (code <= 42)
        Segment(c, x - (code - 38), y, x + (code - 38), y);
    else if (code <= 45)
        Segment(c, x, y - (code - 41), x, y + (code - 41));
    else {
        if (code == 46)
            Circle(c, x, y, 3, false);
        else
            Square(c, x, y, 3, false);
        // The centre dot is drawn after the outline, so the outline cannot cover it.
        c.SetPixel(x, y, c.Pen().Color);
    }
}

} // namespace zyntra
