#pragma once
// The chart drawn again as a picture: what every picture export shares (the
// metafile of TCustomLinavo::SaveMetafile here, SVG, PDF and PNG in
// chart/qt/linavo_picture.h), and the names pictures are written under.
#include "chart/linavo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyntra {

// The name SaveMetafile writes: the directory kept, the last extension of
// the file-name part replaced by ".wmf" ("run.1.wmf" stays, "a.b.c" becomes
// "a.b.wmf", "picture" becomes "picture.wmf"). A name that already ends in
// ".wmf" in any letter case is kept as chosen. Full stops in directory names
// and a leading one of a hidden file's name are not extensions.
std::string MetafileName(const std::string& fileName);
// The same rule for any extension (given with its full stop, e.g. ".svg").
std::string ReplaceLastExtension(const std::string& fileName, const std::string& extension);
// The last extension of the file-name part with its full stop, or empty.
std::string LastExtension(const std::string& fileName);

// The chart drawn as a picture on Canvas: the picture's canvas and colours
// (the screen's, or black and white) are handed to the chart's painting
// steps, so that nothing of the chart is re-pointed or recoloured and the
// chart on screen stays as it is, also when the picture cannot be finished.
// On the user-interface thread.
//
//   WmfCanvas wmf(chart.Width(), chart.Height());
//   TLinavoPicture(chart, wmf, true).Paint();
class TLinavoPicture
{
  public:
    TLinavoPicture(TCustomLinavo& chart, Canvas& canvas, bool blackAndWhite);

    // Draws what the screen shows, without crosshairs or a zoom window: the
    // surround with caption and axes, the plot background at (LRim, TRim)
    // (a background picture clipped to the plot area), a mark at (Width,
    // Height) that makes the picture reach the control's full size, then
    // grid, items, labels and plot frame clipped to the plot area. The render
    // events fire with the picture's canvas.
    void Paint();
    // The two halves of Paint, for a picture whose plot is drawn on a canvas
    // of its own (the same size and place): the surround on the picture's
    // canvas, then the rest on `canvas`.
    void PaintSurround();
    void PaintPlot(Canvas& canvas);

    // The clip of the data pass: the plot area as the screen shows it (the
    // plot bitmap), right and bottom exclusive.
    static TRect DataClip(const TCustomLinavo& chart);

  private:
    TCustomLinavo& chart_;
    Canvas& canvas_;
    TChartColours colours_;
};

// The whole placeable metafile SaveMetafile writes (header and records).
std::vector<std::uint8_t> RenderMetafile(TCustomLinavo& chart, bool blackAndWhite);

} // namespace zyntra
