#pragma once
// The chart's colours taken from the window's palette, so that it reads as
// well as the controls beside it in a light or a dark theme (or under a
// style sheet): surround and labels in the window's colours, the plot in the
// base colour, frame, grid and data line chosen for contrast against it. The
// stored layout's own colours remain available on request.
//
//   ApplyChartColours(chart, ChartColoursFor(widget->palette()));
//   ApplyChartColours(chart, StoredChartColours());
#include "chart/linavo.h"

#include <QColor>
#include <QPalette>

namespace zyntra {

struct ChartColours
{
    TColor Wind = clBtnFace; // the surround behind caption and axes
    TColor Text = clBlack;   // caption, axis labels and ticks
    TColor Chart = clWhite;  // the plot's background
    TColor Frame = clBlack;  // the plot's frame
    TColor Grid = clGray;    // the dotted grid
    TColor Data = clNavy;    // the measured line
    TColor Shadow = clGrayText;
    TColor ShadowBak = clBtnFace;
};

// The colours the stored layout gives Linavo1.
ChartColours StoredChartColours();
// Colours from a palette, each text at least 4.5:1 against what it is
// drawn on, lines at least 3:1.
ChartColours ChartColoursFor(const QPalette& palette);
// Sets the chart's colours and its axes' (layer 1) and repaints it once;
// line items drawn in the previous data colour take the new one.
void ApplyChartColours(TLinavo& chart, const ChartColours& colours);

// The contrast ratio of two colours by their relative luminance (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

} // namespace zyntra
