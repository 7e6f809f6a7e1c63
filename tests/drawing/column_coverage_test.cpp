// Solid pens on an image gather their spans per pixel column and write each
// pixel once, after the path. The picture must be exactly the one written
// span by span: every case is drawn both ways over a background of varied
// pixels (so a pixel written back wrongly shows) and compared pixel by pixel.
#include "platform/qt/qt_canvas.h"
#include "platform/rasterize.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zyntra {
namespace {

constexpr int W = 150, H = 100;
constexpr QRgb Ink = 0xff102030;

// A background whose every pixel differs from its neighbours and from the ink.
QImage Background(int width = W, int height = H)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xff, (x * 13) & 0xff, (y * 11 + 128) & 0xff));
    return image;
}

// The first pixel where the pictures differ, or nothing.
std::string FirstDifference(const QImage& got, const QImage& want)
{
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got.pixel(x, y)) +
                       " instead of " + std::to_string(want.pixel(x, y));
    return {};
}

// Writes a span as it comes, row by row: the plain writer.
void WriteSpan(QImage& image, const RowSpan& s)
{
    for (int y = s.Y; y < s.Y + s.Rows; ++y)
        for (int x = s.Left; x < s.Right; ++x)
            image.setPixel(x, y, Ink);
}

TRect Within(const TRect& clip)
{
    if (clip.Right <= clip.Left) return {0, 0, W, H};
    return {std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, W), std::min(clip.Bottom, H)};
}

// The path as the shared pixel rules give it, written span by span.
QImage Reference(const std::vector<TPoint>& path, int width, bool closed, const TRect& clip)
{
    QImage image = Background();
    const TRect within = Within(clip);
    if (width > 1) {
        RasterWidePolyline(path.data(), static_cast<int>(path.size()), width, closed, within,
                           [&](const RowSpan& s) { WriteSpan(image, s); });
        return image;
    }
    const auto put = [&](const PixelRun& run) {
        const long long x = run.X, y = run.Y;
        const long long right = run.Horizontal ? x + run.Length : x + 1;
        const long long bottom = run.Horizontal ? y + 1 : y + run.Length;
        for (long long py = std::max<long long>(y, within.Top);
             py < std::min<long long>(bottom, within.Bottom); ++py)
            for (long long px = std::max<long long>(x, within.Left);
                 px < std::min<long long>(right, within.Right); ++px)
                image.setPixel(static_cast<int>(px), static_cast<int>(py), Ink);
    };
    const std::vector<int>& solid = PenDashPattern(psSolid);
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        RasterThinLine(path[i], path[i + 1], solid, nullptr, put);
    if (closed) RasterThinLine(path.back(), path.front(), solid, nullptr, put);
    return image;
}

// A trace as the chart's data pass gives it: `perColumn` points in every
// pixel column from `from` to `to` (either way), noisy within a band.
std::vector<TPoint> Trace(int from, int to, int perColumn, int low, int high, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> y(low, high);
    std::vector<TPoint> path;
    const int step = to >= from ? 1 : -1;
    for (int x = from; x != to + step; x += step)
        for (int k = 0; k < perColumn; ++k)
            path.push_back({x, y(random)});
    return path;
}

std::vector<TPoint> Random(int count, int dx, int dy, int margin, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sx(-dx, dx), sy(-dy, dy);
    std::vector<TPoint> path{{W / 2, H / 2}};
    for (int i = 1; i < count; ++i)
        path.push_back({std::clamp(path.back().X + sx(random), -margin, W + margin),
                        std::clamp(path.back().Y + sy(random), -margin, H + margin)});
    return path;
}

