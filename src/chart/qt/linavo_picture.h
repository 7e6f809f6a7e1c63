#pragma once
// The chart saved as a picture in the formats of today's documents besides
// the Windows metafile: SVG and PDF as vector graphics, PNG as the screen's
// pixels. All are drawn by the chart's own painting steps (the same as
// SaveMetafile) at the chart's size, one pixel being 1/96 inch, and written
// atomically.
#include "chart/linavo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyntra {

enum TPictureFormat
{
    pfWmf,
    pfSvg,
    pfPdf,
    pfPng
};

// ".wmf", ".svg", ".pdf", ".png".
const char* PictureExtension(TPictureFormat format);
// The format the last extension of the file name names (any letter case);
// false for other extensions and none.
bool PictureFormatOfName(const std::string& fileName, TPictureFormat& format);
// The name a picture of that format is written under: the last extension of
// the file-name part replaced by the format's (see MetafileName).
std::string PictureFileName(const std::string& fileName, TPictureFormat format);

// The whole file of a picture of the chart. Black and white as SaveMetafile
// has it. A PNG is drawn with `pngScale` (1, 2 or 4) pixels per chart pixel,
// lines and text scaled with it, and keeps the chart's size in inches; the
// other formats ignore it. The chart on screen is left as it is. Throws
// EVexoError when Qt cannot draw the picture.
std::vector<std::uint8_t> RenderPicture(TCustomLinavo& chart, TPictureFormat format, bool blackAndWhite,
                                        int pngScale = 1);

// Renders the picture and writes it to PictureFileName(fileName, format),
// which it returns. Throws EVexoError "Cannot create file <name>: <cause>"
// or "Stream write error: <name>: <cause>"; an earlier file of that name is
// then left as it was.
std::string SavePicture(TCustomLinavo& chart, const std::string& fileName, TPictureFormat format,
                        bool blackAndWhite, int pngScale = 1);

} // namespace zyntra
