#pragma once
// Pixel rules shared by the raster backends, kept free of any toolkit so that
// every backend (and the tests) agree on exactly which pixels a thin line, a
// styled line or an ellipse covers.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <vector>

namespace zyntra {

// A run of pixels: Length pixels from (X, Y) along x (Horizontal) or along y.
struct PixelRun
{
    int X = 0;
    int Y = 0;
    int Length = 0;
    bool Horizontal = true;
    bool On = true; // false: a gap of a styled pen (drawn in the background colour when opaque)
};

// The on/off lengths in pixels of a thin pen's style, measured along the
// line's major axis, starting with "on"; empty for solid (and clear) pens.
const std::vector<int>& PenDashPattern(TPenStyle style);

// Walks a thin line from a to b with Bresenham's rule; b's own pixel is left
// out. The dash position is carried in *phase (pixels into the pattern), so a
// polyline continues its pattern across corners. Runs are merged along the
// major axis and handed to put in drawing order.
void RasterThinLine(TPoint a, TPoint b, const std::vector<int>& pattern, int* phase,
                    const std::function<void(const PixelRun&)>& put);

// One row of an ellipse: pixels Left..Right-1 of row Y. A wide pen's upright
// stretch covers the same pixels on many rows in a row; it comes as one span
// of Rows rows from Y down, so a dense trace costs a call per column rather
// than one per row.
struct RowSpan
{
    int Y = 0;
    int Left = 0;
    int Right = 0;
    int Rows = 1;
};

// The rows of the ellipse inscribed in the box x1..x2-1 × y1..y2-1: a pixel
// belongs when its centre lies inside the ellipse that touches the box's outer
// edges. Corners may come in any order. Rows without pixels are left out.
std::vector<RowSpan> EllipseRows(int x1, int y1, int x2, int y2);

// Splits a filled shape given as rows into its outline (pixels with a
// 4-neighbour outside the shape) and its interior, both as row runs.
void SplitOutline(const std::vector<RowSpan>& rows, std::vector<RowSpan>* outline,
                  std::vector<RowSpan>* interior);

// The pixels of a wide solid pen along a polyline (closed: back to the first
// point), with round ends and joins: every pixel whose centre lies within
// half the pen's width of the path through the points' pixel centres. A
// centre exactly on the edge counts on the top and left edges only, so a pen
// of even width covers as many rows or columns as it is wide. Rows are
// handed to put one span at a time, clipped to `clip`; where segments meet,
// spans may overlap.
void RasterWidePolyline(const TPoint* points, int count, int width, bool closed, const TRect& clip,
                        const std::function<void(const RowSpan&)>& put);

// The frame a wide pen with square ends and mitred corners draws around the
// pixel centres of the box x1..x2-1 × y1..y2-1 (inset: the frame stays
// inside the box), as row spans clipped to `clip`, with the same edge rule.
void RasterWideFrame(int x1, int y1, int x2, int y2, int width, bool inset, const TRect& clip,
                     const std::function<void(const RowSpan&)>& put);

// The same walks handing their runs and spans to any callable, called
// directly: a painter that writes spans straight into an image pays no call
// through std::function per span.
namespace raster_detail {

// Whether the pixel at position phase of the pattern is drawn with the pen;
// total is the pattern's length.
inline bool PatternOn(const std::vector<int>& pattern, int total, int phase)
{
    if (pattern.empty()) return true;
    int p = phase % total;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (p < pattern[i]) return i % 2 == 0;
        p -= pattern[i];
    }
    return true;
}

} // namespace raster_detail