TEST(ColumnCoverage, PathsOnTheCanvasMatchTheirSpansWrittenOneByOne)
{
    struct Case
    {
        const char* name;
        std::vector<TPoint> path;
        bool closed;
        TRect clip; // empty: none
    };
    const int far = 1 << 30;
    const Case cases[] = {
        {"dense noisy trace", Trace(2, W - 3, 12, 10, H - 10, 1), false, {}},
        {"dense trace in a narrow band", Trace(5, W - 6, 30, 45, 52, 2), false, {}},
        {"dense trace going backwards", Trace(W - 3, 2, 8, 5, H - 5, 3), false, {}},
        {"dense trace through the clip", Trace(0, W - 1, 6, -20, H + 20, 4), false, {17, 23, 121, 77}},
        {"sparse trace", Random(25, 30, 40, 0, 5), false, {}},
        {"sparse trace leaving the image", Random(40, 60, 60, 50, 6), false, {}},
        {"sparse trace cut by a clip reaching past the image",
         Random(40, 40, 40, 30, 7),
         false,
         {-10, 30, 90, H + 40}},
        {"closed polygon", {{20, 20}, {120, 30}, {70, 90}, {10, 60}}, true, {}},
        {"closed polygon partly outside", {{-30, 10}, {140, -20}, {170, 80}, {60, 120}}, true, {}},
        {"columns crossed twice, then joined", {{0, 10}, {60, 14}, {0, 60}, {30, 0}, {30, H - 1}}, false, {}},
        {"column stretches one apart",
         {{5, 10},
          {5, 20},
          {8, 20},
          {8, 30},
          {5, 30},
          {5, 21},
          {40, 21},
          {40, 23},
          {41, 23},
          {41, 25},
          {40, 25},
          {40, 27}},
         false,
         {}},
        {"column stretches one apart, closed",
         {{5, 10}, {5, 20}, {8, 20}, {8, 30}, {5, 30}, {5, 21}},
         true,
         {}},
        {"points far off the canvas", {{-far, 50}, {W / 2, 50}, {W / 2, far}, {W / 2 + 1, -far}}, false, {}},
        {"clip outside the image", Trace(0, W - 1, 4, 0, H - 1, 8), false, {W + 10, 0, W + 50, H}},
    };
    // One canvas for every case: what it keeps from one path to the next
    // (the column arrays, the kept shapes) must not leak into the next.
    QtBitmap bmp(W, H);
    Canvas& c = bmp.GetCanvas();
    for (const Case& k : cases) {
        for (int width = 1; width <= 5; ++width) {
            SCOPED_TRACE(std::string(k.name) + ", width " + std::to_string(width));
            bmp.SetImage(Background());
            c.Pen().Width = width;
            c.Pen().Style = psSolid;
            c.Pen().Color = RGBColor(qRed(Ink), qGreen(Ink), qBlue(Ink));
            c.Brush().Style = bsClear;
            if (k.clip.Right > k.clip.Left)
                c.SetClipRect(k.clip);
            else
                c.ResetClip();
            const bool farOff = k.path.front().X == -far;
            if (width == 1 && farOff) continue; // a thin walk of 2^30 pixels
            if (k.closed)
                c.Polygon(k.path.data(), static_cast<int>(k.path.size()));
            else
                c.Polyline(k.path.data(), static_cast<int>(k.path.size()));
            bmp.FinishDrawing();
            EXPECT_EQ(FirstDifference(bmp.Image(), Reference(k.path, width, k.closed, k.clip)), "");
        }
    }
}

// The coverage itself, fed spans by hand: stretches of one column that touch,
// overlap, nest or lie apart; boxes covered densely (written row by row) and
// sparsely (column by column); a clip not at the image's corner.
TEST(ColumnCoverage, SpansInAnyOrderGiveThePixelsOfEachWritten)
{
    struct Case
    {
        const char* name;
        TRect clip;
        std::vector<RowSpan> spans; // {Y, Left, Right, Rows}
    };
    std::vector<RowSpan> dense, sparse;
    std::mt19937 random(11);
    for (int i = 0; i < 400; ++i) {
        const int x = 3 + static_cast<int>(random() % 120), y = 4 + static_cast<int>(random() % 60);
        dense.push_back({y, x, x + 1 + static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 30)});
    }
    for (int i = 0; i < 30; ++i) {
        const int x = 3 + static_cast<int>(random() % 140), y = 4 + static_cast<int>(random() % 80);
        sparse.push_back({y, x, x + 1, 1 + static_cast<int>(random() % 5)});
    }
    // Most of its box covered, with ragged ends in every column.
    std::vector<RowSpan> ragged;
    for (int x = 20; x < 61; ++x)
        ragged.push_back({10 + x % 5, x, x + 1, 20 - x % 3});
    const Case cases[] = {
        {"ragged, dense", {0, 0, W, H}, ragged},
        {"touching below", {0, 0, W, H}, {{10, 4, 6, 5}, {15, 4, 6, 5}}},
        {"touching above", {0, 0, W, H}, {{15, 4, 6, 5}, {10, 4, 6, 5}}},
        {"one row apart", {0, 0, W, H}, {{10, 4, 6, 5}, {16, 4, 6, 5}, {30, 4, 5, 2}, {27, 4, 5, 2}}},
        {"apart, then bridged", {0, 0, W, H}, {{10, 7, 8, 3}, {20, 7, 8, 3}, {40, 7, 8, 3}, {12, 7, 8, 30}}},
        {"nested", {0, 0, W, H}, {{10, 9, 12, 40}, {20, 10, 11, 3}, {5, 8, 13, 60}}},
        {"a row across many columns", {0, 0, W, H}, {{50, 1, W - 1, 1}, {40, 60, 61, 20}}},
        {"a box of 5 columns (not a multiple of 4)", {0, 0, W, H}, {{20, 30, 35, 40}}},
        {"dense, random", {0, 0, W, H}, dense},
        {"sparse, random", {0, 0, W, H}, sparse},
        {"dense within a clip off the corner", {3, 4, 131, 95}, dense},
        {"sparse within a clip off the corner", {3, 4, W, 95}, sparse},
    };
    ColumnCoverage coverage; // one for all: it is kept from path to path
    for (const Case& k : cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (reversed ? ", reversed" : ""));
            std::vector<RowSpan> spans = k.spans;
            if (reversed) std::reverse(spans.begin(), spans.end());
            QImage want = Background(), got = Background();
            for (const RowSpan& s : spans)
                WriteSpan(want, s);
            coverage.Begin(reinterpret_cast<std::uint32_t*>(got.bits()), got.bytesPerLine() / 4, Ink, k.clip);
            for (const RowSpan& s : spans)
                coverage(s);
            coverage.Finish();
            EXPECT_EQ(FirstDifference(got, want), "");
        }
    }
}

} // namespace
} // namespace zyntra
