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

// For the lifetime of the object the chart draws as a picture on Canvas:
// the axes are pointed at it, and in black and white the chart's colours are
// white, black and silver, all without repainting the chart on screen.
// Destruction points the axes back and restores the colours, also when the
// picture could not be finished. Single use, on the user-interface thread.
class TLinavoPicture
{
  public:
    TLinavoPicture(TCustomLinavo& chart, Canvas& canvas, bool blackAndWhite);
    ~TLinavoPicture();
    TLinavoPicture(const TLinavoPicture&) = delete;
    TLinavoPicture& operator=(const TLinavoPicture&) = delete;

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
    struct Saved
    {
        TColor WindColor, ChartColor, ChartFrameColor, FontColor, ShadowColor, ShadowBakColor;
        TColor ScaleX[TCustomLinavo::NumLayers + 1];
        TColor ScaleY[TCustomLinavo::NumLayers + 1];
        TColor BackX[TCustomLinavo::NumLayers + 1];
        TColor BackY[TCustomLinavo::NumLayers + 1];
    };
    struct Target
    {
        Canvas* canvas;
        int x, y;
    };

    void Restore() noexcept;
    void SetColors(TColor wind, TColor chartColor, TColor frame, TColor font, TColor shadow, TColor shadowBak,
                   const TColor* scaleX, const TColor* scaleY, const TColor* backX, const TColor* backY);

    TCustomLinavo& chart_;
    Canvas& canvas_;
    bool blackAndWhite_;
    Saved saved_{};
    Target targetsX_[TCustomLinavo::NumLayers + 1]{};
    Target targetsY_[TCustomLinavo::NumLayers + 1]{};
};

// The whole placeable metafile SaveMetafile writes (header and records).
std::vector<std::uint8_t> RenderMetafile(TCustomLinavo& chart, bool blackAndWhite);

} // namespace zyntra
