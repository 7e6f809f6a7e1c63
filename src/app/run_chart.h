#pragma once
// A whole run on the window's chart: its samples drawn as the measurement
// draws them (a missed sample breaks the line), the views the review offers
// (any span of sample numbers, the last N samples, the whole run), the
// tolerance's two labelled limit lines, and the picture of a run that says
// what it shows (its summary under the caption). Used by the window and by
// `zyntractl plot`, so that both draw a run alike.
//
//   DrawRun(chart, reading.Run.Records);
//   ShowSampleSpan(chart, 0, reading.Run.SampleCount - 1);
//   SetLimitLines(chart, 50);                      // +-50 us; 0 removes them
//   SaveRunPicture(chart, "run.pdf", pfPdf, 1, RunSummaryLines(run, "run.dat", 50), 50);
#include "app/core/sync_measurement.h"
#include "chart/linavo.h"
#include "chart/qt/linavo_picture.h"

#include <string>
#include <vector>

namespace zyntra {

// Clears the chart and draws the drawn records in order: a move to the first
// of each unbroken stretch, a line to every other one.
void DrawRun(TCustomLinavo& chart, const std::vector<SampleRecord>& records);

// Shows the sample numbers From..To (exactly that span along x) with the
// offsets drawn there, fitted as the live view fits its data: 5 % of their
// height above and below, 1 us each way when they are all equal. A span
// without data keeps the y range.
void ShowSampleSpan(TCustomLinavo& chart, double from, double to);

// The span of the data's sample numbers (false when the chart has none).
bool DataSpan(const TCustomLinavo& chart, double& first, double& last);

// Two dashed lines at +-LimitUs across the plot, labelled "+50 us" and
// "-50 us" at their right end, drawn after the data on screen and in every
// picture of the chart. 0 takes them away. They take the chart's
// OnDataRendered event.
void SetLimitLines(TCustomLinavo& chart, int limitUs);
inline constexpr TColor kLimitLineColor = clRed;

// Writes the chart's picture (see SavePicture) with InfoLines under its
// caption, on a taller picture so that nothing of the chart is covered; the
// chart on screen is left as it is. Returns the name written.
std::string SaveRunPicture(TCustomLinavo& chart, const std::string& fileName, TPictureFormat format,
                           int pngScale, const std::vector<std::string>& infoLines, int limitUs);

} // namespace zyntra
