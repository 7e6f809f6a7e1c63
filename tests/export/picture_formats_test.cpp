// SVG, PDF and PNG: each opens in its usual reader and shows the chart as the
// screen does; the PNG has the screen's very pixels.
#include "base/errors.h"
#include "chart/qt/linavo_picture.h"
#include "export_chart.h"
#include "support/special_files.h"

#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstdio>

namespace zyntra::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns what it writes to standard output, read through popen in chunks
// of up to 511 characters. If popen fails the result is empty, so callers see the same thing as
// output that lacks the fields they look for.
std::string Output(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// What ParseSvg gathers from an SVG file: the root's size attributes, the points of each polyline
// in document order, and the trimmed text of each text element.
struct SvgContents
{
    // True only when a root svg element was seen and the XML reader finished without error.
    bool wellFormed = false;
    // Holds "cannot open" or the XML reader's error message, and stays empty when parsing
    // succeeded.
    std::string error;
    QString width, height, viewBox;
    std::vector<std::vector<QPointF>> polylines;
    QStringList texts;
};

// Streams the file with QXmlStreamReader and looks only at start tags. Nesting is ignored, so a
// polyline or text inside any group is still collected.
SvgContents ParseSvg(const std::string& path)
{
    SvgContents s;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        s.error = "cannot open";
        return s;
    }
    QXmlStreamReader xml(&file);
    // Only the first svg element sets the size fields, so a nested svg later in the file cannot
    // overwrite them.
    bool sawRoot = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg") && !sawRoot) {
            sawRoot = true;
            s.width = a.value("width").toString();
            s.height = a.value("height").toString();
            s.viewBox = a.value("viewBox").toString();
        } else if (xml.name() == QLatin1String("polyline")) {
            std::vector<QPointF> pts;
            // Points are space-separated "x,y" pairs; for example, "10.5,20.5 30.5,40.5" gives two
            // points. A pair without exactly one comma is dropped, and a coordinate that is not a
            // number becomes 0.
            for (const QString& pair : a.value("points").toString().split(' ', Qt::SkipEmptyParts)) {
                const QStringList xy = pair.split(',');
                if (xy.size() == 2) pts.emplace_back(xy[0].toDouble(), xy[1].toDouble());
            }
            // Every polyline is pushed even when it yields no points, so the entries match the
            // polyline elements one for one.
            s.polylines.push_back(pts);
        } else if (xml.name() == QLatin1String("text")) {
            // IncludeChildElements joins the text of nested child elements as well, and leaves the
            // reader past the end tag.
            s.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        }
    }
    // A file with no svg element counts as not well formed, even if it parses as XML.
    s.wellFormed = sawRoot && !xml.hasError();
    if (xml.hasError()) s.error = xml.errorString().toStdString();
    return s;
}

// Fixture over ExportChart that adds a saver which keeps its output, and a check that the plotted
// line passes through the data samples.
class PictureFormats : public ExportChart
{
  protected:
    // Returns the path actually written, which differs from the requested name when the format
    // changes the extension. That written file, not the requested name, is what Keep receives
    // under its bare file name.
    std::string Save(const std::string& name, TPictureFormat format, bool bw = false)
    {
        const std::string written = SavePicture(chart, File(name), format, bw);
        Keep(written, fs::path(written).filename().string());
        return written;
    }

    // The plot line drawn through the samples, in the given colour.
    void ExpectLine(const QImage& image, TColor color, const std::string& what)
    {
        // Checks samples 2, 9, 16 and so on up to kSamples, each at the pixel SamplePixel gives
        // for it.
        for (int i = 2; i <= ExportChart::kSamples; i += 7) {
            const TPoint p = SamplePixel(i);
            EXPECT_TRUE(ColorNear(image, p.X, p.Y, color, 2, 60)) << what << ", sample " << i;
        }
    }
};

