// Wide solid pens on the raster canvas are drawn by the project's own
// rasteriser; Qt's stroker, with the caps and joins the canvas used to ask
// it for, is the reference: every pixel one of them sets lies within a pixel
// of one the other sets.
#include "platform/qt/qt_canvas.h"
#include "platform/rasterize.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace zyntra {
namespace {

// All helpers share this image size. `Ink` reports no ink outside it, so neighbour checks at the
// border need no guard.
constexpr int W = 120, H = 90;

// Qt's own stroke of the path, without antialiasing, through pixel centres.
QImage QtStroke(const std::vector<TPoint>& path, int width, bool closed)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Widths up to 2 get bevel joins and wider pens get round joins, matching the caps and joins
    // the canvas is compared against.
    const Qt::PenJoinStyle join = width <= 2 ? Qt::BevelJoin : Qt::RoundJoin;
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, join));
    QPolygonF poly;
    // The half-pixel offset puts each integer point at a pixel centre, which is where the canvas
    // places its coordinates.
    for (const TPoint& pt : path)
        poly << QPointF(pt.X + 0.5, pt.Y + 0.5);
    if (closed)
        p.drawPolygon(poly);
    else
        p.drawPolyline(poly);
    return image;
}

QImage CanvasStroke(const std::vector<TPoint>& path, int width, bool closed)
{
    QtBitmap bmp(W, H);
    Canvas& c = bmp.GetCanvas();
    c.Pen().Width = width;
    c.Pen().Color = clBlack;
    // With a clear brush a polygon leaves only its outline, which is what the Qt reference draws.
    c.Brush().Style = bsClear;
    if (closed)
        c.Polygon(path.data(), static_cast<int>(path.size()));
    else
        c.Polyline(path.data(), static_cast<int>(path.size()));
    return bmp.Image().copy();
}

bool Ink(const QImage& image, int x, int y)
{
    // A pixel darker than mid-grey counts as ink. Both renderers draw black on white, so the
    // threshold only separates the two colours.
    return x >= 0 && y >= 0 && x < W && y < H && qGray(image.pixel(x, y)) < 128;
}