template <class Put>
void RasterThinLineWith(TPoint a, TPoint b, const std::vector<int>& pattern, int* phase, Put&& put)
{
    const int dx = std::abs(b.X - a.X);
    const int dy = std::abs(b.Y - a.Y);
    const int sx = b.X >= a.X ? 1 : -1;
    const int sy = b.Y >= a.Y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int major = xMajor ? dx : dy;
    const int minor = xMajor ? dy : dx;
    if (major == 0) return; // a line to its own start point draws nothing

    int localPhase = phase ? *phase : 0;
    int total = 0;
    for (int n : pattern)
        total += n;
    if (minor == 0) {
        // Upright or level (grids, ticks, frames): a run per stretch of the
        // pattern, the same runs the walk below gives pixel by pixel.
        std::size_t i = 0;
        int into = 0; // pixels into stretch i
        if (total > 0) {
            into = localPhase % total;
            while (into >= pattern[i]) {
                into -= pattern[i];
                ++i;
            }
        }
        for (int done = 0; done < major;) {
            int length = major - done;
            bool on = true;
            if (total > 0) {
                length = std::min(pattern[i] - into, length);
                on = i % 2 == 0;
                into += length;
                // The next stretch, skipping empty ones.
                while (into >= pattern[i]) {
                    into = 0;
                    i = i + 1 == pattern.size() ? 0 : i + 1;
                    if (pattern[i] > 0) break;
                }
            }
            PixelRun part{xMajor ? a.X + sx * done : a.X, xMajor ? a.Y : a.Y + sy * done, length, xMajor, on};
            if (xMajor && sx < 0) part.X -= length - 1;
            if (!xMajor && sy < 0) part.Y -= length - 1;
            put(part);
            done += length;
            localPhase += length;
        }
        if (phase) *phase = localPhase;
        return;
    }
    PixelRun run;
    bool open = false;
    auto flush = [&]() {
        if (open && run.Length > 0) {
            if (xMajor && sx < 0) run.X -= run.Length - 1;
            if (!xMajor && sy < 0) run.Y -= run.Length - 1;
            put(run);
        }
        open = false;
    };

    int x = a.X;
    int y = a.Y;
    // Error term of the classic integer algorithm, symmetric about the midpoint.
    int err = 2 * minor - major;
    for (int i = 0; i < major; ++i) {
        const bool on = raster_detail::PatternOn(pattern, total, localPhase);
        ++localPhase;
        const bool continues = open && run.On == on &&
                               (xMajor ? (run.Y == y && run.X + sx * run.Length == x)
                                       : (run.X == x && run.Y + sy * run.Length == y));
        if (continues) {
            ++run.Length;
        } else {
            flush();
            run = PixelRun{x, y, 1, xMajor, on};
            open = true;
        }
        if (err > 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            err -= 2 * major;
        }
        err += 2 * minor;
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
    flush();
    if (phase) *phase = localPhase;
}

namespace raster_detail {

// Centres exactly on an edge are sampled a little below and to the right,
// which puts them inside on the top and left edges and outside on the others.
inline constexpr double EdgeBias = 1.0 / 1024;

// A segment swept by a disc of radius r, with what every row needs of it
// worked out once.
class Capsule
{
  public:
    Capsule(TPoint a, TPoint b, double r) : a_(a), b_(b), r_(r)
    {
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        length_ = std::hypot(dx, dy);
        if (length_ > 0) {
            ux_ = dx / length_;
            uy_ = dy / length_;
        }
    }

    // The x extent, on the horizontal line at y, of the points within r of
    // the segment; false when the line misses it.
    bool Chord(double y, double& left, double& right) const
    {
        if (a_.X == b_.X) {
            // Upright, as most segments of a dense trace are: full width
            // between the ends, a disc's chord beyond them.
            const double nearest = std::clamp(y, static_cast<double>(std::min(a_.Y, b_.Y)),
                                              static_cast<double>(std::max(a_.Y, b_.Y)));
            const double q = r_ * r_ - (y - nearest) * (y - nearest);
            if (q < 0) return false;
            const double h = y == nearest ? r_ : std::sqrt(q);
            left = a_.X - h;
            right = a_.X + h;
            return true;
        }
        left = 1e300;
        right = -1e300;
        for (const TPoint& end : {a_, b_}) {
            const double d = y - end.Y;
            if (d > r_ || d < -r_) continue;
            const double h = std::sqrt(r_ * r_ - d * d);
            left = std::min(left, end.X - h);
            right = std::max(right, end.X + h);
        }
        if (length_ > 0) {
            // The band along the segment: projection within the segment,
            // distance from its line within r.
            double lo = -1e300, hi = 1e300;
            Restrict((y - a_.Y) * uy_ - a_.X * ux_, ux_, 0, length_, lo, hi);
            Restrict((y - a_.Y) * ux_ + a_.X * uy_, -uy_, -r_, r_, lo, hi);
            if (lo <= hi) {
                left = std::min(left, lo);
                right = std::max(right, hi);
            }
        }
        return left <= right;
    }

  private:
    // Narrows [lo, hi] to the x where c + k * x lies within [min, max].
    static void Restrict(double c, double k, double min, double max, double& lo, double& hi)
    {
        if (std::fabs(k) < 1e-12) {
            if (c < min || c > max) hi = lo - 1;
            return;
        }
        double x1 = (min - c) / k, x2 = (max - c) / k;
        if (x1 > x2) std::swap(x1, x2);
        lo = std::max(lo, x1);
        hi = std::min(hi, x2);
    }

    TPoint a_, b_;
    double r_;
    double length_ = 0, ux_ = 0, uy_ = 0;
};

// Rows y..y+rows-1, each with the same extent [left, right].
template <class Put> void PutSpan(int y, double left, double right, const TRect& clip, Put& put, int rows = 1)
{
    const int top = std::max(y, clip.Top), bottom = std::min(y + rows, clip.Bottom);
    if (top >= bottom) return;
    // Pixel x counts when x + EdgeBias lies within [left, right].
    const int first = std::max(clip.Left, static_cast<int>(std::ceil(left - EdgeBias)));
    const int last = std::min(clip.Right - 1, static_cast<int>(std::floor(right - EdgeBias)));
    if (first <= last) put({top, first, last + 1, bottom - top});
}

} // namespace raster_detail

// The spans (or runs) of segments by their shape (the step from the first
// point to the second, and the pen's width), relative to the first point:
// the segments of a dense trace take a few shapes over and over, and a
// shape worked out once is then only placed. Owned by whoever draws (a
// canvas); not shared between threads.
//
//     SegmentShapes<RowSpan> shapes;
//     for (const RowSpan& s : shapes.Get(dx, dy, width, make)) put(placed(s));
template <class Piece> class SegmentShapes
{
  public:
    // The shapes kept are dropped whole beyond this many.
    static constexpr std::size_t MaxShapes = 4096;
    // Shapes of longer or wider segments are not kept.
    static bool Keeps(long long dx, long long dy, int width)
    {
        return dx >= -2 && dx <= 2 && dy >= -2048 && dy <= 2048 && width >= 0 && width <= 16;
    }
    // The pieces of the shape, made by `make` the first time.
    template <class Make> const std::vector<Piece>& Get(int dx, int dy, int width, Make&& make)
    {
        // The short steps of a trace, at the width drawn last, are found by
        // their place in a table, without hashing.
        const bool near = dx >= -2 && dx <= 2 && dy >= -NearDy && dy < NearDy;
        const std::size_t slot = near ? static_cast<std::size_t>((dx + 2) * 2 * NearDy + dy + NearDy) : 0;
        if (near && nearWidth_ == width && near_[slot]) return *near_[slot];
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dx + 2)) << 40) |
                                  (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dy + 2048)) << 8) |
                                  static_cast<std::uint64_t>(width);
        const std::vector<Piece>* pieces = nullptr;
        const auto found = shapes_.find(key);
        if (found != shapes_.end()) {
            pieces = &found->second;
        } else {
            if (shapes_.size() >= MaxShapes) {
                shapes_.clear();
                near_.fill(nullptr);
            }
            std::vector<Piece>& made = shapes_[key];
            make(made);
            pieces = &made;
        }
        if (near) {
            if (nearWidth_ != width) {
                near_.fill(nullptr);
                nearWidth_ = width;
            }
            // The map's elements stay where they are until it is cleared.
            near_[slot] = pieces;
        }
        return *pieces;
    }

  private:
    static constexpr int NearDy = 256;
    std::unordered_map<std::uint64_t, std::vector<Piece>> shapes_;
    std::array<const std::vector<Piece>*, 5 * 2 * NearDy> near_{};
    int nearWidth_ = -1;
};

