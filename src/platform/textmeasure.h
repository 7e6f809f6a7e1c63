#pragma once
// Text measurement for canvases that cannot measure by themselves (the
// metafile writer, the recording canvas). The programs hand the Qt backend's
// measurer (QtTextMeasurer()) to their charts in their services, so a
// picture's layout matches the screen's to the pixel; a measurer without
// functions gives an estimate from the font's height.
//
//   TextMeasurer measure = services.Text;
//   int w = measure.Width(font, "12:00");
#include "platform/graphics.h"

#include <functional>
#include <string>

namespace zyntra {

struct TextMeasurer
{
    std::function<int(const TFont&, const std::string&)> MeasureWidth;
    std::function<int(const TFont&, const std::string&)> MeasureHeight;

    // Through the functions where given, otherwise the estimate below.
    int Width(const TFont& font, const std::string& text) const;
    int Height(const TFont& font, const std::string& text) const;
};

// The built-in estimate, for measurers that cannot measure at the moment.
int EstimateTextWidth(const TFont& font, const std::string& text);
int EstimateTextHeight(const TFont& font, const std::string& text);

} // namespace zyntra
