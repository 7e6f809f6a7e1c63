// SaveMetafile: the file's framing, what it draws (read back by libwmf's
// wmf2gd and compared with the chart on screen), black and white, the chart
// left as it was, the name rules and the atomic write.
#include "chart/linavo_export.h"
#include "drawing/wmf_walk.h"
#include "export_chart.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

namespace zyntra::test {
namespace {

namespace fs = std::filesystem;
using testing::WalkWmf;
using testing::WmfFile;
using testing::WmfRecord;

// Function numbers of the records the tests look for, compared with WmfRecord::Function as WalkWmf
// reads it from each record header.
constexpr std::uint16_t kPolyline = 0x0325;
constexpr std::uint16_t kSaveDC = 0x001E;
constexpr std::uint16_t kRestoreDC = 0x0127;
constexpr std::uint16_t kIntersectClipRect = 0x0416;
constexpr std::uint16_t kExtTextOut = 0x0A32;

// Every entry of dir, sorted so that the comparison with an expected list does not depend on
// directory order; tests use it to show that no stray or temporary file remains.
std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Adds saving and reading back to the chart fixture; bytes keeps the raw bytes of the last save
// for checks at fixed offsets that the walker does not expose.
class Metafile : public ExportChart
{
  protected:
    // Saves through the chart, rereads the file into bytes and walks it; a framing error fails the
    // test but still returns the partly filled WmfFile, so the later checks report as well.
    WmfFile Saved(const std::string& name, bool blackAndWhite = false)
    {
        chart.SaveMetafile(File(name), blackAndWhite);
        bytes = ReadBytes(File(name));
        WmfFile f;
        std::string error;
        EXPECT_TRUE(WalkWmf(bytes, f, error)) << error;
        return f;
    }

    // wmf2gd's picture of a saved file at the file's own size.
    QImage ReadBack(const std::string& name)
    {
        const std::string in = File(name);
        const std::string out = File(name + ".png");
        // --maxpect with the chart's width and height as the box makes wmf2gd scale the picture to
        // fit that box at its own aspect.
        const std::string cmd = "wmf2gd -t png --maxwidth=" + std::to_string(chart.Width()) +
                                " --maxheight=" + std::to_string(chart.Height()) + " --maxpect -o '" + out +
                                "' '" + in + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Keep(in, name);
        Keep(out, name + ".png");
        // Flattened because the reader may leave transparent pixels, which would match no colour
        // in the pixel checks.
        const QImage read = Flatten(QImage(QString::fromStdString(out)));
        // The reader fits the picture into the box keeping its aspect, which
        // may round one side a pixel short.
        EXPECT_LE(std::abs(read.width() - chart.Width()), 1);
        EXPECT_LE(std::abs(read.height() - chart.Height()), 1);
        // Scaled to exactly the chart's size so that pixel positions line up with the screen; the
        // checks above keep this to a one-pixel stretch.
        return read.scaled(chart.Width(), chart.Height());
    }