using WideSegmentShapes = SegmentShapes<RowSpan>;
using ThinSegmentShapes = SegmentShapes<PixelRun>;

namespace raster_detail {

// Rows low..high-1 of `columns` pixel columns from `bits` (`stride` pixels
// from one row to the next): column i's pixels in rows top[i] to
// top[i] + rows[i] - 1 become `pixel`, the others are written back as they
// were, several at a time without branches.
void WriteCoveredBox(std::uint32_t* bits, std::ptrdiff_t stride, int low, int high, const int* top,
                     const int* rows, int columns, std::uint32_t pixel);

} // namespace raster_detail

// The spans of one colour that a polyline writes into a picture of 32-bit
// pixels, gathered per pixel column before they are written: where the
// spans of a dense trace cover the same pixels several times over (a
// column's upright stretch, then the steps to its neighbours), each pixel
// is written once. A column keeps one pending stretch of rows; a span that
// overlaps or touches it joins it, while a span apart from it has the
// stretch written first. The order of writes does not matter, as every span copies
// the same colour. Owned by whoever draws (a canvas), its arrays kept from
// one polyline to the next; not shared between threads.
//
//     coverage.Begin(bits, stride, pixel, clip);
//     RasterWidePolylineWith(points, count, width, closed, clip, coverage);
//     coverage.Finish();
class ColumnCoverage
{
  public:
    // Starts gathering spans within clip (none may leave it) for the
    // picture at bits, `stride` pixels from one row to the next.
    void Begin(std::uint32_t* bits, std::ptrdiff_t stride, std::uint32_t pixel, const TRect& clip)
    {
        bits_ = bits;
        stride_ = stride;
        pixel_ = pixel;
        left_ = clip.Left;
        const auto columns = static_cast<std::size_t>(std::max(0, clip.Right - clip.Left));
        if (top_.size() < columns) {
            top_.resize(columns, 0);
            rows_.resize(columns, 0);
        }
        first_ = static_cast<int>(columns);
        last_ = 0;
        low_ = clip.Bottom;
        high_ = clip.Top;
    }

