#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zyntra {

namespace {

// A light desktop theme, the colours a classic desktop uses for these roles.
constexpr TColor kLightPalette[25] = {
    RGBColor(200, 200, 200), // scroll bar
    RGBColor(0, 128, 128),   // desktop background
    RGBColor(10, 36, 106),   // active caption
    RGBColor(128, 128, 128), // inactive caption
    RGBColor(212, 208, 200), // menu
    RGBColor(255, 255, 255), // window
    RGBColor(0, 0, 0),       // window frame
    RGBColor(0, 0, 0),       // menu text
    RGBColor(0, 0, 0),       // window text
    RGBColor(255, 255, 255), // caption text
    RGBColor(212, 208, 200), // active border
    RGBColor(212, 208, 200), // inactive border
    RGBColor(128, 128, 128), // application work space
    RGBColor(10, 36, 106),   // highlight
    RGBColor(255, 255, 255), // highlight text
    RGBColor(212, 208, 200), // button face
    RGBColor(128, 128, 128), // button shadow
    RGBColor(128, 128, 128), // grey text
    RGBColor(0, 0, 0),       // button text
    RGBColor(212, 208, 200), // inactive caption text
    RGBColor(255, 255, 255), // button highlight
    RGBColor(64, 64, 64),    // 3-D dark shadow
    RGBColor(212, 208, 200), // 3-D light
    RGBColor(0, 0, 0),       // tooltip text
    RGBColor(255, 255, 225), // tooltip background
};

TColor Resolve(const TColor (&entries)[25], TColor c)
{
    if (c < 0) {
        const int index = c & 0xFF;
        if (index < 25) return entries[index];
        return clBlack;
    }
    if (c == clNone) return clWhite;
    if (c == clDefault) return clBlack;
    return c & 0xFFFFFF;
}

} // namespace

SystemPalette::SystemPalette()
{
    std::copy(std::begin(kLightPalette), std::end(kLightPalette), std::begin(Entries));
}

TColor SystemPalette::Resolve(TColor c) const
{
    return zyntra::Resolve(Entries, c);
}

void SystemPalette::Set(int index, TColor rgb)
{
    if (index >= 0 && index < 25) Entries[index] = rgb & 0xFFFFFF;
}

TColor ColorToRGB(TColor c)
{
    return Resolve(kLightPalette, c);
}

int TFont::Size() const
{
    // The desktop's MulDiv rounding: -11 px at 96 ppi is 8 pt.
    const int h = Height < 0 ? -Height : Height;
    return static_cast<int>(std::lround(h * 72.0 / PixelsPerInch));
}

void TFont::SetSize(int points)
{
    Height = -static_cast<int>(std::lround(points * static_cast<double>(PixelsPerInch) / 72.0));
}

} // namespace zyntra
