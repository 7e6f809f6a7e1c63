// The gallery's pictures as independent readers show them: the window's
// chart and the chart of every item kind, written as WMF, SVG and PDF,
// rendered by each reader and compared with the screen, pixel by pixel after
// scaling to the chart's size (a pixel counts as different when nothing of
// its colour lies within one pixel in the other picture, which leaves the
// readers their own anti-aliasing and rounding), and the elements readers
// used to get wrong checked where the screen has them.
//
// libwmf's wmf2gd, ImageMagick, librsvg and poppler come with the test
// command's packages; Inkscape and LibreOffice Draw are optional
// (scripts/install-readers.sh) and skipped with a message when missing.
#include "chart/qt/linavo_picture.h"
#include "export_chart.h"
#include "gallery_charts.h"
#include "support/qt_services.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace zyntra::test {
namespace {

namespace fs = std::filesystem;
using gallery::BuildItemKinds;
using gallery::BuildStoredLayout;

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

struct Reader
{
    const char* name;
    const char* package; // where to get it on Debian
    const char* program;
    TPictureFormat format;
    // The shell command that renders `in` as a PNG `out` of about w × h
    // pixels; `scratch` is a folder of the reader's own.
    std::function<std::string(const std::string& in, const std::string& out, const std::string& scratch,
                              int w, int h)>
        command;
    // Whether the reader puts the picture on a page of its own, from which
    // it is cut by its extent.
    bool onPage = false;
};

// Test names and messages name the reader, not its bytes.
void PrintTo(const Reader& reader, std::ostream* os)
{
    *os << reader.name;
}

bool ImageMagickReadsMetafiles()
{
    return std::system("convert -list format 2>/dev/null | grep -q '^ *WMF'") == 0;
}

const Reader kReaders[] = {
    {"libwmf wmf2gd", "libwmf-bin", "wmf2gd", pfWmf,
     [](const std::string& in, const std::string& out, const std::string&, int w, int h) {
         return "wmf2gd -t png --maxwidth=" + std::to_string(w) + " --maxheight=" + std::to_string(h) +
                " --maxpect -o " + Quote(out) + " " + Quote(in);
     }},
    {"ImageMagick", "imagemagick libmagickcore-6.q16-6-extra", "convert", pfWmf,
     [](const std::string& in, const std::string& out, const std::string&, int, int) {
         return "convert -density 96 " + Quote(in) + " -alpha off " + Quote(out);
     }},
    {"Inkscape", "inkscape", "inkscape", pfWmf,
     [](const std::string& in, const std::string& out, const std::string& scratch, int, int) {
         return "HOME=" + Quote(scratch) + " inkscape " + Quote(in) + " --export-type=png --export-dpi=96" +
                " --export-background=white --export-background-opacity=1 --export-filename=" + Quote(out);
     }},
    {"LibreOffice Draw", "libreoffice-draw-nogui", "soffice", pfWmf,
     [](const std::string& in, const std::string& out, const std::string& scratch, int, int) {
         // A profile of its own, so that runs in parallel do not share one.
         const std::string png = (fs::path(scratch) / fs::path(in).stem()).string() + ".png";
         return "soffice -env:UserInstallation=file://" + scratch + "/profile --headless --convert-to png" +
                " --outdir " + Quote(scratch) + " " + Quote(in) + " && mv " + Quote(png) + " " + Quote(out);
     },
     true},
    {"librsvg", "librsvg2-bin", "rsvg-convert", pfSvg,
     [](const std::string& in, const std::string& out, const std::string&, int, int) {
         return "rsvg-convert -o " + Quote(out) + " " + Quote(in);
     }},
    {"poppler", "poppler-utils", "pdftoppm", pfPdf,
     [](const std::string& in, const std::string& out, const std::string&, int, int) {
         const std::string base = out.substr(0, out.size() - 4);
         return "pdftoppm -r 96 -png -singlefile " + Quote(in) + " " + Quote(base);
     }},
};

// The part of the picture that is not white: a page's picture.
QImage CutFromPage(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return box.isEmpty() ? page : page.copy(box);
}

// Whether a pixel of colour c lies within one pixel of (x, y).
bool ColourWithinOne(const QImage& image, int x, int y, QRgb c)
{
    constexpr int kTolerance = 64;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (!image.valid(x + dx, y + dy)) continue;
            const QRgb p = image.pixel(x + dx, y + dy);
            if (std::abs(qRed(p) - qRed(c)) <= kTolerance && std::abs(qGreen(p) - qGreen(c)) <= kTolerance &&
                std::abs(qBlue(p) - qBlue(c)) <= kTolerance)
                return true;
        }
    return false;
}