    // Refilled by every call to Saved.
    std::vector<std::uint8_t> bytes;
};

TEST_F(Metafile, PlaceableHeaderCarriesTheChartSizeInNinetySixthsOfAnInch)
{
    const WmfFile f = Saved("sync.wmf");
    // The checks below index the first 22 bytes directly, and Saved only reports a short file
    // instead of stopping, so this guards the indexing.
    ASSERT_GE(bytes.size(), 22u);
    EXPECT_EQ(bytes[0], 0xD7);
    EXPECT_EQ(bytes[1], 0xCD);
    EXPECT_EQ(bytes[2], 0xC6);
    EXPECT_EQ(bytes[3], 0x9A);
    for (int i = 4; i <= 9; ++i)
        EXPECT_EQ(bytes[i], 0) << "offset " << i;
    EXPECT_EQ(f.Right, chart.Width());
    EXPECT_EQ(f.Bottom, chart.Height());
    EXPECT_EQ(bytes[14], 96);
    EXPECT_EQ(bytes[15], 0);
    for (int i = 16; i <= 19; ++i)
        EXPECT_EQ(bytes[i], 0) << "offset " << i;
    // XOR of the eleven words at offsets 0 to 20, the checksum word included; it comes out zero
    // only when the checksum equals the XOR of the ten words before it.
    std::uint16_t sum = 0;
    for (int at = 0; at <= 20; at += 2)
        sum ^= testing::Word(bytes, at);
    EXPECT_EQ(sum, 0) << "the checksum at 20 makes the eleven words cancel";
    // A disk metafile of version 3 follows.
    EXPECT_EQ(f.Type, 1);
    EXPECT_EQ(f.HeaderSize, 9);
    EXPECT_EQ(f.Version, 0x0300);
}

TEST_F(Metafile, RecordsEndInTheEndOfFileRecordAndHoldTheDataAsOnePolylineInsideTheClip)
{
    const WmfFile f = Saved("sync.wmf");
    ASSERT_FALSE(f.Records.empty());
    EXPECT_EQ(f.Records.back().Function, 0);
    EXPECT_EQ(f.Records.back().Size, 3u);
    // MaxRecord must equal the largest record's Size in words, the end-of-file record included.
    std::uint32_t largest = 0;
    for (const WmfRecord& r : f.Records)
        largest = std::max(largest, r.Size);
    EXPECT_EQ(f.MaxRecord, largest);

    // The clip of the data pass, the data, then the clip removed.
    const TRect plot = chart.PlotArea();
    // Zero means not found; a clip at index zero could not pass anyway, since it must follow a
    // SaveDC.
    std::size_t clipAt = 0, restoreAt = 0, dataAt = 0;
    for (std::size_t i = 0; i < f.Records.size(); ++i) {
        const WmfRecord& r = f.Records[i];
        if (r.Function == kIntersectClipRect && !clipAt) {
            clipAt = i;
            // The clip's parameters come in reverse order (bottom, right, top, left), and right
            // and bottom are exclusive; a plot whose right edge is at 670 is clipped at 671.
            ASSERT_EQ(r.Params.size(), 4u);
            EXPECT_EQ(r.S(3), plot.Left);
            EXPECT_EQ(r.S(2), plot.Top);
            EXPECT_EQ(r.S(1), plot.Right + 1);
            EXPECT_EQ(r.S(0), plot.Bottom + 1);
            EXPECT_EQ(f.Records[i - 1].Function, kSaveDC);
        }
        // Only the first RestoreDC after the clip counts as the one that removes it.
        if (r.Function == kRestoreDC && clipAt && !restoreAt) restoreAt = i;
        // A polyline's first parameter is its point count, so only a polyline with all kSamples
        // points is taken as the data; a later match replaces an earlier one.
        if (r.Function == kPolyline && r.Params.at(0) == ExportChart::kSamples) dataAt = i;
    }
    ASSERT_NE(clipAt, 0u) << "no clip to the plot area";
    ASSERT_NE(dataAt, 0u) << "no polyline of all samples";
    EXPECT_LT(clipAt, dataAt);
    EXPECT_LT(dataAt, restoreAt);
    const WmfRecord& data = f.Records[dataAt];
    // The points follow the count as x, y pairs: sample 3 is at parameters 5 and 6.
    for (int i = 1; i <= ExportChart::kSamples; ++i) {
        const TPoint want = SamplePixel(i);
        EXPECT_EQ(data.S(1 + 2 * (i - 1)), want.X) << "sample " << i;
        EXPECT_EQ(data.S(2 + 2 * (i - 1)), want.Y) << "sample " << i;
    }
    // The caption is text of its own.
    bool caption = false;
    for (const WmfRecord& r : f.Records)
        if (r.Function == kExtTextOut && r.Params.at(2) == 9) caption = true;
    EXPECT_TRUE(caption) << "no text of the caption's length";
}

// The box of the pixels near a colour inside r.
QRect ColorBox(const QImage& image, const QRect& r, TColor color)
{
    // Starts empty and grows by a one-pixel rectangle for each matching pixel.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && Near(image.pixel(x, y), color)) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(Metafile, AMillionSamplesMakeASmallPictureOfTheSameLine)
{
    // A slow wave with noise over a million samples: the picture holds a
    // few points per pixel column, not a million.
    Saved("few.wmf");
    // The size of the fixture's 120-sample picture, the baseline the million-sample file is
    // measured against.
    const std::size_t few = bytes.size();
    chart.ClearData();
    constexpr int n = 1000000;
    for (int i = 0; i < n; ++i) {
        const double v =
            std::round(400 * std::sin(i / 40000.0) + (static_cast<long long>(i) * 7919 % 101) - 50);
        if (i == 0)
            chart.MoveToPoint(i, v);
        else
            chart.LineToPoint(i, v);
    }
    testing::FitLayersToData(chart);
    chart.Redraw();
    Saved("million.wmf");
    // One column per pixel of the plot bitmap, which bounds the points the picture may hold.
    const std::size_t columns = static_cast<std::size_t>(chart.PlotBitmapWidth());
    // Four points of four bytes per column, and a polyline record per 200
    // points, beyond the picture of the fixture's few samples.
    EXPECT_LT(bytes.size(), few + 4 * 4 * columns + 64 * (4 * columns / 200 + 1))
        << "the data of " << n << " samples";
    // The size check above runs without the reader; only the comparison with the screen needs
    // wmf2gd.
    if (!HaveProgram("wmf2gd")) GTEST_SKIP() << "wmf2gd (Debian package libwmf-bin) is not installed";
    const QImage read = ReadBack("million.wmf");
    const TRect plot = chart.PlotArea();
    // Inset by a pixel on each side so that the plot frame is not counted as part of the line.
    const QRect inside(plot.Left + 1, plot.Top + 1, plot.Right - plot.Left - 2, plot.Bottom - plot.Top - 2);
    const QRect want = ColorBox(Screen(), inside, clNavy), got = ColorBox(read, inside, clNavy);
    ASSERT_FALSE(want.isEmpty());
    ASSERT_FALSE(got.isEmpty()) << "no line in the picture";
    EXPECT_NEAR(got.left(), want.left(), 2);
    EXPECT_NEAR(got.right(), want.right(), 2);
    EXPECT_NEAR(got.top(), want.top(), 2);
    EXPECT_NEAR(got.bottom(), want.bottom(), 2);
}

TEST_F(Metafile, LibwmfShowsTheLineAxesAndCaptionWhereTheScreenHasThem)
{
    if (!HaveProgram("wmf2gd")) GTEST_SKIP() << "wmf2gd (Debian package libwmf-bin) is not installed";
    Saved("sync.wmf");
    const QImage read = ReadBack("sync.wmf");
    const QImage screen = Screen();
    ASSERT_EQ(read.size(), screen.size());

    // The plot line in navy through every sample, the plot white around it.
    for (int i = 2; i <= ExportChart::kSamples; i += 7) {
        const TPoint p = SamplePixel(i);
        EXPECT_TRUE(ColorNear(screen, p.X, p.Y, clNavy, 1)) << "screen, sample " << i;
        EXPECT_TRUE(ColorNear(read, p.X, p.Y, clNavy, 2)) << "picture, sample " << i;
    }
    const TRect plot = chart.PlotArea();
    EXPECT_TRUE(Near(read.pixel(plot.Left + 3, plot.Top + 3), clWhite)) << "plot background";
    // The rim is sampled 30 pixels left of and below the plot's corner; the tight tolerance
    // compares it with the resolved clBtnFace.
    EXPECT_TRUE(Near(read.pixel(plot.Left - 30, plot.Bottom + 30), ColorToRGB(clBtnFace), 8)) << "rim";
    // wmf2gd fits the picture's 681 units into 680 pixels with its own
    // rounding, which moves a line near the right edge up to two pixels left.
    EXPECT_TRUE(ColorNear(read, plot.Right, (plot.Top + plot.Bottom) / 2, clBlack, 2)) << "plot frame";

    // Caption above the plot, tick labels below it and left of it: the dark
    // pixels of each area take the same place in both pictures.
    const QRect areas[] = {
        QRect(plot.Left, 0, plot.Right - plot.Left, plot.Top - 1),               // caption
        QRect(plot.Left - 10, plot.Bottom + 3, plot.Right - plot.Left + 20, 30), // x labels
        QRect(0, plot.Top - 8, plot.Left - 2, plot.Bottom - plot.Top + 16),      // y labels
    };
    const char* names[] = {"caption", "x axis labels", "y axis labels"};
    for (int a = 0; a < 3; ++a) {
        const QRect want = DarkBox(screen, areas[a]);
        const QRect got = DarkBox(read, areas[a]);
        ASSERT_FALSE(want.isEmpty()) << names[a] << " on screen";
        ASSERT_FALSE(got.isEmpty()) << names[a] << " in the picture";
        // Centres and widths are compared; heights are left out.
        EXPECT_NEAR(got.center().x(), want.center().x(), 4) << names[a];
        EXPECT_NEAR(got.center().y(), want.center().y(), 3) << names[a];
        EXPECT_NEAR(got.width(), want.width(), 8) << names[a];
    }
}

TEST_F(Metafile, BlackAndWhiteHasAWhiteBackgroundAndBlackDataAndGivesTheColoursBack)
{
    if (!HaveProgram("wmf2gd")) GTEST_SKIP() << "wmf2gd (Debian package libwmf-bin) is not installed";
    // A maroon scale set before the export must be drawn black in the picture and come back
    // afterwards.
    chart.Scale1Y().SetColorScale(clMaroon);
    const QImage before = Screen();
    Saved("bw.wmf", true);
    const QImage read = ReadBack("bw.wmf");

    const TRect plot = chart.PlotArea();
    // In black and white the rim, normally clBtnFace, is drawn white.
    EXPECT_TRUE(Near(read.pixel(plot.Left - 30, plot.Bottom + 30), clWhite, 8)) << "rim in WindColor white";
    EXPECT_TRUE(Near(read.pixel(plot.Left + 3, plot.Top + 3), clWhite, 8));
    for (int i = 2; i <= ExportChart::kSamples; i += 7) {
        const TPoint p = SamplePixel(i);
        // A tighter tolerance of 30 so that navy does not pass as black.
        EXPECT_TRUE(ColorNear(read, p.X, p.Y, clBlack, 2, 30)) << "sample " << i;
        EXPECT_FALSE(ColorNear(read, p.X, p.Y, clNavy, 2, 30)) << "sample " << i;
    }
    // The y axis drawn in black, not in its maroon.
    const QRect yLabels(0, plot.Top - 8, plot.Left - 2, plot.Bottom - plot.Top + 16);
    bool maroon = false;
    for (int y = yLabels.top(); y <= yLabels.bottom(); ++y)
        for (int x = yLabels.left(); x <= yLabels.right(); ++x)
            if (Near(read.pixel(x, y), clMaroon, 30)) maroon = true;
    EXPECT_FALSE(maroon);
    EXPECT_FALSE(DarkBox(read, yLabels).isEmpty());

    // Back to the chart's own colours, and the screen as it was.
    EXPECT_EQ(chart.WindColor(), clBtnFace);
    EXPECT_EQ(chart.ChartColor(), clWhite);
    EXPECT_EQ(chart.ChartFrameColor(), clBlack);
    EXPECT_EQ(chart.ShadowColor(), clGrayText);
    EXPECT_EQ(chart.ShadowBakColor(), clBtnFace);
    EXPECT_EQ(chart.Font().Color, TFont().Color);
    EXPECT_EQ(chart.Scale1Y().ColorScale(), clMaroon);
    EXPECT_EQ(chart.AxisY(1).ColorScale(), clMaroon);
    EXPECT_EQ(chart.ScaleX(2).ColorScale(), clMaroon) << "layer 2's own colour";
    EXPECT_EQ(chart.AxisX(3).ColorScale(), clGreen);
    EXPECT_EQ(chart.AxisX(1).ColorBackGnd(), clBtnFace);
    EXPECT_TRUE(Screen() == before);
    // A fresh paint after the export must draw the same pixels as before it.
    chart.Paint();
    EXPECT_TRUE(Screen() == before) << "a repaint after the export draws the chart as before";
}

TEST_F(Metafile, LeavesTheChartOnScreenItsRangesAndItsAxesAsTheyWere)
{
    // Counts repaint requests; the export must draw the picture without asking the host for one.
    CountingHost host;
    chart.SetHost(&host);
    const QImage before = Screen();
    const double xLow = chart.Scale1X().RangeLow(), yHigh = chart.Scale1Y().RangeHigh();
    const int items = chart.ItemCount();
    // Both modes, twice on one chart, so state left behind by the first save would show in the
    // second.
    for (bool bw : {false, true}) {
        chart.SaveMetafile(File("still.wmf"), bw);
        EXPECT_EQ(host.Requests, 0) << "no repaint requested, black and white " << bw;
        EXPECT_FALSE(chart.RenderIsPending());
        EXPECT_TRUE(Screen() == before);
        EXPECT_EQ(chart.Scale1X().RangeLow(), xLow);
        EXPECT_EQ(chart.Scale1Y().RangeHigh(), yHigh);
        EXPECT_EQ(chart.ItemCount(), items);
    }
    // Detached before the local host goes out of scope, since the chart still holds a pointer to
    // it.
    chart.SetHost(nullptr);
    // The axes drew themselves again for the picture; the grid of the next
    // fast redraw still stands at the ticks the screen shows.
    chart.Redraw();
    EXPECT_TRUE(Screen() == before);
}

TEST_F(Metafile, RenderEventsFireWithThePictureCanvasAndItsOffsets)
{
    // What one event saw: the canvas kind and the offsets it was given.
    struct Seen
    {
        CanvasKind kind;
        int top, left;
    };
    std::vector<Seen> scales, before, after;
    // Returns a handler that appends to the given vector; the vectors outlive the save that fires
    // the handlers.
    const auto record = [](std::vector<Seen>& into) {
        return [&into](TObject*, Canvas*& canvas, int top, int left) {
            into.push_back({canvas->Kind(), top, left});
        };
    };
    chart.OnScalesRendered = record(scales);
    chart.OnBeforeRenderData = record(before);
    chart.OnDataRendered = record(after);
    chart.SaveMetafile(File("events.wmf"), false);
    // Each of the three events fires once, on the metafile canvas, at offsets 0, 0.
    for (const auto* seen : {&scales, &before, &after}) {
        ASSERT_EQ(seen->size(), 1u);
        EXPECT_EQ(seen->front().kind, CanvasKind::Metafile);
        EXPECT_EQ(seen->front().top, 0);
        EXPECT_EQ(seen->front().left, 0);
    }
}

TEST_F(Metafile, WritesUnderTheNameWithOnlyTheLastExtensionReplaced)
{
    // A name without an extension gets .wmf appended, a .wmf name stays as it is, and of "a.b.c"
    // only ".c" is replaced.
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"picture", "picture.wmf"},
        {"run.1.wmf", "run.1.wmf"},
        {"a.b.c", "a.b.wmf"},
    };
    for (const auto& c : cases) {
        chart.SaveMetafile(File(c.chosen), false);
        EXPECT_TRUE(fs::exists(File(c.written))) << c.chosen;
    }
    // Exactly these three files: no temporary file left beside them.
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.b.wmf", "picture.wmf", "run.1.wmf"}));
}

TEST_F(Metafile, ANameAsLongAsTheFileSystemAllowsIsWritten)
{
    // 255 bytes with the extension: no room for anything longer beside it.
    const std::string name = std::string(251, 'n') + ".wmf";
    // An existing file under the long name means the save has to replace it rather than create it.
    WriteFileBytes(File(name), "earlier");
    chart.SaveMetafile(File(name), false);
    // The new file starts with the same four bytes the header test expects.
    EXPECT_EQ(ReadFileBytes(File(name)).substr(0, 4), "\xD7\xCD\xC6\x9A");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{name});
}