// A pixel of `a` with no pixel of `b` within one pixel, or none.
std::string Stray(const QImage& a, const QImage& b)
{
    // This finds the first inked pixel of `a`, scanning rows top to bottom, that has no inked
    // pixel of `b` anywhere in its 3×3 neighbourhood. Running it both ways gives a symmetric
    // tolerance of one pixel.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!Ink(a, x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = Ink(b, x + dx, y + dy);
            if (!near) return std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

TEST(WidePen, RandomPathsLieWithinAPixelOfQtsStroke)
{
    struct Shape
    {
        const char* name;
        int dxRange, dyRange; // step sizes
        bool leaveImage;      // points up to 40 pixels outside the image
    };
    const Shape shapes[] = {
        {"flat", 40, 3, false},       {"steep", 3, 40, false},
        {"reversing", 30, 30, false}, {"clipped at the edges", 60, 60, true},
        {"short steps", 2, 2, false},
    };
    // A fixed seed makes every run draw the same paths, and the failure message prints the failing
    // path so it can be reproduced.
    std::mt19937 rng(7);
    for (const Shape& shape : shapes) {
        for (int width = 2; width <= 5; ++width) {
            for (int round = 0; round < 12; ++round) {
                // With a margin of 4, start points fall in [0, W-1] × [0, H-1], and later points
                // may stray to -4…W+4. With 40, starts range over -36…W+35 and later points over
                // -40…W+40, which exercises clipping at the edges.
                const int margin = shape.leaveImage ? 40 : 4;
                std::uniform_int_distribution<int> px(-margin + 4, W + margin - 5),
                    py(-margin + 4, H + margin - 5);
                std::uniform_int_distribution<int> sx(-shape.dxRange, shape.dxRange),
                    sy(-shape.dyRange, shape.dyRange);
                std::vector<TPoint> path{{px(rng), py(rng)}};
                // Paths have 2 to 7 points, so each length occurs twice in the 12 rounds.
                const int n = 2 + round % 6;
                for (int i = 1; i < n; ++i)
                    path.push_back({std::clamp(path.back().X + sx(rng), -margin, W + margin),
                                    std::clamp(path.back().Y + sy(rng), -margin, H + margin)});
                // Rounds 3, 7 and 11 close the path, testing polygon outlines and the join at the
                // start.
                const bool closed = round % 4 == 3;
                const QImage mine = CanvasStroke(path, width, closed), qt = QtStroke(path, width, closed);
                std::string where;
                for (const TPoint& pt : path)
                    where += "(" + std::to_string(pt.X) + "," + std::to_string(pt.Y) + ")";
                // Both directions are checked: the canvas sets nothing Qt would not, and misses
                // nothing Qt sets.
                EXPECT_EQ(Stray(mine, qt), "") << shape.name << ", width " << width << ", path " << where;
                EXPECT_EQ(Stray(qt, mine), "") << shape.name << ", width " << width << ", path " << where;
            }
        }
    }
}

// For a horizontal line at y = 40 with width w, column 50 must hold exactly w inked rows. For
// example, width 2 covers rows 39 and 40. The round end reaches the end point (100, 40) but not w
// pixels beyond it.
TEST(WidePen, EvenWidthsCoverAsManyRowsAsTheyAreWide)
{
    for (int width = 2; width <= 6; ++width) {
        const QImage image = CanvasStroke({{10, 40}, {100, 40}}, width, false);
        int rows = 0;
        for (int y = 0; y < H; ++y)
            rows += Ink(image, 50, y);
        EXPECT_EQ(rows, width) << width;
        EXPECT_TRUE(Ink(image, 100, 40)) << "the round end covers the end point";
        EXPECT_FALSE(Ink(image, 100 + width, 40)) << width;
    }
}

TEST(WidePen, FramesOfRectanglesMatchQtsSquareStroke)
{
    for (int width = 2; width <= 5; ++width) {
        for (bool inside : {false, true}) {
            QtBitmap bmp(W, H);
            Canvas& c = bmp.GetCanvas();
            c.Pen().Width = width;
            c.Pen().Style = inside ? psInsideFrame : psSolid;
            c.Brush().Style = bsClear;
            c.Rectangle(10, 12, 70, 50);
            QImage qt(W, H, QImage::Format_RGB32);
            qt.fill(Qt::white);
            QPainter p(&qt);
            p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            // The Qt rectangle runs through the centres of pixels 10…69 and 12…49, matching
            // `Rectangle(10, 12, 70, 50)` with exclusive right and bottom edges.
            QRectF r(10.5, 12.5, 59, 37);
            if (inside)
                r.adjust((width - 1) / 2.0, (width - 1) / 2.0, -(width - 1) / 2.0, -(width - 1) / 2.0);
            p.drawRect(r);
            // The painter is ended before the image is compared.
            p.end();
            const QImage mine = bmp.Image().copy();
            EXPECT_EQ(Stray(mine, qt), "") << width << (inside ? " inside" : "");
            EXPECT_EQ(Stray(qt, mine), "") << width << (inside ? " inside" : "");
            EXPECT_FALSE(Ink(mine, 40, 30)) << "the frame leaves its inside alone";
        }
    }
}

TEST(WidePen, ClipAndExclusiveOrStillApply)
{
    QtBitmap bmp(W, H);
    Canvas& c = bmp.GetCanvas();
    c.Pen().Width = 4;
    // Only columns 20…59 may be painted, so the wide line must show at x = 40 and not at 10 or 70.
    c.SetClipRect({20, 0, 60, H});
    c.MoveTo(0, 30);
    c.LineTo(W - 1, 30);
    EXPECT_FALSE(Ink(bmp.Image(), 10, 30));
    EXPECT_TRUE(Ink(bmp.Image(), 40, 30));
    EXPECT_FALSE(Ink(bmp.Image(), 70, 30));
    c.ResetClip();
    // Drawn twice in exclusive-or, a wide line leaves no trace.
    c.Pen().Mode = pmXor;
    c.Pen().Color = clWhite;
    c.MoveTo(10, 60);
    c.LineTo(100, 70);
    // XOR of white on white gives zero, which is black. A second identical stroke turns every
    // pixel it touched back to white.
    EXPECT_TRUE(Ink(bmp.Image(), 55, 65)) << "white on white in exclusive-or is black";
    c.MoveTo(10, 60);
    c.LineTo(100, 70);
    // Rows 50 and below contain only the XOR line, which runs from y 60 to 70 with a pen width of
    // 4. The first inked pixel stops the test.
    for (int x = 0; x < W; ++x)
        for (int y = 50; y < H; ++y)
            ASSERT_FALSE(Ink(bmp.Image(), x, y)) << x << "," << y;
}

// Upright stretches (the columns of a dense trace) are filled a column block
// at a time; the pixels must still be exactly those whose centre, sampled as
// the edge rule says, lies within half the width of a segment of the path.
TEST(WidePen, UprightColumnsCoverExactlyTheirPixels)
{
    struct Case
    {
        const char* name;
        std::vector<TPoint> path;
        // A default rectangle has `Right` not greater than `Left`, which the test reads as no
        // clip.
        TRect clip; // empty: the whole image
    };
    const Case cases[] = {
        {"down", {{30, 10}, {30, 70}}, {}},
        {"up", {{30, 70}, {30, 10}}, {}},
        {"a column of reversing points", {{40, 40}, {40, 12}, {40, 75}, {40, 30}, {41, 33}}, {}},
        {"columns joined by steps", {{20, 50}, {20, 20}, {21, 22}, {21, 80}, {22, 79}, {22, 5}}, {}},
        {"through the image's top and bottom", {{50, -30}, {50, H + 30}, {51, H + 30}, {51, -5}}, {}},
        {"cut by the clip", {{60, 5}, {60, 85}, {61, 85}, {61, 5}}, {0, 20, W, 61}},
        {"one row tall", {{70, 40}, {70, 41}, {70, 40}}, {}},
    };
    // Pixel (x, y) is sampled just right of and below its integer point, which breaks ties at
    // exactly half the width. For a vertical line at x = 30 with width 2, pixel 29 lies 0.999 away
    // and is inside, while pixel 31 lies 1.001 away and is outside. That gives exactly two
    // columns.
    constexpr double bias = 1.0 / 1024;
    for (const Case& k : cases) {
        for (int width = 2; width <= 5; ++width) {
            QtBitmap bmp(W, H);
            Canvas& c = bmp.GetCanvas();
            c.Pen().Width = width;
            c.Pen().Color = clBlack;
            const bool clipped = k.clip.Right > k.clip.Left;
            if (clipped) c.SetClipRect(k.clip);
            c.Polyline(k.path.data(), static_cast<int>(k.path.size()));
            const QImage mine = bmp.Image().copy();
            const double r = width / 2.0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    bool inside = false;
                    const double px = x + bias, py = y + bias;
                    for (std::size_t i = 0; i + 1 < k.path.size() && !inside; ++i) {
                        const TPoint a = k.path[i], b = k.path[i + 1];
                        // Distance from the segment: projection clamped to its ends.
                        const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
                        // The projection is clamped to [0, 1], so distances past an end are
                        // measured to the end point itself, giving round caps. A zero-length
                        // segment from repeated points falls back to its first point.
                        const double t =
                            len2 > 0 ? std::clamp(((px - a.X) * dx + (py - a.Y) * dy) / len2, 0.0, 1.0) : 0;
                        const double ex = px - (a.X + t * dx), ey = py - (a.Y + t * dy);
                        inside = ex * ex + ey * ey <= r * r;
                    }
                    // Clip edges are exclusive on the right and bottom, as in `SetClipRect`.
                    if (clipped &&
                        (x < k.clip.Left || x >= k.clip.Right || y < k.clip.Top || y >= k.clip.Bottom))
                        inside = false;
                    // `ASSERT` stops at the first wrong pixel rather than reporting thousands.
                    ASSERT_EQ(Ink(mine, x, y), inside)
                        << k.name << ", width " << width << ", pixel " << x << "," << y;
                }
        }
    }
}

