#pragma once
// Basic value types of the drawing layer: colours, points, rectangles, pen,
// brush and font. Colours follow the desktop convention $00BBGGRR; system
// colours carry the high bit and an index resolved through a SystemPalette.
//
//   TColor c = RGBColor(255, 0, 0);         // red
//   TColor plain = palette.Resolve(clBtnFace);
#include <cmath>
#include <cstdint>
#include <string>

namespace zyntra {

using TColor = std::int32_t;

// Builds a colour from its red, green and blue parts.
constexpr TColor RGBColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c)
{
    return c & 0xFF;
}
constexpr int GetGValue(TColor c)
{
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c)
{
    return (c >> 16) & 0xFF;
}

// The sixteen standard colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// System colours: the high bit set, the low byte the index into the palette.
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The plain colours the 25 system colours stand for. Built with a light
// desktop theme; the program replaces entries from its window's theme and
// hands the palette to the canvases through its services.
//
//   SystemPalette colours;
//   colours.Set(15, RGBColor(53, 53, 53)); // a dark button face
//   canvas.UseColours(colours);
struct SystemPalette
{
    SystemPalette();
    // Resolves a system colour; plain colours pass unchanged. The result is
    // always a plain $00BBGGRR value.
    TColor Resolve(TColor c) const;
    // Replaces one entry (index 0..24); others are ignored.
    void Set(int index, TColor rgb);
    friend bool operator==(const SystemPalette&, const SystemPalette&) = default;

    TColor Entries[25];
};

// Resolves a colour through the light theme's palette (SystemPalette's own).
TColor ColorToRGB(TColor c);

// The nearest whole number, halves to the even neighbour as the desktop's
// Round does, held within the int range (NaN gives 0): for pixel positions
// and other rounded counts. rint rather than nearbyint: the latter saves and
// restores the floating-point state on every call, which made mapping a few
// thousand points cost most of a millisecond per repaint.
inline int RoundTiesEven(double v)
{
    if (std::isnan(v)) return 0;
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483647.0) v = -2147483647.0;
    return static_cast<int>(std::rint(v));
}

struct TPoint
{
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left/top inclusive, right/bottom exclusive, as everywhere in the drawing layer.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

enum TPenStyle : std::uint8_t
{
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
enum TPenMode : std::uint8_t
{
    pmCopy,
    pmXor
};
enum TBrushStyle : std::uint8_t
{
    bsSolid,
    bsClear
};

enum TFontStyle : std::uint8_t
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
using TFontStyles = std::uint8_t; // a set of TFontStyle bits

enum TAlignment : std::uint8_t
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

struct TPen
{
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int Width = 1;
    TPenMode Mode = pmCopy;
    friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

// A font by its desktop face name; Height in pixels (negative: character
// height without internal leading, as the desktop stores it), or set through
// SetSize in points at the font's PixelsPerInch.
struct TFont
{
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    int PixelsPerInch = 96;

    int Size() const;
    void SetSize(int points);
    friend bool operator==(const TFont&, const TFont&) = default;
};

} // namespace zyntra
