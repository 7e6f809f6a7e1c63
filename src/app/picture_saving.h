#pragma once
// "Save picture" of the main window: the operator picks a file name in
// SaveDialogPicture, and the chart writes its picture there in colour.
#include "chart/qt/linavo_picture.h"
#include "platform/dialogs.h"

#include <string>

namespace zyntra {

class TLinavo;

// SaveDialogPicture: the stored settings with the picture formats of today
// after WMF ("WMF files|*.wmf|SVG files|*.svg|PDF files|*.pdf|PNG files|*.png|
// PNG files at 2x|*.png|PNG files at 4x|*.png|All files|*.*") and ".wmf" as
// the extension a name without one gets.
SaveDialogOptions SaveDialogPictureOptions();

// The format of a name chosen in that dialog: the one its extension names,
// else the one of the filter it was chosen with, else WMF.
TPictureFormat ChosenPictureFormat(const SaveDialogResult& chosen);
// The scale of a PNG: 2 or 4 when chosen with the filter of that scale, else 1.
int ChosenPngScale(const SaveDialogResult& chosen);

// Runs SaveDialogPicture, started in initialDir (empty: the dialog's own
// choice), and writes the chart's picture in the chosen format and in colour.
// Returns the name written, or an empty string when the operator cancels or
// declines to replace a file. Errors of writing propagate (EVexoError
// "Cannot create file <name>", "Stream write error").
std::string SaveChartPicture(TLinavo& chart, const std::string& initialDir = {});

} // namespace zyntra
