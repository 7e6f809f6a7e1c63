#include "app/picture_saving.h"

#include "app/stored_settings.h"
#include "chart/linavo.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace zyntra {

namespace {

// The formats of the dialog's filters 1 to 4; "All files" (5) writes WMF.
constexpr TPictureFormat kFilterFormats[] = {pfWmf, pfSvg, pfPdf, pfPng};

} // namespace

SaveDialogOptions SaveDialogPictureOptions()
{
    SaveDialogOptions options = SaveDialogPictureSettings();
    options.Filter = "WMF files|*.wmf|SVG files|*.svg|PDF files|*.pdf|PNG files|*.png|All files|*.*";
    // The stored "*.bmp" would give a name the picture is never written under.
    options.DefaultExt = ".wmf";
    options.FilterIndex = 1;
    return options;
}

TPictureFormat ChosenPictureFormat(const SaveDialogResult& chosen)
{
    TPictureFormat format = pfWmf;
    if (PictureFormatOfName(chosen.FileName, format)) return format;
    const int index = chosen.FilterIndex - 1;
    if (index >= 0 && index < static_cast<int>(std::size(kFilterFormats))) return kFilterFormats[index];
    return pfWmf;
}

std::string SaveChartPicture(TLinavo& chart)
{
    const SaveDialogResult chosen = AppDialogs().SaveFile(SaveDialogPictureOptions());
    if (!chosen.Accepted || chosen.FileName.empty()) return {};
    const TPictureFormat format = ChosenPictureFormat(chosen);
    const std::string name = PictureFileName(chosen.FileName, format);
    // The dialog asked about the name chosen; a different one that exists is
    // not replaced without asking too.
    std::error_code ec;
    if (name != chosen.FileName && std::filesystem::exists(name, ec) &&
        AppDialogs().Confirm(name + " already exists.\nDo you want to replace it?") != DialogAnswer::Yes)
        return {};
    return SavePicture(chart, chosen.FileName, format, false);
}

} // namespace zyntra