TEST_F(PictureFormats, PngHasTheChartsSizeAndTheScreensPixels)
{
    const std::string name = Save("sync.png", pfPng);
    EXPECT_EQ(name, File("sync.png"));
    const QImage png(QString::fromStdString(name));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), chart.Width());
    EXPECT_EQ(png.height(), chart.Height());
    // 3780 dots per metre is 96 dots per inch times about 39.37 inches per metre.
    EXPECT_NEAR(png.dotsPerMeterX(), 3780, 1) << "96 pixels per inch";
    const QImage screen = Screen();
    int differ = 0;
    // Masks to the low 24 bits, so only red, green and blue are compared and a difference in alpha
    // alone does not count.
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if ((png.pixel(x, y) & 0xFFFFFF) != (screen.pixel(x, y) & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0);
}

TEST_F(PictureFormats, ScaledPngsAreDrawnFinerAndKeepTheChartsSizeInInches)
{
    const QImage screen = Screen();
    // Both scales write to the same name, so the 4x picture replaces the 2x one.
    for (int scale : {2, 4}) {
        SCOPED_TRACE(::testing::Message() << scale << "x");
        const std::string name = SavePicture(chart, File("sync.png"), pfPng, false, scale);
        const QImage png(QString::fromStdString(name));
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.size(), QSize(chart.Width() * scale, chart.Height() * scale));
        // Dots per metre grow with the scale, for example 7560 at 2x, so the picture measures the
        // same in inches as the 1x one. The tolerance grows with the scale to allow for rounding.
        EXPECT_NEAR(png.dotsPerMeterX(), 3780 * scale, scale) << "the same inches as the 1x picture";
        // The same picture: each screen pixel's colour is found in its block
        // for nearly every pixel (edges move by less than a screen pixel).
        int same = 0, total = 0;
        // Samples every second screen pixel in each direction and reads the centre of its block.
        // At 2x, screen pixel (10,4) maps to the block starting at (20,8), whose centre is (21,9).
        for (int y = 0; y < chart.Height(); y += 2)
            for (int x = 0; x < chart.Width(); x += 2, ++total)
                same += (png.pixel(x * scale + scale / 2, y * scale + scale / 2) & 0xFFFFFF) ==
                        (screen.pixel(x, y) & 0xFFFFFF);
        // More than nine tenths of the sampled blocks must match; with 1000 samples, at least 901.
        EXPECT_GT(same, total * 9 / 10);
        // Not the screen's pixels magnified: text and the slanted line split
        // the blocks.
        int split = 0;
        // Counts blocks whose pixels are not all equal to their top-left pixel, comparing the
        // whole QRgb including alpha. A magnified screen would give zero split blocks, so more
        // than 200 shows the picture was drawn at the higher resolution.
        for (int y = 0; y < chart.Height(); ++y)
            for (int x = 0; x < chart.Width(); ++x) {
                const QRgb first = png.pixel(x * scale, y * scale);
                bool uniform = true;
                // The uniform flag ends both inner loops at the first differing pixel.
                for (int dy = 0; dy < scale && uniform; ++dy)
                    for (int dx = 0; dx < scale && uniform; ++dx)
                        uniform = png.pixel(x * scale + dx, y * scale + dy) == first;
                split += !uniform;
            }
        EXPECT_GT(split, 200);
    }
}

