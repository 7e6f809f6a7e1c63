// Draws the gallery's charts without a display, each as the screen shows it
// and as a picture in every format, so that every picture can be checked
// against the screen with other programs.
#include "chart/qt/linavo_picture.h"
#include "gallery_charts.h"
#include "platform/qt/qt_canvas.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

using namespace zyntra;
using namespace zyntra::gallery;

namespace {

namespace fs = std::filesystem;

// Takes the stream so that --help goes to stdout while argument errors go to stderr. The page list
// comes from GalleryPages in its own order.
void Usage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--page NAME]... [OUTPUT-FOLDER]\n"
                 "Draws charts of the chart control into OUTPUT-FOLDER (default: the current\n"
                 "folder). Each chart is written as the screen shows it (NAME.png) and as a\n"
                 "picture in every format: NAME.wmf, NAME.svg, NAME.pdf and NAME.picture.png.\n"
                 "A page of several charts also gets a sheet of their screens (PAGE.png), its\n"
                 "charts being PAGE-CHART.*. --page draws only the pages named.\n\n"
                 "Pages:\n",
                 program);
    for (const GalleryPage& page : GalleryPages())
        std::fprintf(to, "  %-15s %s\n", page.name, page.about);
}

// Returns ok unchanged, so callers can fold the report into their own result.
bool Report(bool ok, const fs::path& path)
{
    if (ok)
        std::printf("wrote %s\n", path.string().c_str());
    else
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return ok;
}

// The chart's screen as NAME.png and its pictures beside it.
bool WriteChart(TLinavo& chart, const fs::path& stem)
{
    // A picture is reported as written only when SavePicture returns the very path asked for. An
    // exception in one format is printed, and the loop still goes on to the next format.
    bool ok = Report(chart.FrameBitmap().SaveToFile(stem.string() + ".png"), stem.string() + ".png");
    const struct
    {
        TPictureFormat format;
        const char* name;
    } pictures[] = {{pfWmf, ".wmf"}, {pfSvg, ".svg"}, {pfPdf, ".pdf"}, {pfPng, ".picture.png"}};
    for (const auto& p : pictures) {
        const std::string path = stem.string() + p.name;
        try {
            Report(SavePicture(chart, path, p.format, false) == path, path);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), e.what());
            ok = false;
        }
    }
    return ok;
}

// Several charts side by side on one bitmap, as their screens show them.
bool WriteSheet(const std::vector<GalleryChart>& charts, int columns, const fs::path& path)
{
    // Every cell takes the largest width and the largest height among the charts. With 5 charts in
    // 2 columns, rows is (5 + 1) / 2 = 3, and chart 4 is drawn at (0, 2h). page.columns must be at
    // least 1.
    int w = 0, h = 0;
    for (const GalleryChart& c : charts) {
        w = std::max(w, c.chart->Width());
        h = std::max(h, c.chart->Height());
    }
    const int count = static_cast<int>(charts.size());
    const int rows = (count + columns - 1) / columns;
    auto sheet = CreateBitmap(columns * w, rows * h);
    Canvas& canvas = sheet->GetCanvas();
    canvas.Brush().Color = clWhite;
    canvas.FillRect({0, 0, columns * w, rows * h});
    for (int i = 0; i < count; ++i)
        canvas.Draw((i % columns) * w, (i / columns) * h, charts[i].chart->FrameBitmap());
    return Report(sheet->SaveToFile(path.string()), path);
}

bool WritePage(const GalleryPage& page, const fs::path& outDir, const Services& services)
{
    // Background pictures are read on every paint, also by the exports.
    const fs::path scratch = outDir / (std::string(".") + page.name + "-scratch");
    // The scratch folder is a hidden folder named after the page. The inner block destroys the
    // charts before the folder is removed, because they still read files from it while painting.
    fs::create_directories(scratch);
    bool ok = true;
    {
        const std::vector<GalleryChart> charts = page.build(scratch, services);
        for (const GalleryChart& c : charts) {
            // A chart with an empty name is written under the page's name alone.
            const std::string stem = c.name.empty() ? page.name : std::string(page.name) + "-" + c.name;
            // WriteChart comes before && ok, so every chart is still written after an earlier
            // failure.
            ok = WriteChart(*c.chart, outDir / stem) && ok;
        }
        // A sheet is made only for pages of two or more charts.
        if (charts.size() > 1)
            ok = WriteSheet(charts, page.columns, outDir / (std::string(page.name) + ".png")) && ok;
    }
    // Removal errors go into ec and are ignored, so a leftover scratch folder does not fail the
    // page.
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    fs::path outDir = ".";
    bool outDirGiven = false;
    std::vector<const GalleryPage*> pages;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            Usage(stdout, argv[0]);
            return 0;
        }
        if (!std::strcmp(arg, "--page")) {
            // A missing name and an unknown name both end in the same error and exit with status
            // 2.
            const GalleryPage* page = i + 1 < argc ? FindGalleryPage(argv[i + 1]) : nullptr;
            if (!page) {
                std::fprintf(stderr, "%s: --page needs one of the pages listed below\n", argv[0]);
                Usage(stderr, argv[0]);
                return 2;
            }
            pages.push_back(page);
            ++i;
        } else if (arg[0] == '-' || outDirGiven) {
            std::fprintf(stderr, "%s: unexpected argument '%s'\n", argv[0], arg);
            Usage(stderr, argv[0]);
            return 2;
        } else {
            outDir = arg;
            outDirGiven = true;
        }
    }
    // Without --page, every page is drawn in listed order. A page named twice is drawn twice.
    if (pages.empty())
        for (const GalleryPage& page : GalleryPages())
            pages.push_back(&page);

    // Created only after the arguments are checked, so --help and argument errors never start Qt.
    QApplication app(argc, argv);
    // Pictures lay out their text with the screen's measurements.
    Services services;
    services.Text = QtTextMeasurer();
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", outDir.string().c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    // Every page is attempted, and the exit status is 1 if any one failed.
    for (const GalleryPage* page : pages)
        ok = WritePage(*page, outDir, services) && ok;
    return ok ? 0 : 1;
}