// Pixels of either picture without their colour near them in the other.
int DifferingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!ColourWithinOne(b, x, y, a.pixel(x, y)) || !ColourWithinOne(a, x, y, b.pixel(x, y))) ++n;
    return n;
}

// How many pixels' worth of ink lie on a run of pixels across a line: about
// 1 for a line one pixel wide however a reader smooths it, 2 for two lines
// side by side.
double Ink(const QImage& image, const QRect& run)
{
    double ink = 0;
    for (int y = run.top(); y <= run.bottom(); ++y)
        for (int x = run.left(); x <= run.right(); ++x)
            ink += std::max(0.0, 200.0 - qGray(image.pixel(x, y))) / 200.0;
    return ink;
}

// The ink of a mark: how much darker than the plot's colour the box of
// 9 × 9 pixels around it is, in pixels' worth of full darkness, however a
// reader smooths the mark's lines.
double MarkInk(const QImage& image, TPoint at, TColor plot)
{
    const int bg =
        qGray(ColorToRGB(plot) & 0xFF, (ColorToRGB(plot) >> 8) & 0xFF, (ColorToRGB(plot) >> 16) & 0xFF);
    double ink = 0;
    for (int y = at.Y - 4; y <= at.Y + 4; ++y)
        for (int x = at.X - 4; x <= at.X + 4; ++x)
            if (image.valid(x, y)) ink += std::max(0, bg - qGray(image.pixel(x, y))) / double(bg);
    return ink;
}

// How often ink and gap take turns along a horizontal line from x0 to x1,
// where a reader may spread the line over the rows beside it.
int InkTurns(const QImage& image, int row, int x0, int x1)
{
    int turns = 0;
    bool inked = false;
    for (int x = x0; x < x1; ++x) {
        int darkest = 255;
        for (int y = row - 1; y <= row + 1; ++y)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        const bool now = darkest < 215;
        if (x > x0 && now != inked) ++turns;
        inked = now;
    }
    return turns;
}

// A stretch of a dotted grid line of the screen with nothing else near it:
// its row and first column, or row -1.
std::pair<int, int> QuietGridStretch(const QImage& screen, const TRect& plot, TColor grid, int length)
{
    for (int y = plot.Top + 4; y < plot.Bottom - 4; ++y) {
        int gridPixels = 0;
        for (int x = plot.Left; x < plot.Right; ++x)
            gridPixels += Near(screen.pixel(x, y), grid, 0);
        if (gridPixels < (plot.Right - plot.Left) / 3) continue;
        for (int x0 = plot.Left + 2; x0 + length < plot.Right - 2; ++x0) {
            bool quiet = true;
            for (int x = x0; x < x0 + length && quiet; ++x)
                for (int dy = -3; dy <= 3 && quiet; ++dy) {
                    const QRgb p = screen.pixel(x, y + dy);
                    quiet = Near(p, clWhite, 0) || Near(p, grid, 0);
                }
            if (quiet) return {y, x0};
        }
    }
    return {-1, 0};
}

class Readers : public ::testing::TestWithParam<Reader>
{
  protected:
    void SetUp() override
    {
        const Reader& r = GetParam();
        if (!HaveProgram(r.program))
            GTEST_SKIP() << r.name << " is not installed (Debian: " << r.package
                         << "; scripts/install-readers.sh installs the optional readers)";
        if (r.format == pfWmf && std::string(r.program) == "convert" && !ImageMagickReadsMetafiles())
            GTEST_SKIP() << "ImageMagick cannot read metafiles here (Debian: libmagickcore-6.q16-6-extra)";
    }

