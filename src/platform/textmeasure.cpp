#include "platform/textmeasure.h"

#include "platform/fonts.h"

#include <cmath>
#include <cstdlib>

namespace zyntra {

namespace {

// Character height (em) in pixels of a desktop font height.
double EmPixels(const TFont& font)
{
    if (font.Height < 0) return -font.Height;
    if (font.Height > 0) return font.Height / 1.16; // a cell height holds about 16 % internal leading
    return 11;
}

// Counts code points, so UTF-8 text is not over-measured.
int CodePoints(const std::string& text)
{
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

int TextMeasurer::Width(const TFont& font, const std::string& text) const
{
    if (MeasureWidth) return MeasureWidth(font, text);
    return EstimateTextWidth(font, text);
}

int EstimateTextWidth(const TFont& font, const std::string& text)
{
    // Average advance of the mapped faces: about 0.55 em for sans and serif,
    // 0.6 em for the fixed-pitch ones; bold runs a little wider.
    double advance = WindowsFontKind(font.Name) == FontKind::Mono ? 0.6 : 0.55;
    if (font.Style & fsBold) advance *= 1.1;
    return static_cast<int>(std::lround(EmPixels(font) * advance * CodePoints(text)));
}

int TextMeasurer::Height(const TFont& font, const std::string& text) const
{
    if (MeasureHeight) return MeasureHeight(font, text);
    return EstimateTextHeight(font, text);
}

int EstimateTextHeight(const TFont& font, const std::string&)
{
    return static_cast<int>(std::lround(EmPixels(font) * 1.17));
}

} // namespace zyntra