    void operator()(const RowSpan& span)
    {
        const int end = span.Y + span.Rows;
        const int from = span.Left - left_, to = span.Right - left_;
        for (int i = from; i < to; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const int top = top_[k], rows = rows_[k];
            if (rows == 0) {
                top_[k] = span.Y;
                rows_[k] = span.Rows;
            } else if (span.Y <= top + rows && end >= top) {
                const int joinedTop = std::min(top, span.Y);
                top_[k] = joinedTop;
                rows_[k] = std::max(top + rows, end) - joinedTop;
            } else {
                WriteColumn(i, top, rows);
                top_[k] = span.Y;
                rows_[k] = span.Rows;
            }
        }
        first_ = std::min(first_, from);
        last_ = std::max(last_, to);
        low_ = std::min(low_, span.Y);
        high_ = std::max(high_, end);
    }

    // Writes every pending stretch; the arrays are left empty for the next
    // polyline.
    void Finish()
    {
        if (first_ >= last_) return;
        long long covered = 0;
        for (int i = first_; i < last_; ++i)
            covered += rows_[static_cast<std::size_t>(i)];
        const long long area = static_cast<long long>(last_ - first_) * (high_ - low_);
        if (covered * 5 >= area * DenseOf5) {
            WriteBox();
        } else {
            for (int i = first_; i < last_; ++i) {
                const auto k = static_cast<std::size_t>(i);
                if (rows_[k] > 0) WriteColumn(i, top_[k], rows_[k]);
            }
        }
        std::fill(rows_.begin() + first_, rows_.begin() + last_, 0);
        first_ = static_cast<int>(rows_.size());
        last_ = 0;
    }

  private:
    // The box is written row by row when at least 3 of its pixels in 5 are
    // covered (measured on the chart's live trace: a sparse box costs less
    // column by column).
    static constexpr int DenseOf5 = 3;

    // Most of the box is covered: row by row over it.
    void WriteBox() const
    {
        raster_detail::WriteCoveredBox(bits_ + left_ + first_, stride_, low_, high_, top_.data() + first_,
                                       rows_.data() + first_, last_ - first_, pixel_);
    }

    void WriteColumn(int i, int top, int rows) const
    {
        std::uint32_t* at = bits_ + static_cast<std::ptrdiff_t>(top) * stride_ + left_ + i;
        for (int k = 0; k < rows; ++k, at += stride_)
            *at = pixel_;
    }

    std::uint32_t* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    std::uint32_t pixel_ = 0;
    int left_ = 0;
    // Per column from the clip's left edge: the pending stretch's first row
    // and its number of rows (0: none).
    std::vector<int> top_, rows_;
    // The columns [first_, last_) and rows [low_, high_) spans have touched.
    int first_ = 0, last_ = 0, low_ = 0, high_ = 0;
};

