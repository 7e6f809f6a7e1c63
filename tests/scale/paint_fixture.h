#pragma once
// An owner-drawn axis on a real raster bitmap, and a check that a text sits
// at a given place, compared with the same text drawn alone.
#include "scale/scale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zyntra {

inline constexpr TColor White = clWhite;

// An owner-drawn axis on a fresh white bitmap, painted there by Draw.
struct PaintFixture : ::testing::Test
{
    std::unique_ptr<TBitmap> bitmap;
    std::unique_ptr<TScale> scale;
    // Where Draw paints the axis: the canvas and its control's place on it.
    Canvas* target = nullptr;
    TPoint origin;

    TScale& A() { return *scale; }
    void Aim(Canvas& canvas, int x, int y)
    {
        target = &canvas;
        origin = {x, y};
    }
    void Draw() { A().Paint(*target, origin); }

    // A new axis each time, so no setting carries over between cases.
    void Prepare(TScaleType type, int width, int height, bool transparent = true)
    {
        bitmap = CreateBitmap(width + 20, height + 20);
        scale = std::make_unique<TScale>();
        TScale& axis = *scale;
        axis.SetPaintLock(true);
        axis.SetOwnerDrawn(true);
        axis.SetTransparent(transparent);
        axis.SetBounds(0, 0, width, height);
        axis.SetScaleType(type);
        axis.SetRangeLow(0);
        axis.SetRangeHigh(1);
        Aim(bitmap->GetCanvas(), 0, 0);
    }

    Canvas& C() { return bitmap->GetCanvas(); }
    TColor Pixel(int x, int y) { return bitmap->GetCanvas().GetPixel(x, y); }
};

// Draws text alone at (0, 0) with the axis font, for comparison.
inline std::unique_ptr<TBitmap> Reference(const TFont& font, const std::string& text)
{
    auto ref = CreateBitmap(200, 60);
    Canvas& c = ref->GetCanvas();
    c.Font() = font;
    c.Brush().Style = bsClear;
    c.TextOut(0, 0, text);
    return ref;
}

// True when the w × h block of `canvas` at (left, top) equals the reference
// text; the reference must carry ink, so that a misplaced label cannot pass.
inline ::testing::AssertionResult TextAt(Canvas& canvas, int left, int top, const TFont& font,
                                         const std::string& text)
{
    auto ref = Reference(font, text);
    Canvas& r = ref->GetCanvas();
    const int w = r.TextWidth(text), h = r.TextHeight(text);
    int ink = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TColor want = r.GetPixel(x, y);
            if (want != White) ++ink;
            if (canvas.GetPixel(left + x, top + y) != want)
                return ::testing::AssertionFailure()
                       << "\"" << text << "\" differs at (" << left + x << ", " << top + y << ")";
        }
    }
    if (ink == 0) return ::testing::AssertionFailure() << "reference of \"" << text << "\" has no ink";
    return ::testing::AssertionSuccess();
}

} // namespace zyntra
