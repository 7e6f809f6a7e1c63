#pragma once
// Text measurement for canvases that cannot measure by themselves (the
// metafile writer, the recording canvas). The Qt backend installs its own
// measurer as soon as it is linked in, so a picture's layout matches the
// screen's to the pixel; without one, an estimate from the font's height is
// used.
#include "platform/graphics.h"

#include <functional>
#include <string>

namespace zyntra {

struct TextMeasurer
{
    std::function<int(const TFont&, const std::string&)> Width;
    std::function<int(const TFont&, const std::string&)> Height;
};

void SetTextMeasurer(TextMeasurer measurer);
// Back to the built-in estimate.
void ResetTextMeasurer();
int MeasureTextWidth(const TFont& font, const std::string& text);
int MeasureTextHeight(const TFont& font, const std::string& text);
// The built-in estimate, for measurers that cannot measure at the moment.
int EstimateTextWidth(const TFont& font, const std::string& text);
int EstimateTextHeight(const TFont& font, const std::string& text);

} // namespace zyntra
