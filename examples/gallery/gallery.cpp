// Draws the gallery's charts without a display, each as the screen shows it
// and as a picture in every format, so that every picture can be checked
// against the screen with other programs.
#include "chart/qt/linavo_picture.h"
#include "chart/stored_chart.h"
#include "gallery_charts.h"
#include "platform/qt/qt_canvas.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zyntra;
using namespace zyntra::gallery;

namespace {

namespace fs = std::filesystem;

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

bool WritePage(const GalleryPage& page, const fs::path& outDir)
{
    // Background pictures are read on every paint, also by the exports.
    const fs::path scratch = outDir / (std::string(".") + page.name + "-scratch");
    fs::create_directories(scratch);
    bool ok = true;
    {
        const std::vector<GalleryChart> charts = page.build(scratch);
        for (const GalleryChart& c : charts) {
            const std::string stem = c.name.empty() ? page.name : std::string(page.name) + "-" + c.name;
            ok = WriteChart(*c.chart, outDir / stem) && ok;
        }
        if (charts.size() > 1)
            ok = WriteSheet(charts, page.columns, outDir / (std::string(page.name) + ".png")) && ok;
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok;
}

// The overlay pages: crosshairs and the zoom window show on screen only
// (pictures leave them out), so these pages are written as screens alone.
bool SaveScreen(TBitmap& bitmap, const fs::path& path)
{
    return Report(bitmap.SaveToFile(path.string()), path);
}

bool SaveScreenSheet(const std::vector<TLinavo*>& charts, int columns, const fs::path& path)
{
    int w = 0, h = 0;
    for (TLinavo* c : charts) {
        w = std::max(w, c->Width());
        h = std::max(h, c->Height());
    }
    const int count = static_cast<int>(charts.size());
    const int rows = (count + columns - 1) / columns;
    auto sheet = CreateBitmap(columns * w, rows * h);
    Canvas& canvas = sheet->GetCanvas();
    canvas.Brush().Color = clWhite;
    canvas.FillRect({0, 0, columns * w, rows * h});
    for (int i = 0; i < count; ++i)
        canvas.Draw((i % columns) * w, (i / columns) * h, charts[i]->FrameBitmap());
    return SaveScreen(*sheet, path);
}

void Show(TLinavo& c)
{
    c.WindowCreated();
    c.Paint();
}

// A sine trace on a 300 x 200 chart, for the crosshair pictures.
std::unique_ptr<TLinavo> SineChart(const std::string& caption)
{
    auto c = std::make_unique<TLinavo>();
    c->SetBounds(300, 200);
    c->SetCaption(caption);
    c->SetCaptionAnchorHoriz(cahChartCenter);
    c->SetCaptionAlignment(taCenter);
    c->SetGridStyle(gsDotLines);
    c->SetGridColor(clGray);
    c->SetLayerRange(0, 0, -1, 10, 1);
    c->SetDataColor(clNavy);
    c->MoveToPoint(0, 0);
    for (int k = 1; k <= 100; ++k)
        c->LineToPoint(k / 10.0, std::sin(k / 8.0) * 0.8);
    return c;
}

// Every crosshair mode, pen width and style, and two crosshairs at once.
bool CrossHairs(const fs::path& outDir)
{
    struct Page
    {
        const char* caption;
        TCrossHMode mode;
        int width;
        TPenStyle style;
        TColor color;
    };
    const Page pages[] = {
        {"chHoriz", chHoriz, 1, psSolid, clRed},        {"chVert", chVert, 1, psSolid, clRed},
        {"chBoth", chBoth, 1, psSolid, clRed},          {"chBoth, LineWid 3", chBoth, 3, psSolid, clGreen},
        {"chBoth, psDot", chBoth, 1, psDot, clPurple}, {"two crosshairs", chBoth, 1, psDash, clMaroon},
    };
    std::vector<std::unique_ptr<TLinavo>> charts;
    for (const Page& page : pages) {
        auto c = SineChart(page.caption);
        TCrossHair& ch = c->CrossHair1();
        ch.SetPosX(4.2);
        ch.SetPosY(std::sin(42 / 8.0) * 0.8);
        ch.SetColor(page.color);
        ch.SetLineWid(page.width);
        ch.SetLineType(page.style);
        ch.SetMode(page.mode);
        if (std::string(page.caption) == "two crosshairs") {
            TCrossHair& second = c->CrossHair2();
            second.SetLayer(1);
            second.SetPosX(7.5);
            second.SetPosY(0.5);
            second.SetColor(clBlue);
            second.SetMode(chVert);
        }
        Show(*c);
        charts.push_back(std::move(c));
    }
    std::vector<TLinavo*> list;
    for (auto& c : charts)
        list.push_back(c.get());
    return SaveScreenSheet(list, 3, outDir / "crosshairs.png");
}

// Every text label mode, opaque and transparent, the three alignments of a
// multi-line caption, a label placed in pixels and one cut by the plot edge.
bool TextLabels(const fs::path& outDir)
{
    TLinavo c;
    c.SetBounds(720, 480);
    c.SetCaption("Text labels");
    c.SetChartColor(RGBColor(232, 238, 248));
    c.SetGridStyle(gsDotLines);
    c.SetGridColor(clSilver);
    c.SetLayerRange(0, 0, 0, 100, 100);
    c.SetDataColor(clTeal);
    c.MoveToPoint(0, 50);
    for (int k = 1; k <= 100; ++k)
        c.LineToPoint(k, 50 + 40 * std::sin(k / 9.0));
    struct Label
    {
        TTxtLblMode mode;
        bool transparent;
        TAlignment alignment;
        double x, y;
        const char* caption;
    };
    const Label labels[] = {
        {tlsimple, false, taCenter, 15, 90, "tlsimple"},
        {tlBox, false, taCenter, 40, 90, "tlBox"},
        {tlUnderline, false, taCenter, 65, 90, "tlUnderline"},
        {tlShadow, false, taCenter, 88, 90, "tlShadow"},
        {tlsimple, true, taCenter, 15, 70, "tlsimple, transparent"},
        {tlBox, true, taCenter, 40, 70, "tlBox, transparent"},
        {tlUnderline, true, taCenter, 65, 70, "tlUnderline, transparent"},
        {tlShadow, true, taCenter, 88, 70, "tlShadow, transparent"},
        {tlBox, false, taLeftJustify, 10, 35, "taLeftJustify\nsecond line\nthird"},
        {tlBox, false, taCenter, 45, 35, "taCenter\nsecond line\nthird"},
        {tlBox, false, taRightJustify, 90, 35, "taRightJustify\nsecond line\nthird"},
        {tlShadow, false, taCenter, 0, 12, "cut by the plot edge"},
    };
    int n = 1;
    for (const Label& l : labels) {
        TTextLabel& label = c.TextLabel(n++);
        label.SetMode(l.mode);
        label.SetTransparent(l.transparent);
        label.SetAlignment(l.alignment);
        label.SetColorBkg(l.mode == tlShadow ? RGBColor(255, 255, 200) : clWhite);
        label.SetColorBorder(clNavy);
        label.SetPosX(l.x);
        label.SetPosY(l.y);
        label.SetCaption(l.caption);
    }
    // In control pixels, not attached to the data.
    TTextLabel& pixel = c.TextLabel(n);
    pixel.SetMode(tlUnderline);
    pixel.SetAttachToData(false);
    pixel.SetAlignment(taLeftJustify);
    pixel.SetPosX(60);
    pixel.SetPosY(430);
    pixel.SetCaption("at pixel (60, 430)");
    Show(c);
    return SaveScreen(c.FrameBitmap(), outDir / "text_labels.png");
}

// The window's chart before and after the operator's zoom window: the
// outline as the screen shows it (white, inverting), then the zoomed view.
bool Zoomed(const fs::path& outDir)
{
    TLinavo c;
    testing::ApplyStoredLayout(c);
    c.WindowCreated();
    for (int i = 0; i <= 3600; ++i) {
        const double v = 40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11;
        if (i == 0)
            c.MoveToPoint(i, v);
        else
            c.LineToPoint(i, v);
    }
    testing::FitLayersToData(c);
    c.Redraw();
    c.SetMouseAction(maZoomWindPos);
    const TPoint from{300, 60}, to{420, 200};
    c.MouseDown(mbLeft, ssLeft, from.X, from.Y);
    c.MouseMove(ssLeft, to.X, to.Y);

    auto before = CreateBitmap(c.Width(), c.Height());
    Canvas& canvas = before->GetCanvas();
    canvas.Draw(0, 0, c.FrameBitmap());
    TPoint a, b;
    if (c.ZoomWindowOutline(a, b)) {
        canvas.Pen().Mode = pmXor;
        canvas.Pen().Color = clWhite;
        canvas.Brush().Style = bsClear;
        canvas.Rectangle(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
    }
    c.MouseUp(mbLeft, 0, to.X, to.Y);

    auto sheet = CreateBitmap(c.Width(), 2 * c.Height());
    sheet->GetCanvas().Draw(0, 0, *before);
    sheet->GetCanvas().Draw(0, c.Height(), c.FrameBitmap());
    return SaveScreen(*sheet, outDir / "zoomed.png");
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
    const bool pagesChosen = !pages.empty();
    if (pages.empty())
        for (const GalleryPage& page : GalleryPages())
            pages.push_back(&page);

    QApplication app(argc, argv);
    // Pictures lay out their text with the screen's measurements.
    InstallQtTextMeasurer();
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", outDir.string().c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    for (const GalleryPage* page : pages)
        ok = WritePage(*page, outDir) && ok;
    if (!pagesChosen) {
        ok = CrossHairs(outDir) && ok;
        ok = TextLabels(outDir) && ok;
        ok = Zoomed(outDir) && ok;
    }
    return ok ? 0 : 1;
}
