// zyntra-axes-sheet: draws a sheet of axes (linear, reversed, exponent
// labels, logarithmic, time of day, user texts, inscripts, opaque axes with
// every frame style, date/time axes from hundredths of a second to years
// and their two messages) as a PNG through a raster bitmap and as a placeable
// Windows metafile through the metafile writer, from one painting routine.
//
//   zyntra-axes-sheet [--png FILE] [--wmf FILE]   (defaults axes.png, axes.wmf)
//   zyntra-axes-sheet --window                    (the same axes as widgets)
#include "platform/canvas.h"
#include "platform/qt/qt_canvas.h"
#include "platform/wmf_canvas.h"
#include "scale/dt_calendar.h"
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

// The sheet's size, used for the bitmap, the metafile and the white background alike. The layout
// below fills it: the two horizontal bands run from y 8 to 1566, and the vertical rows end at x
// 990 and x 1000.
constexpr int SheetWidth = 1000;
constexpr int SheetHeight = 1580;

// A sample's title is drawn above its axis. Its setup runs after the band has set its defaults, so
// the setup overrides them, and an empty setup leaves the band's plain 0 .. 1 axis.
struct AxisSample
{
    std::string title;
    std::function<void(TScale&)> setup;
};

// Starts from a default TFont, so only bold and navy differ, whatever font the canvas held before.
// The clear brush keeps the text from painting a background box over neighbouring axes.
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
// size and margins; opaque ones are placed whole at (x, y) (a
// bitmap copy on the PNG, lines and text in the metafile).
void DrawAxis(Canvas& sheet, TScale& axis, int x, int y)
{
    axis.SetOwnerDrawn(true);
    // A transparent axis gets origin (0, 0) because its bounds and margins were already given in
    // sheet coordinates.
    axis.Paint(sheet, axis.Transparent() ? TPoint{0, 0} : TPoint{x, y});
}

std::vector<AxisSample> HorizontalSamples()
{
    return {
        {"Linear 0 .. 1, MinTicks 3", [](TScale&) {}},
        {"Reversed 10 .. 0",
         [](TScale& s) {
             // Reversed by giving a low end above the high end.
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
             // Time-of-day values are seconds since midnight: 35880 = 9 * 3600 + 58 * 60 is 09:58,
             // and 36150 = 10 * 3600 + 150 is 10:02:30.
             s.SetRangeLow(35880);
             s.SetRangeHigh(36150);
             s.SetMinTicks(2);
             s.SetLabelType(ftTime);
         }},
        {"User texts low|mid|high on five ticks",
         [](TScale& s) {
             // The range 0 .. 4 is what the title calls five ticks, with three '|'-separated texts
             // to put on them.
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
    // These axes start as sctYR in DrawVerticalRow. Samples that switch to sctYL are given a left
    // margin instead of a right one there.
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
             // The colour is changed on a copy of the axis font and handed back through SetFont.
             TFont f = s.Font();
             f.Color = clMaroon;
             s.SetFont(f);
         }},
    };
}

// Date/time axes count in days, so a fraction of a day is a time of day. Second is one 86,400th of
// a day, and noon below is the day number plus 0.5.
constexpr double Jan1st2000 = 36526;
constexpr double Second = 1.0 / 86400;

// A date/time axis over [low, high] with its format adjusted by `format`.
std::function<void(TScale&)> DateAxis(double low, double high, int minTicks,
                                      std::function<void(TDTLabel&)> format = {})
{
    // Captures by value, since the returned setup runs long after DateAxis returns. Samples
    // without a format get a default TDTLabel.
    return [=](TScale& s) {
        s.SetLabelType(ftDateTime);
        s.SetMinTicks(minTicks);
        s.SetRangeLow(low);
        s.SetRangeHigh(high);
        TDTLabel f;
        if (format) format(f);
        s.SetDateFormat(f);
    };
}

