#pragma once
// "Save picture" of the main window: the operator picks a file name in
// SaveDialogPicture, and the chart writes its picture there in colour.
#include "chart/qt/linavo_picture.h"
#include "platform/dialogs.h"

#include <string>
#include <vector>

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

// Asks through the chart's services (its program's dialogs): runs
// SaveDialogPicture, started in initialDir (empty: the dialog's own
// choice) with suggestedName, and writes the chart's picture in the chosen
// format and in colour. A name whose extension is none of the picture
// formats is written as that image format where Qt's image writer knows it,
// and refused with the list of formats otherwise: never under another name.
// Returns the name written, or an empty string when the operator cancels,
// declines to replace a file or the name is refused. Errors of writing
// propagate (EVexoError "Cannot create file <name>: <cause>", "Stream write
// error: <name>: <cause>").
// InfoLines, when given, go under the chart's caption on a taller picture,
// and LimitUs draws the tolerance's lines there (see SaveRunPicture).
std::string SaveChartPicture(TLinavo& chart, const std::string& initialDir = {},
                             const std::string& suggestedName = {},
                             const std::vector<std::string>& infoLines = {}, int limitUs = 0);

// The message for a name whose extension no writer knows.
std::string UnknownPictureExtensionText(const std::string& extension);

} // namespace zyntra