    // The chart as the reader shows its picture, at the chart's size.
    QImage Read(TLinavo& chart, const std::string& name)
    {
        const Reader& r = GetParam();
        const fs::path scratch = dir.Path() / "reader";
        fs::create_directories(scratch);
        const std::string in = SavePicture(chart, dir.File(name), r.format, false);
        const std::string out = dir.File(name + ".read.png");
        const std::string cmd = r.command(in, out, scratch.string(), chart.Width(), chart.Height());
        EXPECT_EQ(std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()), 0) << cmd;
        KeepPicture(in);
        KeepPicture(out);
        QImage read = Flatten(QImage(QString::fromStdString(out)));
        EXPECT_FALSE(read.isNull()) << r.name << " wrote no picture: " << cmd;
        if (read.isNull()) return read;
        if (r.onPage) read = CutFromPage(read);
        // A reader may round the picture's size a pixel either way.
        EXPECT_LE(std::abs(read.width() - chart.Width()), r.onPage ? 12 : 1) << r.name;
        EXPECT_LE(std::abs(read.height() - chart.Height()), r.onPage ? 12 : 1) << r.name;
        return read.scaled(chart.Width(), chart.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    static QImage Screen(TLinavo& chart)
    {
        return dynamic_cast<const QtBitmap&>(chart.FrameBitmap())
            .Image()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Pictures kept under ZYNTRA_KEEP_PICTURES, named for the reader.
    void KeepPicture(const std::string& path) const
    {
        const fs::path keep = KeepDir();
        if (keep.empty()) return;
        std::string reader = GetParam().name;
        for (char& c : reader)
            if (c == ' ') c = '-';
        std::error_code ec;
        fs::copy_file(path, keep / (reader + "-" + fs::path(path).filename().string()),
                      fs::copy_options::overwrite_existing, ec);
    }

    // The plot frame is one line on its right and bottom edges, as on
    // screen, not the frame doubled by the plot background's outline beside
    // it (a pixel's worth more ink across the edge).
    void ExpectSingleFrame(const QImage& read, const QImage& screen, const TLinavo& chart, int row,
                           int column)
    {
        const TRect plot = chart.PlotArea();
        const QRect across[] = {QRect(plot.Right - 3, row, 7, 1), QRect(column, plot.Bottom - 3, 1, 7)};
        const char* edge[] = {"right", "bottom"};
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(Ink(read, across[i]), Ink(screen, across[i]), 0.6)
                << GetParam().name << ": the " << edge[i] << " frame";
    }

    // Counts the pixels that differ (printed, for the record of how close
    // each reader comes) and expects at most that share of the picture.
    void ExpectLikeScreen(const QImage& screen, const QImage& read, double share, const char* what)
    {
        const int differ = DifferingPixels(screen, read);
        const int all = screen.width() * screen.height();
        std::printf("%s, %s: %d of %d pixels differ\n", GetParam().name, what, differ, all);
        EXPECT_LT(differ, all * share) << GetParam().name << ", " << what;
    }

    TempDir dir;
    Services services = QtDrawingServices();
};

TEST_P(Readers, WindowChartLooksAsOnScreen)
{
    TLinavo chart{services};
    BuildStoredLayout(chart);
    const QImage screen = Screen(chart);
    const QImage read = Read(chart, "stored_layout");
    ASSERT_FALSE(read.isNull());
    // The dense trace of 3601 samples two pixels wide is where readers'
    // own joins and smoothing differ most (up to 9 % in Inkscape); a lost
    // trace or plot is several times that. Smaller elements are checked by
    // position.
    ExpectLikeScreen(screen, read, 0.12, "window's chart");

    const TRect plot = chart.PlotArea();
    ExpectSingleFrame(read, screen, chart, plot.Top + 6, plot.Left + 7);
    // The dotted grid is dotted, not a solid or faint line.
    constexpr int kStretch = 48;
    const auto [row, x0] = QuietGridStretch(screen, plot, chart.GridColor(), kStretch);
    ASSERT_GE(row, 0) << "no stretch of grid line without the trace on screen";
    const int dots = InkTurns(screen, row, x0, x0 + kStretch);
    EXPECT_GE(dots, 12);
    EXPECT_GE(InkTurns(read, row, x0, x0 + kStretch), dots / 2) << GetParam().name << ": grid at row " << row;
    // Readers substitute fonts of their own, of other sizes.
    const QRect caption(plot.Left, 0, plot.Right - plot.Left, plot.Top - 1);
    const QRect want = DarkBox(screen, caption), got = DarkBox(read, caption);
    ASSERT_FALSE(got.isEmpty()) << GetParam().name << ": no caption";
    EXPECT_NEAR(got.center().x(), want.center().x(), 4) << GetParam().name;
    EXPECT_NEAR(got.center().y(), want.center().y(), 6) << GetParam().name;
}

TEST_P(Readers, EveryItemKindAsOnScreen)
{
    TLinavo chart{services};
    BuildItemKinds(chart);
    const QImage screen = Screen(chart);
    const QImage read = Read(chart, "item_kinds");
    ASSERT_FALSE(read.isNull());
    const char* name = GetParam().name;
    // Mostly text in substituted fonts (up to 5 % in Inkscape).
    ExpectLikeScreen(screen, read, 0.07, "item kinds");

    // Every mark, the hollow ones too, which took the lines after them with
    // them when Inkscape lost the pen, and the single pixel of mark 0.
    for (int code = 0; code < 48; ++code) {
        const TPoint at = chart.WorldToPixel(1, 3 + (code % 16) * 4, 95 - (code / 16) * 6);
        const double want = MarkInk(screen, at, chart.ChartColor());
        EXPECT_GT(MarkInk(read, at, chart.ChartColor()), want * 0.3) << name << ": mark " << code;
    }
    // The line from outside the plot runs across it and stops at its edge.
    for (double x : {5.0, 35.0, 65.0, 95.0}) {
        const TPoint at = chart.WorldToPixel(1, x, 50 + (x + 20) * 30 / 140);
        EXPECT_TRUE(ColorNear(read, at.X, at.Y, clTeal, 2, 120)) << name << ": line at x " << x;
    }
    const TRect plot = chart.PlotArea();
    const int outsideRow = chart.WorldToPixel(1, -4, 50 + 16 * 30 / 140.0).Y;
    EXPECT_FALSE(ColorNear(read, plot.Left - 20, outsideRow, clTeal, 3, 60))
        << name << ": line left of the plot";
    // The ellipse is cut at the plot's bottom edge; its top where the
    // screen has it (wmf2gd fills no ellipse: its outline is what every
    // reader shows).
    const TPoint top = chart.WorldToPixel(1, 62, 6);
    const auto edge = [&](const QImage& image) {
        for (int y = top.Y - 8; y < top.Y + 8; ++y)
            if (!Near(image.pixel(top.X, y), chart.ChartColor(), 30)) return y;
        return -1;
    };
    EXPECT_NE(edge(screen), -1);
    EXPECT_NEAR(edge(read), edge(screen), 2) << name << ": the ellipse's top";
    for (TColor c : {clTeal, clYellow})
        EXPECT_FALSE(ColorNear(read, top.X, plot.Bottom + 6, c, 2, 60)) << name << ": ellipse below the plot";
    ExpectSingleFrame(read, screen, chart, chart.WorldToPixel(1, 0, 80).Y + 3,
                      chart.WorldToPixel(1, 42, 0).X);
}

// The PNG is the screen's very pixels for every chart of the gallery, also
// where items draw in the font the plot bitmap kept from its last paint
// (character marks). Crosshairs show only on the screen: a chart with some
// is compared once they are off again.
TEST(PngPictures, EveryGalleryChartHasTheScreensPixels)
{
    const Services services = QtDrawingServices();
    TempDir dir;
    for (const gallery::GalleryPage& page : gallery::GalleryPages()) {
        const std::vector<gallery::GalleryChart> charts = page.build(dir.Path(), services);
        for (const gallery::GalleryChart& c : charts) {
            const std::vector<std::uint8_t> png = RenderPicture(*c.chart, pfPng, false);
            for (int i = 1; i <= TCustomLinavo::NumCrossHairs; ++i)
                if (c.chart->CrossHair(i).Mode() != chOff) c.chart->CrossHair(i).SetMode(chOff);
            QImage read;
            ASSERT_TRUE(read.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
            const QImage screen = dynamic_cast<const QtBitmap&>(c.chart->FrameBitmap())
                                      .Image()
                                      .convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(read.size(), screen.size()) << page.name << " " << c.name;
            int differ = 0;
            for (int y = 0; y < read.height(); ++y)
                for (int x = 0; x < read.width(); ++x)
                    if ((read.pixel(x, y) & 0xFFFFFF) != (screen.pixel(x, y) & 0xFFFFFF)) ++differ;
            EXPECT_EQ(differ, 0) << page.name << " " << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Readers, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

} // namespace
} // namespace zyntra::test