TEST_F(PictureFormats, ABackgroundPictureStaysInsideThePlotAsOnScreen)
{
    // Tiles and a picture drawn at its own size reach past the plot area;
    // the screen's plot bitmap cuts them off at its edges.
    auto tile = CreateBitmap(40, 30);
    // Lime with a fuchsia top-left quarter, so the tiling pattern shows wherever a tile lands.
    tile->GetCanvas().Brush().Color = clLime;
    tile->GetCanvas().FillRect({0, 0, 40, 30});
    tile->GetCanvas().Brush().Color = clFuchsia;
    tile->GetCanvas().FillRect({0, 0, 20, 15});
    ASSERT_TRUE(tile->SaveToFile(File("tile.png")));
    // At 900 by 400, drawn once at its own size, this picture reaches past the plot area and has
    // to be cut at the plot's edges.
    auto big = CreateBitmap(900, 400);
    big->GetCanvas().Brush().Color = clYellow;
    big->GetCanvas().FillRect({0, 0, 900, 400});
    ASSERT_TRUE(big->SaveToFile(File("big.png")));
    chart.BackGroundImg().SetIncludePath(true);
    // Tries the small picture tiled, then the big one drawn once.
    for (const auto& [picture, mode] : {std::pair{"tile.png", bfTile}, std::pair{"big.png", bfSimple}}) {
        chart.BackGroundImg().SetName(File(picture));
        chart.BackGroundImg().SetFillMode(mode);
        // Repaints so the captured screen shows the new background before it is compared with the
        // PNG.
        chart.Paint();
        const QImage screen = Screen();
        const QImage png(QString::fromStdString(Save("background.png", pfPng)));
        ASSERT_EQ(png.size(), screen.size());
        int differ = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                if ((png.pixel(x, y) & 0xFFFFFF) != (screen.pixel(x, y) & 0xFFFFFF)) ++differ;
        EXPECT_EQ(differ, 0) << picture;
        const TRect plot = chart.PlotArea();
        // Five pixels right of the plot, the PNG must show the window's clBtnFace exactly, not the
        // background picture.
        EXPECT_TRUE(Near(png.pixel(plot.Right + 5, plot.Top + 20), ColorToRGB(clBtnFace), 0)) << picture;
    }
}

TEST_F(PictureFormats, SvgAndPdfClipThePlotAsTheScreenDoes)
{
    // A line running far out to the right and a tiled picture that reaches
    // past the plot: the screen shows neither beyond the plot frame.
    auto tile = CreateBitmap(40, 30);
    tile->GetCanvas().Brush().Color = clLime;
    tile->GetCanvas().FillRect({0, 0, 40, 30});
    ASSERT_TRUE(tile->SaveToFile(File("tile.png")));
    chart.BackGroundImg().SetIncludePath(true);
    chart.BackGroundImg().SetName(File("tile.png"));
    chart.BackGroundImg().SetFillMode(bfTile);
    chart.SetDataColor(clRed);
    chart.SetLineWidth(3);
    chart.AddLine(60, 0, 1000, 0);
    chart.Paint();
    const QImage screen = Screen();
    const TRect plot = chart.PlotArea();
    const int y = chart.WorldToPixel(1, 60, 0).Y;
    // Three probes: on the line's row 6 pixels inside the plot's right edge, on the same row 8
    // pixels outside it, and 2 pixels below the plot's bottom, where tiles would show if they were
    // not cut off.
    const QPoint inside(plot.Right - 6, y), rim(plot.Right + 8, y), below(plot.Left + 15, plot.Bottom + 2);
    // The screen is checked first, so a later failure points at a format rather than at the
    // chart's setup.
    ASSERT_TRUE(Near(screen.pixel(inside), clRed, 0));
    ASSERT_TRUE(Near(screen.pixel(rim), ColorToRGB(clBtnFace), 0));
    ASSERT_TRUE(Near(screen.pixel(below), ColorToRGB(clBtnFace), 0));

    const std::string svg = Save("clip.svg", pfSvg);
    // Qt's renderer only confirms that the file loads; the pixel checks use librsvg and poppler.
    QSvgRenderer qtReader(QString::fromStdString(svg));
    EXPECT_TRUE(qtReader.isValid());
    std::vector<std::pair<std::string, QImage>> read;
    if (HaveProgram("rsvg-convert")) {
        const std::string png = File("clip.svg.png");
        ASSERT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + svg + "'").c_str()), 0);
        read.emplace_back("svg", Flatten(QImage(QString::fromStdString(png))));
    }
    if (HaveProgram("pdftoppm")) {
        const std::string pdf = Save("clip.pdf", pfPdf);
        const std::string base = File("clip.pdf-page");
        ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + base + "'").c_str()), 0);
        read.emplace_back("pdf", QImage(QString::fromStdString(base + ".png")));
    }
    // Checks made before this skip, such as the Qt load, still count toward the result.
    if (read.empty()) GTEST_SKIP() << "neither rsvg-convert nor pdftoppm is installed";
    for (const auto& [format, image] : read) {
        ASSERT_FALSE(image.isNull()) << format;
        // The tolerances are wider than the screen's zero because each reader rasterises edges in
        // its own way.
        EXPECT_TRUE(Near(image.pixel(inside), clRed, 40)) << format;
        EXPECT_TRUE(Near(image.pixel(rim), ColorToRGB(clBtnFace), 12)) << format << ": the line runs on";
        EXPECT_TRUE(Near(image.pixel(below), ColorToRGB(clBtnFace), 12)) << format << ": the tiles run on";
    }
}

