// The Qt raster canvas on real bitmaps: the desktop's pixel conventions.
#include "platform/canvas.h"
#include "platform/qt/qt_canvas.h"

#include <gtest/gtest.h>

namespace zyntra {
namespace {

class RasterCanvas : public ::testing::Test
{
  protected:
    std::unique_ptr<TBitmap> bmp = CreateBitmap(40, 30);
    Canvas& c = bmp->GetCanvas();
};

TEST_F(RasterCanvas, LineLeavesOutItsEndPixel)
{
    c.Pen().Color = clRed;
    c.MoveTo(2, 5);
    c.LineTo(10, 5);
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(c.GetPixel(x, 5), clRed) << x;
    EXPECT_EQ(c.GetPixel(10, 5), clWhite);
    EXPECT_EQ(c.GetPixel(1, 5), clWhite);
    EXPECT_EQ(c.PenPos(), (TPoint{10, 5}));
}

TEST_F(RasterCanvas, RectangleCoversUpToButNotIncludingSecondCorner)
{
    c.Pen().Color = clBlue;
    c.Brush().Color = clLime;
    c.Rectangle(3, 4, 9, 8);
    EXPECT_EQ(c.GetPixel(3, 4), clBlue);
    EXPECT_EQ(c.GetPixel(8, 7), clBlue);
    EXPECT_EQ(c.GetPixel(9, 7), clWhite);
    EXPECT_EQ(c.GetPixel(8, 8), clWhite);
    EXPECT_EQ(c.GetPixel(4, 5), clLime);
    EXPECT_EQ(c.GetPixel(7, 6), clLime);
}

} // namespace
} // namespace zyntra