TEST_F(Metafile, ReplacesAnEarlierFileWhole)
{
    // 100,000 bytes, more than the picture needs, so any leftover tail would break the size check
    // in WalkWmf.
    WriteFileBytes(File("sync.wmf"), std::string(100000, 'x'));
    chart.SaveMetafile(File("sync.wmf"), false);
    const std::vector<std::uint8_t> b = ReadBytes(File("sync.wmf"));
    WmfFile f;
    std::string error;
    EXPECT_TRUE(WalkWmf(b, f, error)) << error;
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"sync.wmf"});
}

TEST_F(Metafile, AFailedWriteKeepsTheEarlierFileAndTheChartsColours)
{
    // Written before the limit is set, so it exceeds the 1024 bytes the save is later allowed.
    const std::string earlier(2000, 'e');
    WriteFileBytes(File("sync.wmf"), earlier);
    chart.SetChartColor(clYellow);
    const QImage before = Screen();
    {
        // Only inside this block can files not grow past 1024 bytes; the destructor restores the
        // limit before the checks below.
        FileSizeLimit limit(1024);
        try {
            chart.SaveMetafile(File("sync.wmf"), true);
            ADD_FAILURE() << "no error";
        } catch (const EVexoError& e) {
            // The message names the target file and the system's reason for the failed write.
            EXPECT_EQ(std::string(e.what()), "Stream write error: " + File("sync.wmf") + ": File too large");
        }
    }
    // The earlier content is unchanged, so the failed write never touched the target file.
    EXPECT_EQ(ReadFileBytes(File("sync.wmf")), earlier);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"sync.wmf"}) << "no temporary file left";
    // The save was in black and white, so the colours must come back even when it throws.
    EXPECT_EQ(chart.ChartColor(), clYellow);
    EXPECT_EQ(chart.WindColor(), clBtnFace);
    EXPECT_EQ(chart.Scale1X().ColorScale(), clBlack);
    EXPECT_EQ(chart.AxisX(2).ColorScale(), clMaroon);
    EXPECT_TRUE(Screen() == before);
}

TEST_F(Metafile, AFileThatCannotBeCreatedNamesTheWrittenName)
{
    // The .emf extension is replaced, so the error names the .wmf file it tried to create.
    const std::string missing = File("no-such-folder/run.1.emf");
    try {
        chart.SaveMetafile(missing, true);
        ADD_FAILURE() << "no error";
    } catch (const EVexoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + File("no-such-folder/run.1.wmf") + ": No such file or directory");
    }
    EXPECT_EQ(chart.WindColor(), clBtnFace) << "colours back after the failure";
    EXPECT_EQ(chart.AxisY(1).ColorScale(), clBlack);
    // A folder in the way is no file either.
    fs::create_directory(File("taken.wmf"));
    EXPECT_THROW(chart.SaveMetafile(File("taken"), false), EVexoError);
}

} // namespace
} // namespace zyntra::test
