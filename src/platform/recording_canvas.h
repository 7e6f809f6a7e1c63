#pragma once
// A Canvas that keeps a list of every call made on it, each with the pen,
// brush and font in force at that moment, so tests can check what a painter
// asked for (the polyline batches, the order of things, which tools were
// changed between calls) without comparing pixels. It can pass every call on
// to another canvas, so the same painting also lands on a real bitmap.
#include "platform/canvas.h"

#include <string>
#include <utility>
#include <vector>

namespace zyntra {

struct CanvasCall
{
    enum Op
    {
        MoveTo,
        LineTo,
        Polyline,
        Polygon,
        Rectangle,
        FillRect,
        Ellipse,
        SetPixel,
        GetPixel,
        TextOut,
        TextWidth,
        TextHeight,
        SetClipRect,
        ResetClip,
        Draw,
        StretchDraw,
        ResetTextAlign,
        // Tool changes, noted before the first call that sees the new tool:
        // a painter that sets a tool to the value it already has leaves no trace.
        PenChange,
        BrushChange,
        FontChange,
    };
    Op Kind = MoveTo;
    std::vector<TPoint>
        Points; // MoveTo/LineTo: the target; Polyline/Polygon: all points; TextOut/SetPixel: the position
    TRect Rect; // Rectangle, FillRect, Ellipse, SetClipRect, Draw, StretchDraw (target)
    std::string Text;       // TextOut, TextWidth, TextHeight
    TColor Color = clBlack; // SetPixel: the colour; GetPixel: the answer
    int Result = 0;         // TextWidth, TextHeight: the answer
    TPen Pen;
    TBrush Brush;
    TFont Font;
    TPoint PenPos; // the pen position before the call
};

const char* CanvasOpName(CanvasCall::Op op);

class RecordingCanvas : public Canvas
{
  public:
    // Passes every call on to forward (if given), with the same tools.
    explicit RecordingCanvas(Canvas* forward = nullptr);

    const std::vector<CanvasCall>& Calls() const { return calls_; }
    // Room for this many calls, for a painter that records about as many
    // on every paint.
    void Reserve(std::size_t calls) { calls_.reserve(calls); }
    // Hands the calls over, leaving none (the tools stay as they are).
    std::vector<CanvasCall> TakeCalls() { return std::exchange(calls_, {}); }
    std::vector<CanvasCall> CallsOf(CanvasCall::Op op) const;
    int Count(CanvasCall::Op op) const;
    // Forgets the calls; the current tools become the new baseline.
    void Clear();
    // One line per call, for failure messages.
    std::string Describe() const;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    using Canvas::Polygon;
    using Canvas::Polyline;
    using Canvas::Rectangle;
    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FillRect(const TRect& r) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void SetPixel(int x, int y, TColor color) override;
    TColor GetPixel(int x, int y) const override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void SetClipRect(const TRect& r) override;
    void ResetClip() override;
    void Draw(int x, int y, const TBitmap& bitmap) override;
    void StretchDraw(const TRect& r, const TBitmap& bitmap) override;
    void ResetTextAlign() override;
    CanvasKind Kind() const override;
    bool IsPrinter() const override { return forward_ && forward_->IsPrinter(); }
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;

  private:
    CanvasCall& Add(CanvasCall::Op op) const;
    Canvas* Forward() const;

    Canvas* forward_;
    mutable std::vector<CanvasCall> calls_;
    mutable TPen lastPen_;
    mutable TBrush lastBrush_;
    mutable TFont lastFont_;
};

} // namespace zyntra
