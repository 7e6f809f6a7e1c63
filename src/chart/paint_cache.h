#pragma once
// What the chart keeps of its last full paint so that the next one draws
// only what changed: the drawing calls of the surround (background, shadow,
// caption, axes) and of the plot's background and grid, and the plot's
// background and grid as a picture. A paint records these calls without
// drawing them; when they equal the kept ones the pixels on the bitmaps are
// already right, so a new sample that moves no tick, label or grid line
// costs only the data pass. Private to the chart's painting code:
//
//     TPictureRecorder rec(frameCanvas, cache.Measured);
//     PaintSurround(rec);
//     if (!SameCalls(rec.Calls(), cache.Surround)) ReplayCalls(rec.Calls(), frameCanvas);
#include "platform/canvas.h"
#include "platform/recording_canvas.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zyntra {

// Texts measured with a font, remembered across paints: a label that stays
// on screen is measured once, not on every paint. Found by the text (a
// chart's texts are many, its fonts few).
class TMeasuredTexts
{
  public:
    // The remembered result, or null.
    const int* Find(const TFont& font, const std::string& text, bool height) const;
    void Add(const TFont& font, const std::string& text, bool height, int result);

  private:
    struct Measured
    {
        TFont Font;
        bool Height = false; // TextHeight, else TextWidth
        int Result = 0;
    };
    std::unordered_map<std::string, std::vector<Measured>> byText_;
    std::size_t count_ = 0;
};

// Records drawing calls like RecordingCanvas, but answers measurement,
// resolution and kind as the canvas the calls are meant for would, so the
// recorded calls are the ones painting there would make.
class TPictureRecorder : public RecordingCanvas
{
  public:
    TPictureRecorder(Canvas& meantFor, TMeasuredTexts& measured);

    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    TColor GetPixel(int x, int y) const override;
    void Draw(int x, int y, const TBitmap& bitmap) override;
    void StretchDraw(const TRect& r, const TBitmap& bitmap) override;
    CanvasKind Kind() const override { return meantFor_.Kind(); }
    bool IsPrinter() const override { return meantFor_.IsPrinter(); }
    int PixelsPerInchX() const override { return meantFor_.PixelsPerInchX(); }
    int PixelsPerInchY() const override { return meantFor_.PixelsPerInchY(); }
    int AspectX() const override { return meantFor_.AspectX(); }
    int AspectY() const override { return meantFor_.AspectY(); }

    // False when a call cannot be played back from the record (a bitmap
    // drawn, a pixel read back).
    bool Replayable() const { return replayable_; }
    // Where a recorded call may change pixels, with a margin; false when it
    // draws nothing, and `everywhere` set when its reach is unknown.
    bool Reach(const CanvasCall& call, TRect& area, bool& everywhere);

  private:
    int Measure(const TFont& font, const std::string& text, bool height);

    Canvas& meantFor_;
    TMeasuredTexts& measured_;
    mutable bool replayable_ = true;
};

// Whether two records draw the same.
bool SameCalls(const std::vector<CanvasCall>& a, const std::vector<CanvasCall>& b);
// Makes the recorded calls on canvas, each with its recorded tools and pen
// position, and leaves the canvas with the recorder's final tools.
void ReplayCalls(const TPictureRecorder& record, Canvas& canvas);
// Whether the record's first drawing is a solid fill that covers the whole
// picture, so that playing it leaves nothing of what the canvas showed
// before; `clips` tells whether the record sets or resets a clip anywhere.
bool GroundCovers(const std::vector<CanvasCall>& calls, const TRect& picture, bool& clips);
// Brings a canvas that shows what `before` drew to what the record draws:
// where the two differ (an axis whose ticks moved, a grid line that went),
// the record's calls that reach there are made again, clipped to those
// places, and the rest of the picture (the canvas's pixels `picture`) is
// left alone. That needs the record's first drawing to be a solid fill of
// the whole picture; otherwise, or when the difference cannot be placed,
// the whole record is played. The canvas must be unclipped; it is left so.
void UpdateCalls(const std::vector<CanvasCall>& before, TPictureRecorder& record, Canvas& canvas,
                 const TRect& picture);

struct TPaintCache
{
    std::vector<CanvasCall> Surround; // drawn on the frame bitmap
    bool SurroundValid = false;
    unsigned FrameGeneration = 0;

    std::vector<CanvasCall> Base; // the plot's background (and grid) on Picture
    bool BaseValid = false;
    bool PictureValid = false; // Picture holds what Base draws
    bool BaseHasGrid = false;
    unsigned BaseGeneration = 0;
    unsigned PlotGeneration = 0; // of the plot bitmap when it took the picture
    std::unique_ptr<TBitmap> Picture;
    // The tools the plot's canvas is left with after the base is drawn.
    TPen BasePen;
    TBrush BaseBrush;
    TPoint BasePenPos;

    TMeasuredTexts Measured;

    void Forget()
    {
        SurroundValid = false;
        BaseValid = false;
        PictureValid = false;
    }
};

} // namespace zyntra