TEST_F(PictureFormats, SvgIsWellFormedXmlHoldingTheDataAsOnePolylineAndTheCaptionAsText)
{
    const std::string name = Save("sync.svg", pfSvg);
    const SvgContents svg = ParseSvg(name);
    ASSERT_TRUE(svg.wellFormed) << svg.error;
    // The viewBox must be exactly "0 0 width height", so one SVG unit equals one screen pixel and
    // the polyline can be compared with pixel positions.
    EXPECT_EQ(svg.viewBox, QStringLiteral("0 0 %1 %2").arg(chart.Width()).arg(chart.Height()));
    EXPECT_TRUE(svg.texts.contains(QStringLiteral("Sync [us]"))) << svg.texts.join('|').toStdString();

    // The data line is the polyline with exactly kSamples points; if several match, the last one
    // wins.
    const std::vector<QPointF>* data = nullptr;
    for (const auto& p : svg.polylines)
        if (static_cast<int>(p.size()) == ExportChart::kSamples) data = &p;
    ASSERT_NE(data, nullptr) << "no polyline through all " << ExportChart::kSamples << " samples";
    for (int i = 1; i <= ExportChart::kSamples; ++i) {
        const TPoint want = SamplePixel(i);
        // Wide lines run through the pixel centres.
        EXPECT_NEAR((*data)[i - 1].x(), want.X + 0.5, 0.01) << "sample " << i;
        EXPECT_NEAR((*data)[i - 1].y(), want.Y + 0.5, 0.01) << "sample " << i;
    }
}

TEST_F(PictureFormats, SvgRenderedByLibrsvgLooksLikeTheScreen)
{
    if (!HaveProgram("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert (Debian package librsvg2-bin) is not installed";
    const std::string name = Save("sync.svg", pfSvg);
    const std::string png = File("sync.svg.png");
    ASSERT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + name + "'").c_str()), 0);
    Keep(png, "sync.svg.png");
    const QImage read = Flatten(QImage(QString::fromStdString(png)));
    // The librsvg output must match the chart's size, which confirms one pixel per SVG unit.
    ASSERT_EQ(read.size(), QSize(chart.Width(), chart.Height()));
    ExpectLine(read, clNavy, "svg");
    const TRect plot = chart.PlotArea();
    EXPECT_TRUE(Near(read.pixel(plot.Left + 3, plot.Top + 3), clWhite, 8));
    // Axis lines are crisp lines at the screen's pixels, not smeared over two.
    const QImage screen = Screen();
    // A 12-pixel band directly under the plot's bottom edge. The top of its dark region, found by
    // DarkBox in both images, must lie within one pixel of the screen's.
    const QRect below(plot.Left, plot.Bottom + 1, plot.Right - plot.Left, 12);
    const QRect wantBox = DarkBox(screen, below), gotBox = DarkBox(read, below);
    ASSERT_FALSE(gotBox.isEmpty());
    EXPECT_NEAR(gotBox.top(), wantBox.top(), 1);
}