namespace raster_detail {

// The pixels of `rows` again as upright spans one column wide, a stretch
// of touching rows each: a kept segment is steep (a step of a trace from
// one column to the next), so it has far fewer columns than rows.
inline void ToColumns(std::vector<RowSpan> rows, std::vector<RowSpan>& out)
{
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end(), [](const RowSpan& a, const RowSpan& b) { return a.Y < b.Y; });
    int left = rows.front().Left, right = rows.front().Right;
    for (const RowSpan& s : rows) {
        left = std::min(left, s.Left);
        right = std::max(right, s.Right);
    }
    for (int x = left; x < right; ++x) {
        bool open = false;
        int top = 0, end = 0;
        for (const RowSpan& s : rows) {
            if (s.Left > x || x >= s.Right || s.Rows <= 0) continue;
            if (open && s.Y <= end) {
                end = std::max(end, s.Y + s.Rows);
                continue;
            }
            if (open) out.push_back({top, x, x + 1, end - top});
            open = true;
            top = s.Y;
            end = s.Y + s.Rows;
        }
        if (open) out.push_back({top, x, x + 1, end - top});
    }
}

// One segment of a wide polyline (an upright one from its lowest to its
// highest point), its rows clipped to `clip`.
template <class Put> void WideSegment(TPoint a, TPoint b, double r, const TRect& clip, Put& put)
{
    const Capsule capsule(a, b, r);
    // Each segment covers its own rows; a joint's disc is the end of both.
    const int top = std::max(clip.Top, static_cast<int>(std::floor(std::min(a.Y, b.Y) - r)));
    const int bottom = std::min(clip.Bottom - 1, static_cast<int>(std::ceil(std::max(a.Y, b.Y) + r)));
    // An upright segment's rows between its ends (sampled just below the
    // row's centre) all meet the disc's full width: one span.
    int fullFrom = bottom + 1, fullTo = bottom + 1;
    if (a.X == b.X) {
        fullFrom = std::max(top, a.Y);
        fullTo = std::min(bottom + 1, b.Y);
    }
    for (int y = top; y <= bottom; ++y) {
        if (y == fullFrom && fullFrom < fullTo) {
            PutSpan(y, a.X - r, a.X + r, clip, put, fullTo - fullFrom);
            y = fullTo - 1;
            continue;
        }
        double left, right;
        if (capsule.Chord(y + EdgeBias, left, right)) PutSpan(y, left, right, clip, put);
    }
}

} // namespace raster_detail

// As RasterWidePolyline; with `shapes`, segments of shapes it keeps are
// placed from there, as upright spans one column wide.
template <class Put>
void RasterWidePolylineWith(const TPoint* points, int count, int width, bool closed, const TRect& clip,
                            Put&& put, WideSegmentShapes* shapes = nullptr)
{
    if (count < 1 || width < 1 || clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
    const double r = width / 2.0;
    const int segments = count == 1 ? 1 : (closed ? count : count - 1);
    for (int i = 0; i < segments; ++i) {
        TPoint a = points[i];
        TPoint b = count == 1 ? a : points[(i + 1) % count];
        if (a.X == b.X) {
            // Upright segments in a row along one column (a trace's column of
            // samples) sweep one capsule from the lowest to the highest point.
            int low = std::min(a.Y, b.Y), high = std::max(a.Y, b.Y);
            while (i + 1 < segments && points[(i + 2) % count].X == a.X) {
                ++i;
                low = std::min(low, points[(i + 1) % count].Y);
                high = std::max(high, points[(i + 1) % count].Y);
            }
            a.Y = low;
            b.Y = high;
        }
        const long long dx = static_cast<long long>(b.X) - a.X, dy = static_cast<long long>(b.Y) - a.Y;
        if (!shapes || !WideSegmentShapes::Keeps(dx, dy, width)) {
            raster_detail::WideSegment(a, b, r, clip, put);
            continue;
        }
        const std::vector<RowSpan>& spans =
            shapes->Get(static_cast<int>(dx), static_cast<int>(dy), width, [&](std::vector<RowSpan>& out) {
                constexpr int far = 1 << 20;
                std::vector<RowSpan> rows;
                const auto keep = [&rows](const RowSpan& s) { rows.push_back(s); };
                raster_detail::WideSegment(TPoint{0, 0}, TPoint{static_cast<int>(dx), static_cast<int>(dy)},
                                           r, TRect{-far, -far, far, far}, keep);
                raster_detail::ToColumns(rows, out);
            });
        for (const RowSpan& s : spans) {
            const int top = std::max(s.Y + a.Y, clip.Top), bottom = std::min(s.Y + a.Y + s.Rows, clip.Bottom);
            const int left = std::max(s.Left + a.X, clip.Left), right = std::min(s.Right + a.X, clip.Right);
            if (top < bottom && left < right) put(RowSpan{top, left, right, bottom - top});
        }
    }
}

} // namespace zyntra
