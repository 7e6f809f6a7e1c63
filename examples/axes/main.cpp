// zyntra-axes-sheet: draws a sheet of axes (linear, reversed, exponent
// labels, logarithmic, time of day, user texts, inscripts, opaque axes with
// every frame style) as a PNG through a raster bitmap and as a placeable
// Windows metafile through the metafile writer, from one painting routine.
//
//   zyntra-axes-sheet [--png FILE] [--wmf FILE]   (defaults axes.png, axes.wmf)
//   zyntra-axes-sheet --window                    (the same axes as widgets)
#include "platform/canvas.h"
#include "platform/qt/qt_canvas.h"
#include "platform/wmf_canvas.h"
#include "scale/qt/scale_widget.h"
#include "scale/scale.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zyntra;

namespace {

constexpr int SheetWidth = 1000;
constexpr int SheetHeight = 920;

struct AxisSample
{
    std::string title;
    std::function<void(TScale&)> setup;
};

void Title(Canvas& canvas, int x, int y, const std::string& text)
{
    canvas.Font() = TFont{};
    canvas.Font().Style = fsBold;
    canvas.Font().Color = clNavy;
    canvas.Brush().Style = bsClear;
    canvas.TextOut(x, y, text);
}

// Paints one axis onto the sheet. Transparent axes draw at the offsets only
// across the axis, so they are given the sheet's coordinates through their
// size and margins; opaque ones are placed whole at the target position (a
// bitmap copy on the PNG, lines and text in the metafile).
void DrawAxis(Canvas& sheet, TScale& axis, int x, int y)
{
    axis.SetOwnerDrawn(true);
    axis.SetTargetCanvas(&sheet, axis.Transparent() ? 0 : x, axis.Transparent() ? 0 : y);
    axis.PaintNow();
    axis.SetTargetCanvas(nullptr, 0, 0);
}

std::vector<AxisSample> HorizontalSamples()
{
    return {
        {"Linear 0 .. 1, MinTicks 3", [](TScale&) {}},
        {"Reversed 10 .. 0",
         [](TScale& s) {
             s.SetRangeLow(10);
             s.SetRangeHigh(0);
         }},
        {"Exponent labels 0 .. 1e-5", [](TScale& s) { s.SetRangeHigh(1e-5); }},
        {"Beyond two exponent digits: 0 .. 1e100", [](TScale& s) { s.SetRangeHigh(1e100); }},
        {"Logarithmic 1 .. 1000, MinTicks 3",
         [](TScale& s) {
             s.SetRangeLow(1);
             s.SetRangeHigh(1000);
             s.SetLogarithmic(true);
         }},
        {"Logarithmic 1 .. 1000, MinTicks 5",
         [](TScale& s) {
             s.SetRangeLow(1);
             s.SetRangeHigh(1000);
             s.SetMinTicks(5);
             s.SetLogarithmic(true);
         }},
        {"Logarithmic 0.01 .. 1e4, exponent-only labels (DecPlaces -3)",
         [](TScale& s) {
             s.SetRangeLow(0.01);
             s.SetRangeHigh(1e4);
             s.SetDecPlaces(-3);
             s.SetLogarithmic(true);
         }},
        {"Time of day 0 .. 300 s",
         [](TScale& s) {
             s.SetRangeHigh(300);
             s.SetLabelType(ftTime);
         }},
        {"Time of day 09:58 .. 10:02:30 with MinTicks 2",
         [](TScale& s) {
             s.SetRangeLow(35880);
             s.SetRangeHigh(36150);
             s.SetMinTicks(2);
             s.SetLabelType(ftTime);
         }},
        {"User texts low|mid|high on five ticks",
         [](TScale& s) {
             s.SetRangeHigh(4);
             s.SetLabelType(ftUserText);
             s.SetUserTickText("low|mid|high");
         }},
        {"Inscript \"& kHz\"",
         [](TScale& s) {
             s.SetRangeHigh(50);
             s.SetScaleInscript("& kHz");
         }},
    };
}

std::vector<AxisSample> VerticalSamples()
{
    return {
        {"Linear, left", [](TScale& s) { s.SetCaption("Sync [us]"); }},
        {"Log, right",
         [](TScale& s) {
             s.SetScaleType(sctYL);
             s.SetRangeLow(0.1);
             s.SetRangeHigh(1000);
             s.SetMinTicks(5);
             s.SetLogarithmic(true);
             s.SetCaption("Gain");
         }},
        {"Time, 1 s",
         [](TScale& s) {
             s.SetRangeHigh(1);
             s.SetLabelType(ftTime);
             s.SetCaption("t");
         }},
        {"Inscript \"&%\"",
         [](TScale& s) {
             s.SetScaleType(sctYL);
             s.SetRangeHigh(100);
             s.SetScaleInscript("&%");
             s.SetColorScale(clMaroon);
             TFont f = s.Font();
             f.Color = clMaroon;
             s.SetFont(f);
         }},
    };
}

struct FrameSample
{
    const char* title;
    TFrameStyle style;
    TColorScheme scheme;
};

const FrameSample Frames[] = {
    {"Opaque, fsNone", fsNone, csBWG},
    {"Opaque, fsSimple", fsSimple, csBWG},
    {"Opaque, fsLowered", fsLowered, csBWG},
    {"Opaque, fsRaised", fsRaised, csBWG},
    {"Opaque, fsEmbossed", fsEmbossed, csBWG},
    {"Opaque, fsEngraved", fsEngraved, csBWG},
    {"Opaque, fsLowered, csSystem", fsLowered, csSystem},
    {"Opaque, fsRaised, no base line", fsRaised, csBWG},
};

void PaintSheet(Canvas& sheet)
{
    sheet.Brush().Color = clWhite;
    sheet.Brush().Style = bsSolid;
    sheet.FillRect({0, 0, SheetWidth, SheetHeight});

    // Horizontal axes, one per band, labels under the base line.
    const int px = 10, pw = 480, ph = 82;
    int py = 8;
    for (const AxisSample& sample : HorizontalSamples()) {
        Title(sheet, px + 4, py, sample.title);
        TScale axis;
        axis.SetPaintLock(true);
        axis.SetTransparent(true);
        axis.SetScaleType(sctXT);
        axis.SetBounds(0, 0, px + pw, py + ph);
        axis.SetMarginLeft(px + 30);
        axis.SetMarginRight(30);
        axis.SetMarginTop(py + 24);
        axis.SetRangeLow(0);
        axis.SetRangeHigh(1);
        sample.setup(axis);
        DrawAxis(sheet, axis, 0, 0);
        py += ph;
    }

    // Vertical axes side by side.
    int vx = 510;
    const int vy = 8, vw = 120, vh = 330;
    for (const AxisSample& sample : VerticalSamples()) {
        Title(sheet, vx, vy, sample.title);
        TScale axis;
        axis.SetPaintLock(true);
        axis.SetTransparent(true);
        axis.SetScaleType(sctYR);
        axis.SetBounds(0, 0, vx + vw, vy + vh);
        axis.SetMarginTop(vy + 50);
        axis.SetMarginBottom(20);
        axis.SetRangeLow(0);
        axis.SetRangeHigh(1);
        axis.SetCaptionPosX(0);
        axis.SetCaptionPosY(-20);
        axis.SetCaptionAlignment(taLeftJustify);
        sample.setup(axis);
        if (axis.ScaleType() == sctYR)
            axis.SetMarginRight(vw - 80);
        else
            axis.SetMarginLeft(vx + 20);
        DrawAxis(sheet, axis, 0, 0);
        vx += vw;
    }

    // Opaque axes with their frames, two columns.
    int i = 0;
    for (const FrameSample& f : Frames) {
        const int fx = 510 + (i % 2) * 245, fy = 360 + (i / 2) * 95;
        Title(sheet, fx, fy, f.title);
        TScale axis;
        axis.SetPaintLock(true);
        axis.SetBounds(0, 0, 230, 70);
        axis.SetScaleType(sctXT);
        axis.SetMarginLeft(18);
        axis.SetMarginRight(18);
        axis.SetMarginTop(14);
        axis.SetRangeHigh(250);
        axis.SetFrameStyle(f.style);
        axis.SetColorScheme(f.scheme);
        axis.SetCaption("Sample");
        axis.SetCaptionAnchor(uaSclCenter);
        axis.SetCaptionPosY(24);
        if (i == 7) {
            axis.SetShowBaseLine(false);
            axis.SetColorBackGnd(clInfoBk);
        }
        DrawAxis(sheet, axis, fx, fy + 17);
        ++i;
    }
}

int ShowWindow(QApplication& app)
{
    QWidget window;
    window.setWindowTitle("Zyntra axes");
    auto* grid = new QGridLayout(&window);
    int row = 0;
    for (const AxisSample& sample : HorizontalSamples()) {
        grid->addWidget(new QLabel(QString::fromStdString(sample.title)), row, 0);
        auto* w = new TScaleWidget;
        w->setMinimumSize(420, 60);
        TScale& s = w->Scale();
        s.SetScaleType(sctXT);
        s.SetMarginTop(8);
        s.SetRangeLow(0);
        s.SetRangeHigh(1);
        sample.setup(s);
        s.SetFrameStyle(row % 2 ? fsRaised : fsLowered);
        grid->addWidget(w, row++, 1);
    }
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    std::string png = "axes.png", wmf = "axes.wmf";
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            png = argv[++i];
        else if (!std::strcmp(argv[i], "--wmf") && i + 1 < argc)
            wmf = argv[++i];
        else if (!std::strcmp(argv[i], "--window"))
            window = true;
        else {
            std::fprintf(stderr, "usage: %s [--png FILE] [--wmf FILE] | --window\n", argv[0]);
            return 2;
        }
    }
    if (!window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (window) return ShowWindow(app);

    auto bitmap = CreateBitmap(SheetWidth, SheetHeight);
    PaintSheet(bitmap->GetCanvas());
    if (!bitmap->SaveToFile(png)) {
        std::fprintf(stderr, "cannot write %s\n", png.c_str());
        return 1;
    }

    // The picture measures text as the screen does, so labels sit alike.
    InstallQtTextMeasurer();
    WmfCanvas picture(SheetWidth, SheetHeight);
    PaintSheet(picture);
    try {
        WriteBytesToFile(wmf, picture.Finish());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("wrote %s and %s\n", png.c_str(), wmf.c_str());
    return 0;
}