std::vector<AxisSample> HorizontalDateSamples()
{
    // Spans below: 30 * Second is 30 s, 1.0 / 24 is one hour, +2 is two days, +31 is January, and
    // +366 is the leap year 2000.
    const double noon = Jan1st2000 + 0.5;
    return {
        {"Date/time: seconds, 30 s from noon on 1 January 2000", DateAxis(noon, noon + 30 * Second, 3)},
        {"Date/time: minutes, one hour, date once per chart, 24-hour 'h'",
         DateAxis(noon, noon + 1.0 / 24, 3,
                  [](TDTLabel& f) {
                      f.SetDateForTime(dtOnePerChart);
                      f.SetTimeFormat(tfHHhMM);
                  })},
        {"Date/time: hours over two days, a date per day", DateAxis(Jan1st2000, Jan1st2000 + 2, 5)},
        {"Date/time: days, January 2000, month as number, '/'", DateAxis(Jan1st2000, Jan1st2000 + 31, 3,
                                                                         [](TDTLabel& f) {
                                                                             f.SetMonthName(false);
                                                                             f.SetDateSeparator('/');
                                                                             f.SetDateOrder(doMMDDYY);
                                                                         })},
        {"Date/time: months, the year 2000, year first",
         DateAxis(Jan1st2000, Jan1st2000 + 366, 3, [](TDTLabel& f) { f.SetDateOrder(doYYMMDD); })},
        {"Date/time: years 2000 .. 2010", DateAxis(Jan1st2000, DayNumberOf(2010, 1, 1), 3)},
        {"Date/time: half a second is too short for a horizontal axis",
         DateAxis(noon, noon + 0.5 * Second, 3)},
        {"Date/time: before 1 January of year 1", DateAxis(FirstCalendarDay - 10, 0, 3)},
    };
}

std::vector<AxisSample> VerticalDateSamples()
{
    const double noon = Jan1st2000 + 0.5;
    // 0.15 * Second is 150 ms and 0.02 * Second is 20 ms. "Invalid" has its low end (10) above its
    // high end (5).
    return {
        {"Hundredths", DateAxis(noon, noon + 0.15 * Second, 3)},
        {"am/pm",
         [=](TScale& s) {
             // The scale type is set first, then the setup from DateAxis is called at once on the
             // same axis, so one sample combines a left-hand layout with a date range. The range
             // runs from 06:00 on 1 January to 06:00 on 2 January (0.25 of a day is six hours).
             s.SetScaleType(sctYL);
             DateAxis(Jan1st2000 + 0.25, Jan1st2000 + 1.25, 4,
                      [](TDTLabel& f) { f.SetTimeFormat(tfAMPM); })(s);
         }},
        {"Days", DateAxis(Jan1st2000, Jan1st2000 + 84, 3, [](TDTLabel& f) { f.SetYearLength(ylYY); })},
        {"Invalid", DateAxis(10, 5, 3)},
        {"Too short", DateAxis(noon, noon + 0.02 * Second, 3)},
    };
}

struct FrameSample
{
    const char* title;
    TFrameStyle style;
    TColorScheme scheme;
};

// Order matters. PaintSheet places these two per row and picks out index 7, the last entry, to
// drop its base line and give it a background colour.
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

// Horizontal axes, one per band from top py down, labels under the base
// line; returns the top of the next band.
int DrawHorizontalBand(Canvas& sheet, const std::vector<AxisSample>& samples, int py)
{
    // Each band is 82 high. The axis bounds run from the sheet origin, and the top margin of py +
    // 24 puts the axis under its title. The first band (py 8) gets bounds 0, 0, 490, 90, a left
    // margin of 40 and a top margin of 32.
    const int px = 10, pw = 480, ph = 82;
    for (const AxisSample& sample : samples) {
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
        // Runs after the defaults so that a sample can change range, scale type or labels.
        sample.setup(axis);
        DrawAxis(sheet, axis, 0, 0);
        // Eleven horizontal samples from y 8 end at 910. The eight date samples then end at 1566,
        // just inside SheetHeight.
        py += ph;
    }
    return py;
}

