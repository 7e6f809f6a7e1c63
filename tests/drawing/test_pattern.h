#pragma once
// One test picture drawn through the Canvas interface, so the raster canvas
// and the metafile writer can be compared by eye and by the tests.
#include "platform/canvas.h"

namespace zyntra::testing {

constexpr int kPatternWidth = 320;
constexpr int kPatternHeight = 200;

inline void DrawTestPattern(Canvas& c)
{
    c.Pen() = TPen{};
    c.Brush() = TBrush{};
    c.Brush().Color = clWhite;
    c.Pen().Color = clBlack;
    c.Rectangle(0, 0, kPatternWidth, kPatternHeight);

    // A red horizontal line, a blue vertical one and a green diagonal.
    c.Pen().Color = clRed;
    c.MoveTo(20, 20);
    c.LineTo(300, 20);
    c.Pen().Color = clBlue;
    c.MoveTo(20, 30);
    c.LineTo(20, 180);
    c.Pen().Color = clGreen;
    c.MoveTo(30, 30);
    c.LineTo(130, 130);

    // Filled shapes: a yellow rectangle with a navy outline, an aqua ellipse.
    c.Pen().Color = clNavy;
    c.Brush().Color = clYellow;
    c.Rectangle(150, 40, 210, 80);
    c.Brush().Color = clAqua;
    c.Ellipse(220, 40, 300, 80);

    // A polygon and a thick polyline.
    c.Brush().Color = clFuchsia;
    c.Pen().Color = clPurple;
    c.Polygon({{150, 100}, {200, 100}, {175, 140}});
    c.Pen().Color = clMaroon;
    c.Pen().Width = 3;
    c.Polyline({{220, 100}, {250, 140}, {280, 100}, {300, 140}});
    c.Pen().Width = 1;

    // Dotted and dashed lines.
    c.Pen().Color = clGray;
    c.Pen().Style = psDot;
    c.MoveTo(30, 150);
    c.LineTo(140, 150);
    c.Pen().Style = psDash;
    c.MoveTo(30, 160);
    c.LineTo(140, 160);
    c.Pen().Style = psSolid;

    // Text, transparent and opaque.
    c.Font().Name = "Arial";
    c.Font().Height = -16;
    c.Font().Color = clBlack;
    c.Brush().Style = bsClear;
    c.TextOut(150, 160, "Sync [us]");
    c.Brush().Style = bsSolid;
    c.Brush().Color = clLime;
    c.Font().Color = clNavy;
    c.Font().Style = fsBold;
    c.TextOut(40, 170, "-1.5E+03");
    c.Font().Style = 0;
}

} // namespace zyntra::testing
