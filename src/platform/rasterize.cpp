/*
 * Implements the shared pixel rules that need no template: the branch-free box writer behind
 * ColumnCoverage, the thin pens' dash patterns, the rows of an ellipse and their split into
 * outline and interior, and the wide frame. The thin-line and wide-polyline entry points forward
 * to the header's template walks, with the std::function as the callable. Membership is decided by
 * pixel centres: x + 0.5 for ellipses, and EdgeBias sampling for frames.
 */
#include "platform/rasterize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zyntra {

namespace raster_detail {

// Eight pixels at a time; processors with 256-bit vectors get a build of
// their own (the sanitized builds keep the one build, which the
// sanitizers' runtime may not know how to choose between).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) &&     \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void WriteCoveredBox(std::uint32_t* bits, std::ptrdiff_t stride, int low, int high, const int* top,
                     const int* rows, int columns, std::uint32_t pixel)
{
    for (int y = low; y < high; ++y) {
        std::uint32_t* __restrict row = bits + static_cast<std::ptrdiff_t>(y) * stride;
        int i = 0;
#if defined(__GNUC__)
        // Eight 32-bit lanes fill one 32-byte vector; comparisons between such vectors give -1
        // (all bits set) in a true lane and 0 in a false one, so `in` works as a bit mask.
        typedef std::int32_t Lanes __attribute__((vector_size(32)));
        const Lanes at = {y, y, y, y, y, y, y, y};
        const auto p = static_cast<std::int32_t>(pixel);
        const Lanes ink = {p, p, p, p, p, p, p, p};
        for (; i + 8 <= columns; i += 8) {
            Lanes t, r, old;
            // The arrays carry no vector alignment, so lanes are loaded and stored through memcpy
            // rather than by casting the pointers.
            std::memcpy(&t, top + i, sizeof t);
            std::memcpy(&r, rows + i, sizeof r);
            std::memcpy(&old, row + i, sizeof old);
            const Lanes d = at - t;
            const Lanes in = (d >= 0) & (d < r);
            // The mask picks the ink where covered and the old pixel elsewhere, so every pixel of
            // the row is written without a branch.
            const Lanes now = (ink & in) | (old & ~in);
            std::memcpy(row + i, &now, sizeof now);
        }
#endif
        // The columns left over after the last full group of eight; in builds without the vector
        // type, this loop covers the whole row. Casting to unsigned folds d >= 0 and d < rows into
        // one comparison, because a negative d wraps to a large value.
        for (; i < columns; ++i)
            if (static_cast<unsigned>(y - top[i]) < static_cast<unsigned>(rows[i])) row[i] = pixel;
    }
}

} // namespace raster_detail

const std::vector<int>& PenDashPattern(TPenStyle style)
{
    // The desktop's cosmetic pen styles, in pixels along the major axis.
    static const std::vector<int> solid;
    // Lengths alternate on and off, starting with on; the empty solid pattern makes PatternOn
    // always report on.
    static const std::vector<int> dash = {18, 6};
    static const std::vector<int> dot = {3, 3};
    static const std::vector<int> dashDot = {9, 6, 3, 6};
    static const std::vector<int> dashDotDot = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash:
        return dash;
    case psDot:
        return dot;
    case psDashDot:
        return dashDot;
    case psDashDotDot:
        return dashDotDot;
    default:
        return solid;
    }
}

std::vector<RowSpan> EllipseRows(int x1, int y1, int x2, int y2)
{
    std::vector<RowSpan> rows;
    const int l = std::min(x1, x2);
    const int r = std::max(x1, x2);
    const int t = std::min(y1, y2);
    const int b = std::max(y1, y2);
    // A box with no width or no height has no rows.
    if (r - l <= 0 || b - t <= 0) return rows;
    const double cx = (l + r) / 2.0;
    const double cy = (t + b) / 2.0;
    const double ra = (r - l) / 2.0;
    const double rb = (b - t) / 2.0;
    rows.reserve(static_cast<std::size_t>(b - t));
    for (int y = t; y < b; ++y) {
        // d is the row centre's distance from the middle, in units of the vertical radius. For
        // example, box 0..4 × 0..2 gives cy = 1 and rb = 1; row 0 gives d = -0.5, q = 0.75 and
        // half ≈ 1.732.
        const double d = (y + 0.5 - cy) / rb;
        const double q = 1.0 - d * d;
        if (q < 0) continue;
        // The tiny margin lets centres lying exactly on the ellipse count despite rounding.
        const double half = ra * std::sqrt(q) + 1e-9;
        // Pixel x is taken when |x + 0.5 - cx| <= half. In the example, left = ceil(-0.232) = 0
        // and right = floor(3.232) + 1 = 4, so pixels 0..3.
        int left = static_cast<int>(std::ceil(cx - half - 0.5));
        int right = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
        if (right <= left) {
            // The tip of an ellipse of even width falls between two pixel
            // centres; both are taken, so the ellipse still touches its box.
            left = static_cast<int>(std::floor(cx - 0.5));
            right = static_cast<int>(std::ceil(cx - 0.5)) + 1;
        }
        if (right > left) rows.push_back({y, std::max(left, l), std::min(right, r)});
    }
    return rows;
}

