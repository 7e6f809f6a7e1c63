#include "app/picture_saving.h"

#include "app/stored_settings.h"
#include "chart/linavo.h"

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

TPictureFormat ChosenPictureFormat(const SaveDialogResult& chosen)
{
    TPictureFormat format = pfWmf;
    if (PictureFormatOfName(chosen.FileName, format)) return format;
    const int slot = FilterSlot(chosen);
    return slot >= 0 ? kFilters[slot].Format : pfWmf;
}

int ChosenPngScale(const SaveDialogResult& chosen)
{
    const int slot = FilterSlot(chosen);
    return slot >= 0 && kFilters[slot].Format == pfPng ? kFilters[slot].Scale : 1;
}

std::string SaveChartPicture(TLinavo& chart, const std::string& initialDir)
{
    SaveDialogOptions options = SaveDialogPictureOptions();
    options.InitialDir = initialDir;
    const SaveDialogResult chosen = AppDialogs().SaveFile(options);
    if (!chosen.Accepted || chosen.FileName.empty()) return {};
    const TPictureFormat format = ChosenPictureFormat(chosen);
    const std::string name = PictureFileName(chosen.FileName, format);
    // The dialog asked about the name chosen; a different one that exists is
    // not replaced without asking too.
    std::error_code ec;
    if (name != chosen.FileName && std::filesystem::exists(name, ec) &&
        AppDialogs().Confirm(name + " already exists.\nDo you want to replace it?") != DialogAnswer::Yes)
        return {};
    return SavePicture(chart, chosen.FileName, format, false, format == pfPng ? ChosenPngScale(chosen) : 1);
}

} // namespace zyntra
