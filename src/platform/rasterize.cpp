#include "platform/rasterize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zyntra {

const std::vector<int>& PenDashPattern(TPenStyle style)
{
    // The desktop's cosmetic pen styles, in pixels along the major axis.
    static const std::vector<int> solid;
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

namespace {

// Whether the pixel at position phase of the pattern is drawn with the pen.
bool PatternOn(const std::vector<int>& pattern, int phase)
{
    if (pattern.empty()) return true;
    int total = 0;
    for (int n : pattern)
        total += n;
    int p = phase % total;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (p < pattern[i]) return i % 2 == 0;
        p -= pattern[i];
    }
    return true;
}

} // namespace

void RasterThinLine(TPoint a, TPoint b, const std::vector<int>& pattern, int* phase,
                    const std::function<void(const PixelRun&)>& put)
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
        const bool on = PatternOn(pattern, localPhase);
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

std::vector<RowSpan> EllipseRows(int x1, int y1, int x2, int y2)
{
    std::vector<RowSpan> rows;
    const int l = std::min(x1, x2);
    const int r = std::max(x1, x2);
    const int t = std::min(y1, y2);
    const int b = std::max(y1, y2);
    if (r - l <= 0 || b - t <= 0) return rows;
    const double cx = (l + r) / 2.0;
    const double cy = (t + b) / 2.0;
    const double ra = (r - l) / 2.0;
    const double rb = (b - t) / 2.0;
    rows.reserve(static_cast<std::size_t>(b - t));
    for (int y = t; y < b; ++y) {
        const double d = (y + 0.5 - cy) / rb;
        const double q = 1.0 - d * d;
        if (q < 0) continue;
        const double half = ra * std::sqrt(q) + 1e-9;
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
        const bool hasPrev = i > 0 && rows[i - 1].Y == row.Y - 1;
        const bool hasNext = i + 1 < rows.size() && rows[i + 1].Y == row.Y + 1;
        int inL = row.Left + 1;
        int inR = row.Right - 1;
        if (!hasPrev || !hasNext) {
            inR = inL; // a top or bottom row is outline throughout
        } else {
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

} // namespace zyntra