void SplitOutline(const std::vector<RowSpan>& rows, std::vector<RowSpan>* outline,
                  std::vector<RowSpan>* interior)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowSpan& row = rows[i];
        // Rows only count as neighbours when adjacent in y; a missing row makes this one a top or
        // bottom row.
        const bool hasPrev = i > 0 && rows[i - 1].Y == row.Y - 1;
        const bool hasNext = i + 1 < rows.size() && rows[i + 1].Y == row.Y + 1;
        int inL = row.Left + 1;
        int inR = row.Right - 1;
        if (!hasPrev || !hasNext) {
            inR = inL; // a top or bottom row is outline throughout
        } else {
            // A pixel is interior only if the rows above and below also cover it, so it has no
            // 4-neighbour outside. The row's own end pixels are excluded by the ±1.
            inL = std::max({inL, rows[i - 1].Left, rows[i + 1].Left});
            inR = std::min({inR, rows[i - 1].Right, rows[i + 1].Right});
        }
        if (inR <= inL) {
            if (outline) outline->push_back(row);
            continue;
        }
        if (interior) interior->push_back({row.Y, inL, inR});
        if (outline) {
            outline->push_back({row.Y, row.Left, inL});
            outline->push_back({row.Y, inR, row.Right});
        }
    }
}

// The std::function itself is the callable passed to the template walk.
void RasterThinLine(TPoint a, TPoint b, const std::vector<int>& pattern, int* phase,
                    const std::function<void(const PixelRun&)>& put)
{
    RasterThinLineWith(a, b, pattern, phase, put);
}

void RasterWidePolyline(const TPoint* points, int count, int width, bool closed, const TRect& clip,
                        const std::function<void(const RowSpan&)>& put)
{
    RasterWidePolylineWith(points, count, width, closed, clip, put);
}

void RasterWideFrame(int x1, int y1, int x2, int y2, int width, bool inset, const TRect& clip,
                     const std::function<void(const RowSpan&)>& put)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x2 - x1 <= 0 || y2 - y1 <= 0 || width < 1) return;
    // The path through the corner pixels' centres, grown and shrunk by half
    // the width; inside the box when inset.
    const double r = width / 2.0;
    // rt and b are the last pixels' coordinates, x2 - 1 and y2 - 1.
    double l = x1, t = y1, rt = x2 - 1, b = y2 - 1;
    if (inset) {
        // With inset, the outer edge lands on the box's pixel edge. For width 3, in = 1 and outerL
        // = x1 + 1 - 1.5 = x1 - 0.5.
        const double in = (width - 1) / 2.0;
        l += in;
        t += in;
        rt -= in;
        b -= in;
    }
    const double outerL = l - r, outerR = rt + r, outerT = t - r, outerB = b + r;
    const double innerL = l + r, innerR = rt - r, innerT = t + r, innerB = b - r;
    const int top = std::max(clip.Top, static_cast<int>(std::floor(outerT)));
    const int bottom = std::min(clip.Bottom - 1, static_cast<int>(std::ceil(outerB)));
    for (int y = top; y <= bottom; ++y) {
        const double yy = y + raster_detail::EdgeBias;
        if (yy < outerT || yy > outerB) continue;
        // A row through the hole leaves two pieces of the frame.
        if (yy > innerT && yy < innerB && innerL < innerR) {
            raster_detail::PutSpan(y, outerL, innerL, clip, put);
            raster_detail::PutSpan(y, innerR, outerR, clip, put);
        } else {
            raster_detail::PutSpan(y, outerL, outerR, clip, put);
        }
    }
}

} // namespace zyntra
