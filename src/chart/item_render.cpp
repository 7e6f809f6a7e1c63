// The data pass: turns the display list into drawing calls. Runs of line-to
// items become polylines of up to 200 points, and pen, brush and font colour
// are set on the canvas only when they change, which carries the cost of a
// live plot redrawn on every sample.
#include "chart/linavo.h"
#include "chart/marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zyntra {

namespace {

constexpr int PolylineCapacity = 200;

int RoundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(std::clamp(v, -2147483647.0, 2147483647.0)));
}

// A relative move from Pen by Offset pixels, kept to the window the mapped
// items keep (CoordLimit about Origin): a NaN offset moves nothing, and no
// offset or sum of offsets can carry the pen beyond what an int holds.
int MovedBy(int pen, double offset, int origin)
{
    const double to = std::isnan(offset) ? pen : pen + offset;
    constexpr int limit = TCustomLinavo::CoordLimit;
    return std::clamp(RoundHalfEven(to), origin - limit, origin + limit);
}

class ItemPainter
{
  public:
    ItemPainter(Canvas& canvas, TPoint start) : c_(canvas), start_(start)
    {
        penColor_ = c_.Pen().Color;
        penStyle_ = c_.Pen().Style;
        penWidth_ = c_.Pen().Width;
        brushColor_ = c_.Brush().Color;
        fontColor_ = c_.Font().Color;
    }

    Canvas& C() { return c_; }
    int PenWidth() const { return penWidth_; }

    void SetPenColor(TColor color)
    {
        if (color != penColor_) {
            c_.Pen().Color = color;
            penColor_ = color;
        }
    }
    void SetPenStyle(TPenStyle style)
    {
        if (style != penStyle_) {
            c_.Pen().Style = style;
            penStyle_ = style;
        }
    }
    void SetPenWidth(int width)
    {
        if (width != penWidth_) {
            c_.Pen().Width = width;
            penWidth_ = width;
        }
    }
    void SetBrushColor(TColor color)
    {
        if (color != brushColor_) {
            c_.Brush().Color = color;
            brushColor_ = color;
        }
    }
    void SetFontColor(TColor color)
    {
        if (color != fontColor_) {
            c_.Font().Color = color;
            fontColor_ = color;
        }
    }
    // A pen colour set behind the cache's back (bevels, marks).
    void PenColorIs(TColor color) { penColor_ = color; }
    void BrushColorIs(TColor color) { brushColor_ = color; }
    bool LineToStateDiffers(TColor color, TPenStyle style) const
    {
        return color != penColor_ || style != penStyle_;
    }

    void LineTo(TPoint p)
    {
        if (count_ == 0) buffer_[count_++] = start_;
        buffer_[count_++] = p;
        if (count_ == PolylineCapacity) {
            Finish();
            buffer_[count_++] = p;
        }
    }

    void Finish()
    {
        if (count_ == 0) return;
        if (count_ > 1) c_.Polyline(buffer_.data(), count_);
        const TPoint last = buffer_[count_ - 1];
        c_.MoveTo(last.X, last.Y);
        start_ = last;
        count_ = 0;
    }

    void MoveTo(TPoint p)
    {
        Finish();
        start_ = p;
        c_.MoveTo(p.X, p.Y);
    }

  private:
    Canvas& c_;
    TColor penColor_;
    TPenStyle penStyle_;
    int penWidth_;
    TColor brushColor_;
    TColor fontColor_;
    std::array<TPoint, PolylineCapacity> buffer_;
    int count_ = 0;
    TPoint start_;
};

void Bevel(ItemPainter& p, TFrameStyle style, TColor a, TColor b, int x1, int y1, int x2, int y2)
{
    Canvas& c = p.C();
    switch (style) {
    case fsLowered:
    case fsRaised: {
        const TColor first = style == fsLowered ? a : b;
        const TColor second = style == fsLowered ? b : a;
        c.Pen().Color = first;
        c.MoveTo(x1, y1);
        c.LineTo(x1, y2);
        c.LineTo(x2, y2);
        c.Pen().Color = second;
        c.LineTo(x2, y1);
        c.LineTo(x1, y1);
        p.PenColorIs(second);
        break;
    }
    case fsEmbossed:
    case fsEngraved: {
        const TColor first = style == fsEmbossed ? a : b;
        const TColor second = style == fsEmbossed ? b : a;
        c.Pen().Color = first;
        c.MoveTo(x1 + 1, y1);
        c.LineTo(x1 + 1, y2 + 1);
        c.LineTo(x2, y2 + 1);
        c.LineTo(x2, y1);
        c.LineTo(x1 + 1, y1);
        c.Pen().Color = second;
        c.MoveTo(x1, y1 - 1);
        c.LineTo(x1, y2);
        c.LineTo(x2 - 1, y2);
        c.LineTo(x2 - 1, y1 - 1);
        c.LineTo(x1, y1 - 1);
        p.PenColorIs(second);
        break;
    }
    default:
        break;
    }
}

