/*
 * Forwards each drawing call of OffsetCanvas to a target canvas with every coordinate shifted by
 * (dx, dy). The offset canvas keeps its own pen, brush, font and pen position in local
 * coordinates. Target() copies these onto the target before a drawing or measuring call, so a
 * painter's tool changes reach the target only then. Clipping, text alignment and pixel reads go
 * straight to the target, without that copy.
 */
#include "platform/canvas.h"

namespace zyntra {

void Canvas::MoveTo(int x, int y)
{
    penPos_ = {x, y};
}

// ---------------------------------------------------------------------------

OffsetCanvas::OffsetCanvas(Canvas& target, int dx, int dy) : target_(target), dx_(dx), dy_(dy)
{
    colours_ = target.Colours();
    measurer_ = target.Measurer();
    pen_ = target.Pen();
    brush_ = target.Brush();
    font_ = target.Font();
    // The target's pen position in local terms: a target pen at (50, 30) with dx 10 and dy 5
    // starts this canvas at (40, 25).
    penPos_ = {target.PenPos().X - dx, target.PenPos().Y - dy};
}

Canvas& OffsetCanvas::Target()
{
    target_.Pen() = pen_;
    target_.Brush() = brush_;
    target_.Font() = font_;
    // Converts the local pen position back, so a LineTo on the target starts where this canvas's
    // pen is.
    target_.MoveTo(penPos_.X + dx_, penPos_.Y + dy_);
    return target_;
}

std::vector<TPoint> OffsetCanvas::Shifted(const TPoint* points, int count) const
{
    std::vector<TPoint> out;
    out.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int i = 0; i < count; ++i)
        out.push_back({points[i].X + dx_, points[i].Y + dy_});
    return out;
}

void OffsetCanvas::MoveTo(int x, int y)
{
    Canvas::MoveTo(x, y);
}

void OffsetCanvas::LineTo(int x, int y)
{
    Target().LineTo(x + dx_, y + dy_);
    penPos_ = {x, y};
}

void OffsetCanvas::Polyline(const TPoint* points, int count)
{
    Target().Polyline(Shifted(points, count));
}

void OffsetCanvas::Polygon(const TPoint* points, int count)
{
    Target().Polygon(Shifted(points, count));
}

void OffsetCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Target().Rectangle(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
}

void OffsetCanvas::FillRect(const TRect& r)
{
    Target().FillRect(Shifted(r));
}

void OffsetCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Target().Ellipse(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
}

void OffsetCanvas::SetPixel(int x, int y, TColor color)
{
    Target().SetPixel(x + dx_, y + dy_, color);
}

TColor OffsetCanvas::GetPixel(int x, int y) const
{
    return target_.GetPixel(x + dx_, y + dy_);
}

void OffsetCanvas::TextOut(int x, int y, const std::string& text)
{
    Target().TextOut(x + dx_, y + dy_, text);
}

int OffsetCanvas::TextWidth(const std::string& text)
{
    // Goes through Target() so that the text is measured in this canvas's font rather than the
    // target's previous one.
    return Target().TextWidth(text);
}

int OffsetCanvas::TextHeight(const std::string& text)
{
    return Target().TextHeight(text);
}

void OffsetCanvas::SetClipRect(const TRect& r)
{
    target_.SetClipRect(Shifted(r));
}

void OffsetCanvas::ResetClip()
{
    target_.ResetClip();
}

void OffsetCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    Target().Draw(x + dx_, y + dy_, bitmap);
}

void OffsetCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap)
{
    Target().StretchDraw(Shifted(r), bitmap);
}

void OffsetCanvas::ResetTextAlign()
{
    target_.ResetTextAlign();
}

} // namespace zyntra
