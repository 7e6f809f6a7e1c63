#pragma once
// Pixel rules shared by the raster backends, kept free of any toolkit so that
// every backend (and the tests) agree on exactly which pixels a thin line, a
// styled line or an ellipse covers.
#include "platform/graphics.h"

#include <functional>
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

} // namespace zyntra