// The canvas keeps the shapes of the segments it drew and places them again;
// a trace of short steps drawn with one width after another on the same
// canvas covers exactly the pixels the rasteriser gives each width afresh.
TEST(WidePen, KeptSegmentShapesFollowTheWidthInUse)
{
    std::vector<TPoint> trace;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-40, 40);
    int y = H / 2;
    // Each column gets three points whose vertical steps shrink as ±40, ±20 and ±13, clamped to
    // rows 2…H-3. This makes a dense trace of short, mostly upright segments.
    for (int x = 2; x < W - 2; ++x)
        for (int k = 0; k < 3; ++k) {
            y = std::clamp(y + step(random) / (k + 1), 2, H - 3);
            trace.push_back({x, y});
        }
    QtBitmap bmp(W, H);
    Canvas& c = bmp.GetCanvas();
    c.Pen().Color = clBlack;
    // The width returns to 2 between other widths, so segment shapes kept for one width must not
    // be reused for another.
    for (int width : {2, 3, 2, 5, 2, 4}) {
        SCOPED_TRACE(width);
        c.Brush().Color = clWhite;
        // Clearing to white removes the previous width's drawing before the next comparison.
        c.FillRect({0, 0, W, H});
        c.Pen().Width = width;
        c.Polyline(trace.data(), static_cast<int>(trace.size()));
        std::vector<bool> want(W * H, false);
        // The rasteriser is run afresh with an open path and the whole image as clip. Each span it
        // reports fills `Rows` rows from `Y`, over columns `Left` to `Right-1`.
        RasterWidePolyline(trace.data(), static_cast<int>(trace.size()), width, false, {0, 0, W, H},
                           [&want](const RowSpan& s) {
                               for (int r = s.Y; r < s.Y + s.Rows; ++r)
                                   for (int x = s.Left; x < s.Right; ++x)
                                       want[static_cast<std::size_t>(r * W + x)] = true;
                           });
        const QImage mine = bmp.Image().copy();
        int differing = 0;
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px)
                differing += Ink(mine, px, py) != want[static_cast<std::size_t>(py * W + px)];
        // The canvas must match the fresh rasterisation pixel for pixel, with no tolerance.
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
} // namespace zyntra
