#pragma once
// Mark symbols of ikMark items.
#include "platform/canvas.h"

namespace zyntra {

// Draws mark `code` centred on (x, y) in the pen colour. Codes below 48 are
// symbols at most 9 pixels across:
//   0 a pixel; 1..3 plus signs and 4..6 diagonal crosses of radius 2..4;
//   7..9 filled squares of half-size 1..3; 10..12 hollow squares of half-size
//   2..4; 13..15 filled diamonds of radius 1..3; 16, 17 hollow circles of
//   radius 2, 3; 18 a filled circle of radius 3; 19 a hollow diamond of
//   radius 3; 20..22 filled circles of radius 1, 2, 4; 23..25 filled and
//   29..31 hollow triangles pointing up, 26..28 filled and 32..34 hollow
//   triangles pointing down, radius 2..4; 35, 36 stars (plus and cross) of
//   radius 3, 4; 37 a small diagonal cross; 38 a vertical bar; 39 a hollow
//   circle of radius 4; 40..42 horizontal and 43..45 vertical dashes of
//   half-length 2..4; 46 a circle and 47 a square of radius 3 around a dot.
// Codes 48 and above draw the character of that code in the Windows
// character set (Windows-1252) in the canvas font, centred.
// Pen width and brush are left as they were.
void DrawMark(Canvas& canvas, int code, int x, int y);

} // namespace zyntra