TEST_F(PictureFormats, PdfIsOnePageOfTheChartsSizeThatPopplerRenders)
{
    if (!HaveProgram("pdfinfo") || !HaveProgram("pdftoppm"))
        GTEST_SKIP() << "pdfinfo/pdftoppm (Debian package poppler-utils) are not installed";
    const std::string name = Save("sync.pdf", pfPdf);
    // Redirecting 2>&1 puts pdfinfo's errors into the captured text, so failed assertions print
    // them.
    const std::string info = Output("pdfinfo '" + name + "' 2>&1");
    int pages = 0;
    const std::size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    // Parsing starts at the "Pages:" label found above, not at the start of the report.
    EXPECT_EQ(std::sscanf(info.c_str() + pagesAt, "Pages: %d", &pages), 1);
    EXPECT_EQ(pages, 1);
    EXPECT_NE(info.find("Zyntra Communicator"), std::string::npos) << info;
    // The page is the chart at 96 pixels per inch exactly: 510.75 x 210.75
    // points, not the whole points Qt gives a page.
    double w = 0, h = 0;
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf pts", &w, &h), 2) << info;
    // 0.75 points per pixel comes from 72 points per inch over 96 pixels per inch; a width of 681
    // pixels gives 510.75 points.
    EXPECT_NEAR(w, chart.Width() * 0.75, 0.001);
    EXPECT_NEAR(h, chart.Height() * 0.75, 0.001);

    const std::string base = File("sync.pdf-page");
    // With -singlefile, pdftoppm writes base + ".png" without a page number. At -r 96 the image
    // should come back at the chart's pixel size.
    ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + name + "' '" + base + "'").c_str()), 0);
    Keep(base + ".png", "sync.pdf.png");
    const QImage read(QString::fromStdString(base + ".png"));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.width(), chart.Width());
    EXPECT_EQ(read.height(), chart.Height());
    ExpectLine(read, clNavy, "pdf");
    const TRect plot = chart.PlotArea();
    // The strip from the top of the picture down to just above the plot, where the caption sits.
    // Its dark region's centre must match the screen's within 4 pixels across and 3 down, which
    // allows for differing font rendering.
    const QRect caption(plot.Left, 0, plot.Right - plot.Left, plot.Top - 1);
    const QRect want = DarkBox(Screen(), caption), got = DarkBox(read, caption);
    ASSERT_FALSE(got.isEmpty()) << "caption";
    EXPECT_NEAR(got.center().x(), want.center().x(), 4);
    EXPECT_NEAR(got.center().y(), want.center().y(), 3);
}

TEST_F(PictureFormats, BlackAndWhiteInEveryFormatAndTheColoursBackAfterwards)
{
    const QImage before = Screen();
    const std::string png = Save("bw.png", pfPng, true);
    const QImage read(QString::fromStdString(png));
    const TRect plot = chart.PlotArea();
    // Outside the plot, 30 pixels left of and below its corner, the black-and-white PNG must be
    // pure white.
    EXPECT_TRUE(Near(read.pixel(plot.Left - 30, plot.Bottom + 30), clWhite, 0));
    ExpectLine(read, clBlack, "png");
    for (TPictureFormat f : {pfSvg, pfPdf}) {
        const std::vector<std::uint8_t> bytes = RenderPicture(chart, f, true);
        // Only the SVG is searched for colour text; the PDF bytes are only checked to be
        // non-empty.
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_FALSE(bytes.empty());
        if (f == pfSvg) {
            const std::vector<std::uint8_t> colour = RenderPicture(chart, f, false);
            // #000080 is navy in SVG hex notation. Its presence in the colour output and absence
            // in black and white shows that the mode changed the colours written.
            EXPECT_EQ(text.find("#000080"), std::string::npos) << "no navy in black and white";
            EXPECT_NE(std::string(colour.begin(), colour.end()).find("#000080"), std::string::npos);
        }
    }
    // After every export the chart keeps its own colours and the screen image is unchanged, so
    // black and white applies only to the pictures written.
    EXPECT_EQ(chart.WindColor(), clBtnFace);
    EXPECT_EQ(chart.AxisX(2).ColorScale(), clMaroon);
    // QImage equality compares every pixel.
    EXPECT_TRUE(Screen() == before);
}

