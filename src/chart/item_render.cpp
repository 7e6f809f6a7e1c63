// The data pass: turns the display list into drawing calls. Runs of line-to
// items become polylines of up to 200 points, and pen, brush and font colour
// are set on the canvas only when they change, which carries the cost of a
// live plot redrawn on every sample. A long run with X not decreasing is
// drawn by pixel columns: the first, lowest, highest and last point of each
// column, found through the list's extent tree without visiting every item,
// so a repaint costs about the same for a thousand samples as for millions.
#include "chart/linavo.h"
#include "chart/marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace zyntra {

namespace {

constexpr int PolylineCapacity = 200;
constexpr int CoordLimit = TCustomLinavo::CoordLimit;
// Shorter runs are drawn point by point; finding their columns saves nothing.
constexpr int MinColumnRun = 16;
// Columns this many items wide or more have their edges fetched ahead.
constexpr int PrefetchSpacing = 64;
// How many columns ahead.
constexpr int PrefetchColumns = 6;

// A relative move from Pen by Offset pixels, kept to the window the mapped
// items keep (CoordLimit about Origin): a NaN offset moves nothing, and no
// offset or sum of offsets can carry the pen beyond what an int holds.
int MovedBy(int pen, double offset, int origin)
{
    const double to = std::isnan(offset) ? pen : pen + offset;
    return std::clamp(RoundTiesEven(to), origin - CoordLimit, origin + CoordLimit);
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
        return TPoint{tip.X - RoundTiesEven(std::sin(a) * length),
                      tip.Y + RoundTiesEven(std::cos(a) * length)};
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

// The canvas position of a world value of a run's layer, clamped as every
// mapped point is.
struct RunMaps
{
    const TScaleMap& x;
    const TScaleMap& y;
    int ox, oy;
    int PixelX(double v) const { return std::clamp(x.Pixel(v), -CoordLimit, CoordLimit) + ox; }
    int PixelY(double v) const { return std::clamp(y.Pixel(v), -CoordLimit, CoordLimit) + oy; }
};

// Hands points on to the polyline, leaving out a point equal to the one
// before it (a zero-length segment draws nothing).
class PointSink
{
  public:
    explicit PointSink(ItemPainter& p) : p_(p) {}
    void operator()(TPoint q)
    {
        if (any_ && q == last_) return;
        p_.LineTo(q);
        last_ = q;
        any_ = true;
    }

  private:
    ItemPainter& p_;
    TPoint last_;
    bool any_ = false;
};

// The first index after `from` whose item falls into another pixel column.
// The columns of a run with X not decreasing follow each other, and samples
// evenly spaced in X give columns of about the same count: the search first
// looks where the last column's count puts the edge, then gallops from
// there. Each look reads an item of a list that may be far larger than the
// cache, so looks are what this saves.
int ColumnEnd(const TDataStore& store, const RunMaps& m, int from, int end, int column, int guess)
{
    const auto inColumn = [&](int k) { return m.PixelX(store.X(k)) == column; };
    int inside = from, outside = end;
    const int edge = from + std::max(guess, 1);
    if (edge < end && !inColumn(edge)) {
        // The column is at most as wide as the last: gallop back from the
        // guess (a column of one item fewer is found at the first step).
        outside = edge;
        for (int step = 1;; step *= 2) {
            const int k = edge - step;
            if (k <= from) break;
            if (inColumn(k)) {
                inside = k;
                break;
            }
            outside = k;
        }
    } else {
        if (edge < end) inside = edge;
        for (int step = 1;; step *= 2) {
            const int k = inside + step;
            if (k >= end) break;
            if (!inColumn(k)) {
                outside = k;
                break;
            }
            inside = k;
        }
    }
    while (outside - inside > 1) {
        const int mid = inside + (outside - inside) / 2;
        (inColumn(mid) ? inside : outside) = mid;
    }
    return outside;
}

// A column's points one by one, except those that change nothing for a thin
// pen: repeats, and a point passed on the way from its neighbour before to
// its neighbour after. The last column of a run goes this way, because where
// the polyline ends its end pixel stays out and that depends on the order.
void DrawColumnExactly(PointSink& sink, const TDataStore& store, const RunMaps& m, int from, int end,
                       int column)
{
    std::vector<TPoint> points;
    for (int k = from; k < end; ++k) {
        const TPoint q{column, m.PixelY(store.Y(k))};
        if (!points.empty() && q == points.back()) continue;
        const std::size_t n = points.size();
        if (n >= 2 && points[n - 2].X == column &&
            ((points[n - 2].Y < points[n - 1].Y && points[n - 1].Y < q.Y) ||
             (points[n - 2].Y > points[n - 1].Y && points[n - 1].Y > q.Y)))
            points.back() = q;
        else
            points.push_back(q);
    }
    for (const TPoint& q : points)
        sink(q);
}

// The last column of a run. For a wide pen the column's points merge into
// one stroke from the lowest to the highest, whatever their order. For a
// thin pen the polyline's last point keeps its pixel only when an earlier
// stretch covers it, which one does exactly when the point lies between the
// lowest and the highest point before the column's closing stretch of equal
// points. Either way the first point, those extremes and the last point draw
// what every point would, the extreme farther from the last point drawn
// last but one. A NaN leaves no order to find the extremes by: then every
// point is looked at.
void DrawLastColumn(PointSink& sink, const TDataStore& store, const RunMaps& m, int from, int end, int column,
                    bool wide)
{
    if (end - from <= 2) {
        for (int k = from; k < end; ++k)
            sink({column, m.PixelY(store.Y(k))});
        return;
    }
    const int first = m.PixelY(store.Y(from)), last = m.PixelY(store.Y(end - 1));
    // The points before the closing stretch: from..before.
    int before = end - 2;
    if (!wide)
        while (before > from && m.PixelY(store.Y(before)) == last)
            --before;
    double lowY, highY;
    if (!store.RangeY(from + 1, before + 1, lowY, highY)) {
        DrawColumnExactly(sink, store, m, from, end, column);
        return;
    }
    int low = first, high = first;
    if (before > from) {
        const int p1 = m.PixelY(lowY), p2 = m.PixelY(highY);
        low = std::min({first, p1, p2});
        high = std::max({first, p1, p2});
    }
    const bool highLast = std::abs(high - last) >= std::abs(low - last);
    sink({column, first});
    sink({column, highLast ? low : high});
    sink({column, highLast ? high : low});
    sink({column, last});
}

// Line-to items from..end-1 (one run) by pixel columns. Within a column a
// thin pen covers every pixel between the lowest and the highest point
// whatever the order of the points, and the segments between columns stay
// the same, so the picture is the one of drawing every point.
//
// Columns left of the plot (LeftEdge, with room for the pen) show nothing:
// the run goes straight to its last point there and on from it, so that a
// view of the last hour of a week draws the hour, not the week's columns.
void DrawRunByColumns(ItemPainter& p, const TDataStore& store, TColumnExtents& extents, const RunMaps& m,
                      int from, int end, int leftEdge)
{
    const bool wide = p.PenWidth() >= 2;
    PointSink sink(p);
    const int hidden = leftEdge - 2 * std::max(p.PenWidth(), 1) - 2;
    // Only where the columns grow from left to right (X not decreasing in a
    // run, an axis not reversed) are the hidden ones a leading stretch.
    if (m.PixelX(store.X(from)) < hidden && m.PixelX(store.X(end - 1)) >= m.PixelX(store.X(from))) {
        int lo = from, hi = end; // the first item at or right of Hidden
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (m.PixelX(store.X(mid)) < hidden)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int last = lo - 1;
        sink({m.PixelX(store.X(last)), m.PixelY(store.Y(last))});
        if (lo == end) return;
        from = lo;
    }
    // In a long list the items at the columns' edges lie far apart, and
    // reading them one after the other waits on memory at every column:
    // where the edges are expected (items spread evenly along X) is asked
    // for a few columns ahead, so the loads overlap.
    const double firstAt = m.x.Position(store.X(from)), lastAt = m.x.Position(store.X(end - 1));
    const double itemsPerPixel = lastAt > firstAt ? (end - 1 - from) / (lastAt - firstAt) : 0;
    const bool ahead = itemsPerPixel >= PrefetchSpacing && std::isfinite(itemsPerPixel);
    int width = 1;
    for (int a = from; a < end;) {
        const int column = m.PixelX(store.X(a));
        if (ahead) {
            // Column c ends where X maps to c + 0.5.
            const double edge = from + (column - m.ox + PrefetchColumns + 0.5 - firstAt) * itemsPerPixel;
            if (edge > from && edge < end) store.Prefetch(static_cast<int>(edge));
        }
        const int e = ColumnEnd(store, m, a, end, column, width);
        width = e - a;
        if (e == end) {
            DrawLastColumn(sink, store, m, a, end, column, wide);
            return;
        }
        const TPoint first{column, m.PixelY(store.Y(a))};
        sink(first);
        if (e - a > 2) {
            int low = CoordLimit + m.oy, high = -CoordLimit + m.oy;
            double lowY, highY;
            if (extents.RangeY(store, a + 1, e - 1, lowY, highY)) {
                const int p1 = m.PixelY(lowY), p2 = m.PixelY(highY);
                low = std::min(p1, p2);
                high = std::max(p1, p2);
            } else {
                // A NaN has a pixel but no place in the order of values.
                for (int k = a + 1; k < e - 1; ++k) {
                    const int y = m.PixelY(store.Y(k));
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
            }
            // The nearer extreme first keeps the strokes of a wide pen short.
            if (std::abs(first.Y - low) <= std::abs(first.Y - high)) {
                sink({column, low});
                sink({column, high});
            } else {
                sink({column, high});
                sink({column, low});
            }
        }
        sink({column, m.PixelY(store.Y(e - 1))});
        a = e;
    }
}

} // namespace

bool TCustomLinavo::RunByColumnsFits(const Canvas& canvas, int layer, int index, int count) const
{
    // A styled thin pen carries its dash pattern from point to point, and an
    // exclusive-or pen would undo pixels drawn twice; logarithmic axes send
    // values they cannot place to an edge, out of the order of the values.
    const TPen& pen = canvas.Pen();
    if (count - index < MinColumnRun || pen.Mode != pmCopy) return false;
    if (pen.Style != psSolid && pen.Style != psInsideFrame && pen.Style != psClear) return false;
    const int n = std::clamp(layer, 1, NumLayers);
    return !mapX_[n].Logarithmic() && !mapY_[n].Logarithmic();
}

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

    const TDataStore& store = *store_;
    const int count = store.Count();
    columnExtents_.StartWalk(store_);
    for (int i = 0; i < count; ++i) {
        const TDataItem it = store[i];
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
            if (RunByColumnsFits(canvas, it.Layer, i, count)) {
                const int n = std::clamp(it.Layer, 1, NumLayers);
                const int end = store_->RunEnd(i);
                if (end - i >= MinColumnRun) {
                    DrawRunByColumns(p, *store_, columnExtents_, {mapX_[n], mapY_[n], ox, oy}, i, end, x0);
                    i = end - 1;
                    break;
                }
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
            const int dx = RoundTiesEven(std::cos(rad) * it.Depth);
            const int dy = -RoundTiesEven(std::sin(rad) * it.Depth);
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