void ArrowHead(Canvas& c, TPoint from, TPoint tip, int length, bool open)
{
    constexpr double pi = std::numbers::pi;
    double angle;
    if (tip.X == from.X) {
        // The limits of the slanted case: the barbs go back up from a tip
        // below the tail and back down from a tip above it.
        angle = tip.Y > from.Y ? pi : 0;
    } else {
        angle = std::atan(static_cast<double>(tip.Y - from.Y) / (tip.X - from.X)) +
                (tip.X > from.X ? pi / 2 : 3 * pi / 2);
    }
    const double spread = 20.0 * pi / 180.0;
    const auto barb = [&](double a) {
        return TPoint{tip.X - RoundHalfEven(std::sin(a) * length),
                      tip.Y + RoundHalfEven(std::cos(a) * length)};
    };
    const TPoint b1 = barb(angle + spread);
    const TPoint b2 = barb(angle - spread);
    if (open) {
        c.MoveTo(tip.X, tip.Y);
        c.LineTo(b1.X, b1.Y);
        c.MoveTo(tip.X, tip.Y);
        c.LineTo(b2.X, b2.Y);
    } else {
        c.Polygon({tip, b1, b2});
    }
}

} // namespace

void TCustomLinavo::RenderItems(Canvas& canvas, int x0, int y0, bool monochrome)
{
    ItemPainter p(canvas, {x0, y0});
    const int ox = x0 - lRim_, oy = y0 - tRim_;
    const bool printer = canvas.IsPrinter();
    const auto map = [&](int layer, double x, double y) {
        int px, py;
        WorldToPixel(layer, x, y, px, py);
        return TPoint{std::clamp(px, -CoordLimit, CoordLimit) + ox,
                      std::clamp(py, -CoordLimit, CoordLimit) + oy};
    };
    const auto pixelSize = [&](int points) {
        // The font keeps its point size on paper.
        TFont& f = canvas.Font();
        if (printer) f.PixelsPerInch = canvas.PixelsPerInchY();
        f.SetSize(points);
    };

    const TDataItem* items = store_->Items();
    const int count = store_->Count();
    for (int i = 0; i < count; ++i) {
        const TDataItem& it = items[i];
        if (!classVisible_[it.ItemClass] || !LayerVisible(it.Layer)) continue;
        if (it.LineWidth != p.PenWidth()) {
            p.Finish();
            p.SetPenWidth(it.LineWidth);
        }
        const TColor line = monochrome ? clBlack : it.Color;
        const TColor fill = monochrome ? clSilver : it.FillColor;

        switch (it.Kind) {
        case ikLineTo:
            if (p.LineToStateDiffers(line, it.PenStyle)) {
                p.Finish();
                p.SetPenColor(line);
                p.SetPenStyle(it.PenStyle);
            }
            p.LineTo(map(it.Layer, it.X, it.Y));
            break;

        case ikMoveTo:
            p.MoveTo(map(it.Layer, it.X, it.Y));
            break;

        case ikLine: {
            p.Finish();
            p.SetPenColor(line);
            p.SetPenStyle(it.PenStyle);
            const TPoint a = map(it.Layer, it.X, it.Y), b = map(it.Layer, it.X2, it.Y2);
            if (a == b) {
                canvas.SetPixel(a.X, a.Y, line);
            } else {
                canvas.MoveTo(a.X, a.Y);
                canvas.LineTo(b.X, b.Y);
            }
            break;
        }

        case ikRect:
        case ikEllipse: {
            p.Finish();
            p.SetPenColor(line);
            p.SetBrushColor(fill);
            p.SetPenStyle(it.PenStyle);
            canvas.Brush().Style = it.Transparent ? bsClear : bsSolid;
            TPoint a, b;
            if (it.Kind == ikRect) {
                a = map(it.Layer, it.X, it.Y);
                b = map(it.Layer, it.X2, it.Y2);
            } else {
                a = map(it.Layer, it.X - it.X2, it.Y + it.Y2);
                b = map(it.Layer, it.X + it.X2, it.Y - it.Y2);
            }
            if (a == b) {
                canvas.SetPixel(a.X, a.Y, line);
                break;
            }
            const int left = std::min(a.X, b.X), right = std::max(a.X, b.X) + 1;
            const int top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y) + 1;
            if (it.Kind == ikRect)
                canvas.Rectangle(left, top, right, bottom);
            else
                canvas.Ellipse(left, top, right, bottom);
            break;
        }

        case ikBox: {
            p.Finish();
            p.SetPenColor(fill);
            p.SetBrushColor(fill);
            p.SetPenStyle(it.PenStyle);
            // A box is always filled, whatever an earlier outline-only item left.
            canvas.Brush().Style = bsSolid;
            const TPoint a = map(it.Layer, it.X, it.Y), b = map(it.Layer, it.X2, it.Y2);
            const int x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
            const int y1 = std::max(a.Y, b.Y), y2 = std::min(a.Y, b.Y); // y1 bottom, y2 top
            if (a == b) {
                canvas.SetPixel(a.X, a.Y, fill);
                break;
            }
            canvas.Rectangle(x1, y2, x2, y1);
            Bevel(p, it.FrameStyle, monochrome ? clBlack : it.EdgeColor1,
                  monochrome ? clBlack : it.EdgeColor2, x1, y1, x2, y2);
            break;
        }

        case ikBar3D: {
            p.Finish();
            p.SetPenColor(line);
            p.SetBrushColor(fill);
            p.SetPenStyle(it.PenStyle);
            canvas.Brush().Style = bsSolid;
            const TPoint a = map(it.Layer, it.X, it.Y), b = map(it.Layer, it.X2, it.Y2);
            int x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X);
            const int y1 = std::min(a.Y, b.Y), y2 = std::max(a.Y, b.Y); // y1 top
            const double rad = it.Size * std::numbers::pi / 180.0;
            const int dx = RoundHalfEven(std::cos(rad) * it.Depth);
            const int dy = -RoundHalfEven(std::sin(rad) * it.Depth);
            if (it.Size > 90) std::swap(x1, x2);
            canvas.Polygon({{x1, y1}, {x1 + dx, y1 + dy}, {x2 + dx, y1 + dy}, {x2, y1}});
            canvas.Polygon({{x2 + dx, y1 + dy}, {x2, y1}, {x2, y2}, {x2 + dx, y2 + dy}});
            canvas.Rectangle(std::min(x1, x2), y1, std::max(x1, x2) + 1, y2 + 1);
            break;
        }

        case ikText: {
            p.Finish();
            p.SetFontColor(line);
            canvas.Font().Style = textFontStyle_;
            if (it.Size > 0) pixelSize(it.Size);
            p.SetBrushColor(textBkColor_);
            canvas.Brush().Style = textBkStyle_ == tbSolid ? bsSolid : bsClear;
            const std::string text = it.Text.Str();
            TPoint at = map(it.Layer, it.X, it.Y);
            const int w = canvas.TextWidth(text), h = canvas.TextHeight(text);
            at.Y -= h / 2;
            if (textAlignment_ == taRightJustify)
                at.X -= w;
            else if (textAlignment_ == taCenter)
                at.X -= w / 2;
            canvas.TextOut(at.X, at.Y, text);
            break;
        }

        case ikMoveRel: {
            // Relative to where the pending run ends, as for ikLineRel.
            p.Finish();
            const TPoint pen = canvas.PenPos();
            p.MoveTo({MovedBy(pen.X, it.X, ox), MovedBy(pen.Y, it.Y, oy)});
            break;
        }

        case ikLineRel: {
            p.Finish();
            const TPoint pen = canvas.PenPos();
            const TPoint to{MovedBy(pen.X, it.X, ox), MovedBy(pen.Y, it.Y, oy)};
            p.SetPenColor(line);
            p.SetPenStyle(it.PenStyle);
            canvas.LineTo(to.X, to.Y);
            canvas.SetPixel(to.X, to.Y, line);
            break;
        }

        case ikMark: {
            p.Finish();
            p.SetPenColor(line);
            p.SetPenStyle(it.PenStyle);
            if (printer && it.MarkType >= 48 && it.Size > 0) pixelSize(it.Size);
            if (it.MarkType >= 48) p.SetFontColor(line);
            const TPoint at = map(it.Layer, it.X, it.Y);
            DrawMark(canvas, it.MarkType, at.X, at.Y);
            break;
        }

        case ikArrow: {
            p.Finish();
            p.SetPenColor(line);
            p.SetBrushColor(fill);
            p.SetPenStyle(it.PenStyle);
            canvas.Brush().Style = it.Transparent ? bsClear : bsSolid;
            TPoint a = map(it.Layer, it.X, it.Y), b = map(it.Layer, it.X2, it.Y2);
            if (a == b) {
                canvas.SetPixel(a.X, a.Y, line);
                break;
            }
            // The end pixel is covered as for rectangles; where both points
            // share a coordinate, growing one of them would tilt a
            // horizontal or vertical arrow by a pixel.
            if (a.X != b.X) (a.X > b.X ? a.X : b.X) += 1;
            if (a.Y != b.Y) (a.Y > b.Y ? a.Y : b.Y) += 1;
            canvas.MoveTo(a.X, a.Y);
            canvas.LineTo(b.X, b.Y);
            if (it.Size >= 1) ArrowHead(canvas, a, b, it.Size, it.Transparent);
            break;
        }

        default:
            break;
        }
    }
    p.Finish();
}

} // namespace zyntra