TEST_F(PictureFormats, EachFormatWritesUnderItsOwnExtension)
{
    const struct
    {
        const char* chosen;
        TPictureFormat format;
        const char* written;
    } cases[] = {
        {"plot", pfSvg, "plot.svg"},       {"plot.v2", pfPdf, "plot.pdf"}, {"run.1.PNG", pfPng, "run.1.PNG"},
        {"run.1.wmf", pfWmf, "run.1.wmf"}, {"a.b.c", pfWmf, "a.b.wmf"},
    };
    // As the cases show, a name without a dot gets the format's extension appended, and any other
    // last suffix is replaced, so plot.v2 becomes plot.pdf. A matching extension, even in upper
    // case, is kept.
    for (const auto& c : cases) {
        EXPECT_EQ(SavePicture(chart, File(c.chosen), c.format, false), File(c.written)) << c.chosen;
        EXPECT_TRUE(fs::exists(File(c.written))) << c.chosen;
    }
}

TEST_F(PictureFormats, AFailedWriteKeepsTheEarlierFile)
{
    // A 3000-byte file stands at the target, so it can be checked after the failed save.
    const std::string earlier(3000, 'e');
    WriteFileBytes(File("sync.png"), earlier);
    std::string error;
    try {
        // The limit lives only inside the try block, so it is gone before the file is read back.
        FileSizeLimit limit(1024);
        SavePicture(chart, File("sync.png"), pfPng, false);
    } catch (const EVexoError& e) {
        error = e.what();
    }
    // The message must name the stream write error, the path and the system's reason.
    EXPECT_EQ(error, "Stream write error: " + File("sync.png") + ": File too large");
    // The earlier contents must survive byte for byte after the failed write.
    EXPECT_EQ(ReadFileBytes(File("sync.png")), earlier);
    // A path inside a folder that does not exist must also throw EVexoError.
    EXPECT_THROW(SavePicture(chart, File("missing/sync.svg"), pfSvg, false), EVexoError);
}

// Every picture writer refuses a FIFO, a device, a folder and a link to a
// device before it draws, and leaves the node as it was.
TEST_F(PictureFormats, EveryFormatRefusesWhatIsNotARegularFile)
{
    // Each of the four formats gets its own folder of special nodes named with that format's
    // suffix.
    for (const auto& [format, suffix] : {std::pair{pfWmf, ".wmf"}, std::pair{pfSvg, ".svg"},
                                         std::pair{pfPdf, ".pdf"}, std::pair{pfPng, ".png"}}) {
        const std::string folder = File(std::string("special") + suffix);
        fs::create_directory(folder);
        SpecialFiles special(folder, suffix);
        // At least three special nodes must exist, so the loop below always has something to
        // check.
        ASSERT_GE(special.All().size(), 3u) << suffix;
        for (const SpecialFile& f : special.All()) {
            try {
                SavePicture(chart, f.Path, format, false);
                ADD_FAILURE() << f.Name << " written as " << suffix;
            } catch (const EVexoError& e) {
                // rfind with position 0 returns 0 only when the message starts with this text, so
                // extra detail after it is allowed.
                EXPECT_EQ(
                    std::string(e.what()).rfind("Cannot create file " + f.Path + ": not a regular file", 0),
                    0u)
                    << e.what();
            }
            // After the refusal, each node must still be there as it was.
            EXPECT_TRUE(f.StillThere()) << f.Name << " " << suffix;
        }
    }
}

} // namespace
} // namespace zyntra::test
