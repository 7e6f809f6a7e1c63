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

// Whether the pixel at position phase of the pattern is drawn with the pen;
// total is the pattern's length.
bool PatternOn(const std::vector<int>& pattern, int total, int phase)
{
    if (pattern.empty()) return true;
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
    int total = 0;
    for (int n : pattern)
        total += n;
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
        const bool on = PatternOn(pattern, total, localPhase);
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

namespace {

// Centres exactly on an edge are sampled a little below and to the right,
// which puts them inside on the top and left edges and outside on the others.
constexpr double EdgeBias = 1.0 / 1024;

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
void PutSpan(int y, double left, double right, const TRect& clip,
             const std::function<void(const RowSpan&)>& put, int rows = 1)
{
    const int top = std::max(y, clip.Top), bottom = std::min(y + rows, clip.Bottom);
    if (top >= bottom) return;
    // Pixel x counts when x + EdgeBias lies within [left, right].
    const int first = std::max(clip.Left, static_cast<int>(std::ceil(left - EdgeBias)));
    const int last = std::min(clip.Right - 1, static_cast<int>(std::floor(right - EdgeBias)));
    if (first <= last) put({top, first, last + 1, bottom - top});
}

} // namespace

void RasterWidePolyline(const TPoint* points, int count, int width, bool closed, const TRect& clip,
                        const std::function<void(const RowSpan&)>& put)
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
        const Capsule capsule(a, b, r);
        // Each segment covers its own rows; a joint's disc is the end of both.
        const int top = std::max(clip.Top, static_cast<int>(std::floor(std::min(a.Y, b.Y) - r)));
        const int bottom = std::min(clip.Bottom - 1, static_cast<int>(std::ceil(std::max(a.Y, b.Y) + r)));
        // An upright segment's rows between its ends (sampled just below
        // the row's centre) all meet the disc's full width: one span.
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
    double l = x1, t = y1, rt = x2 - 1, b = y2 - 1;
    if (inset) {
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
        const double yy = y + EdgeBias;
        if (yy < outerT || yy > outerB) continue;
        // A row through the hole leaves two pieces of the frame.
        if (yy > innerT && yy < innerB && innerL < innerR) {
            PutSpan(y, outerL, innerL, clip, put);
            PutSpan(y, innerR, outerR, clip, put);
        } else {
            PutSpan(y, outerL, outerR, clip, put);
        }
    }
}

} // namespace zyntra