// Vertical axes side by side from (vx, vy), each vw wide; labels left of the
// base line unless the sample makes the axis sctYL.
void DrawVerticalRow(Canvas& sheet, const std::vector<AxisSample>& samples, int vx, int vy, int vw)
{
    const int vh = 330;
    for (const AxisSample& sample : samples) {
        Title(sheet, vx, vy, sample.title);
        TScale axis;
        axis.SetPaintLock(true);
        axis.SetTransparent(true);
        axis.SetScaleType(sctYR);
        // The top margin of vy + 50 leaves room for the title and for the caption, which sits 20
        // above the axis top.
        axis.SetBounds(0, 0, vx + vw, vy + vh);
        axis.SetMarginTop(vy + 50);
        axis.SetMarginBottom(20);
        axis.SetRangeLow(0);
        axis.SetRangeHigh(1);
        axis.SetCaptionPosX(0);
        axis.SetCaptionPosY(-20);
        axis.SetCaptionAlignment(taLeftJustify);
        sample.setup(axis);
        // Checked after setup because the sample may have switched the axis to sctYL. For sctYR,
        // vw 120 gives a right margin of 40 and vw 98 gives 25. For sctYL, the left margin is vx
        // plus a sixth of vw, e.g. 630 + 20 = 650 for the second sample.
        if (axis.ScaleType() == sctYR)
            axis.SetMarginRight(vw * 2 / 3 - 40);
        else
            axis.SetMarginLeft(vx + vw / 6);
        DrawAxis(sheet, axis, 0, 0);
        // Four columns of 120 from x 510 end at 990, and five of 98 end at 1000.
        vx += vw;
    }
}

void PaintSheet(Canvas& sheet)
{
    // The whole sheet is filled first, so transparent axes in both outputs lie on white.
    sheet.Brush().Color = clWhite;
    sheet.Brush().Style = bsSolid;
    sheet.FillRect({0, 0, SheetWidth, SheetHeight});

    // The date band starts where the first band ended.
    int py = DrawHorizontalBand(sheet, HorizontalSamples(), 8);
    DrawHorizontalBand(sheet, HorizontalDateSamples(), py);
    DrawVerticalRow(sheet, VerticalSamples(), 510, 8, 120);
    // Starts at y 770, below the frame block, whose last row ends at 645 + 17 + 70 = 732.
    DrawVerticalRow(sheet, VerticalDateSamples(), 510, 770, 98);

    // Opaque axes with their frames, two columns.
    int i = 0;
    for (const FrameSample& f : Frames) {
        // Two columns at x 510 and 755 with rows 95 apart from y 360. Entry 7 sits at (755, 645).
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
        // Index 7 is the "no base line" entry of Frames.
        if (i == 7) {
            axis.SetShowBaseLine(false);
            axis.SetColorBackGnd(clInfoBk);
        }
        // Placed whole 17 below its title, in sheet coordinates, unlike the transparent axes.
        DrawAxis(sheet, axis, fx, fy + 17);
        ++i;
    }
}

// Shows the horizontal samples only, as widgets. The layout is created on the window and the
// labels and widgets are added to it, so Qt's parent ownership frees them with the window.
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
        // Set after setup, so the frame alternates lowered and raised by row whatever the sample
        // did.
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
        // A --png or --wmf with no following value falls through to the usage error. Any unknown
        // argument ends the program with status 2.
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
    // The offscreen platform is forced only when writing files and none was chosen in the
    // environment. The window mode keeps the default platform.
    if (!window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (window) return ShowWindow(app);

    auto bitmap = CreateBitmap(SheetWidth, SheetHeight);
    PaintSheet(bitmap->GetCanvas());
    // The PNG is written first. If it fails, no metafile is made.
    if (!bitmap->SaveToFile(png)) {
        std::fprintf(stderr, "cannot write %s\n", png.c_str());
        return 1;
    }

    // The picture measures text as the screen does, so labels sit alike.
    WmfCanvas picture(SheetWidth, SheetHeight);
    picture.UseMeasurer(QtTextMeasurer());
    PaintSheet(picture);
    // An exception from finishing the metafile or from writing it is printed, and the program
    // exits with 1.
    try {
        WriteBytesToFile(wmf, picture.Finish());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("wrote %s and %s\n", png.c_str(), wmf.c_str());
    return 0;
}
