/*
 * Saves the chart as a picture file chosen in a save dialog. The dialog's filter index selects a
 * format and PNG scale from a fixed table, but an extension typed in the file name takes
 * precedence. SaveChartPicture sends extensions the chart's own formats do not know to Qt's image
 * writer, by way of a rendered PNG, and refuses the rest with a message. For known formats it
 * settles the file name and confirms replacing another existing file. It then writes a run picture
 * with summary lines, or a plain one when there are none.
 */
#include "app/picture_saving.h"

#include "app/run_chart.h"

#include "app/core/atomic_file.h"
#include "app/stored_settings.h"
#include "chart/linavo.h"
#include "chart/linavo_export.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cctype>

#include <filesystem>
#include <iterator>
#include <system_error>

namespace zyntra {

namespace {

// The formats and PNG scales of the dialog's filters 1 to 6; "All files" (7)
// writes WMF.
constexpr struct
{
    TPictureFormat Format;
    int Scale;
} kFilters[] = {{pfWmf, 1}, {pfSvg, 1}, {pfPdf, 1}, {pfPng, 1}, {pfPng, 2}, {pfPng, 4}};

// Turns the dialog's 1-based filter index into a table index: 5 gives 4 (PNG at 2x), while 7 ("All
// files"), 0 or anything past the table gives -1.
int FilterSlot(const SaveDialogResult& chosen)
{
    const int index = chosen.FilterIndex - 1;
    return index >= 0 && index < static_cast<int>(std::size(kFilters)) ? index : -1;
}

} // namespace

SaveDialogOptions SaveDialogPictureOptions()
{
    SaveDialogOptions options = SaveDialogPictureSettings();
    options.Filter = "WMF files|*.wmf|SVG files|*.svg|PDF files|*.pdf|PNG files|*.png|"
                     "PNG files at 2x|*.png|PNG files at 4x|*.png|All files|*.*";
    // The stored "*.bmp" would give a name the picture is never written under.
    options.DefaultExt = ".wmf";
    options.FilterIndex = 1;
    return options;
}

// For example, "a.svg" saved under filter 4 gives SVG; a name with no known extension under filter
// 7 falls back to WMF.
TPictureFormat ChosenPictureFormat(const SaveDialogResult& chosen)
{
    TPictureFormat format = pfWmf;
    if (PictureFormatOfName(chosen.FileName, format)) return format;
    const int slot = FilterSlot(chosen);
    return slot >= 0 ? kFilters[slot].Format : pfWmf;
}

// The scale comes only from the filter, so "x.png" saved under filter 1 (WMF) is written at scale
// 1, and under filter 6 at scale 4.
int ChosenPngScale(const SaveDialogResult& chosen)
{
    const int slot = FilterSlot(chosen);
    return slot >= 0 && kFilters[slot].Format == pfPng ? kFilters[slot].Scale : 1;
}

namespace {

// Each char goes through unsigned char so that bytes above 127 never reach tolower as negative
// values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool QtWritesImageFormat(const std::string& extension)
{
    return QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(extension));
}

// The chart as a PNG, converted by Qt's image writer into Format.
std::string SaveAsQtImage(TLinavo& chart, const std::string& fileName, const std::string& format)
{
    // The chart is drawn once as a PNG at scale 1 and decoded, so every Qt-written format gets the
    // chart at its base size.
    const std::vector<std::uint8_t> png = RenderPicture(chart, pfPng, false, 1);
    QImage image;
    if (!image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"))
        throw EFCreateError("Cannot create file " + fileName + ": the chart could not be drawn");
    // The image is encoded into memory first, so a writer error throws before any file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(format));
    if (!writer.write(image))
        throw EFCreateError("Cannot create file " + fileName + ": " + writer.errorString().toStdString());
    SaveFileAtomically(fileName, bytes.toStdString());
    return fileName;
}

} // namespace

std::string UnknownPictureExtensionText(const std::string& extension)
{
    std::string qtFormats;
    // PNG is skipped here because the message already names .png.
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) {
        const std::string name = f.toStdString();
        if (name == "png") continue;
        qtFormats += (qtFormats.empty() ? "" : ", ") + name;
    }
    return "Pictures cannot be saved as \"." + extension +
           "\". Choose a name ending in .wmf, .svg, .pdf or .png" +
           (qtFormats.empty() ? std::string() : ", or in one of these image formats: " + qtFormats) +
           ". Nothing was written.";
}

std::string SaveChartPicture(TLinavo& chart, const std::string& initialDir, const std::string& suggestedName,
                             const std::vector<std::string>& infoLines, int limitUs)
{
    SaveDialogOptions options = SaveDialogPictureOptions();
    options.InitialDir = initialDir;
    options.FileName = suggestedName;
    const SaveDialogResult chosen = chart.Context().Ask().SaveFile(options);
    if (!chosen.Accepted || chosen.FileName.empty()) return {};
    // "Run.JPG" gives "jpg" once the leading dot is removed.
    std::string extension = Lower(LastExtension(chosen.FileName));
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    TPictureFormat known = pfWmf;
    // A name without an extension skips this branch, and its format then comes from the filter.
    if (!extension.empty() && !PictureFormatOfName(chosen.FileName, known)) {
        if (QtWritesImageFormat(extension)) return SaveAsQtImage(chart, chosen.FileName, extension);
        chart.Context().Ask().ShowMessage(UnknownPictureExtensionText(extension));
        return {};
    }
    const TPictureFormat format = ChosenPictureFormat(chosen);
    const std::string name = PictureFileName(chosen.FileName, format);
    // The dialog asked about the name chosen; a different one that exists is
    // not replaced without asking too.
    std::error_code ec;
    // With the error code, exists does not throw; a failed check counts as the file being absent.
    if (name != chosen.FileName && std::filesystem::exists(name, ec) &&
        chart.Context().Ask().Confirm(name + " already exists.\nDo you want to replace it?") !=
            DialogAnswer::Yes)
        return {};
    const int scale = format == pfPng ? ChosenPngScale(chosen) : 1;
    if (!infoLines.empty()) return SaveRunPicture(chart, chosen.FileName, format, scale, infoLines, limitUs);
    return SavePicture(chart, chosen.FileName, format, false, scale);
}

} // namespace zyntra
