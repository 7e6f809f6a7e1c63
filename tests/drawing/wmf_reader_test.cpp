// A written metafile read back by an independent reader (libwmf's wmf2gd):
// the lines, fills and text must land where the raster canvas puts them.
#include "drawing/test_pattern.h"
#include "platform/qt/qt_canvas.h"
#include "platform/textmeasure.h"
#include "platform/wmf_canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zyntra {
namespace {

namespace fs = std::filesystem;
using testing::kPatternHeight;
using testing::kPatternWidth;

bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The directory ZYNTRA_KEEP_PICTURES names, where the pictures are kept to be
// looked at; otherwise a scratch directory of this test's own (other builds
// may run it at the same time), removed afterwards.
fs::path OutputDir()
{
    if (const char* keep = std::getenv("ZYNTRA_KEEP_PICTURES")) {
        fs::create_directories(keep);
        return keep;
    }
    std::string pattern = (fs::temp_directory_path() / "zyntra-wmf-reader-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

class WmfReader : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HaveProgram("wmf2gd")) GTEST_SKIP() << "wmf2gd (Debian package libwmf-bin) is not installed";
        dir = OutputDir();
        ASSERT_FALSE(dir.empty()) << "no scratch directory";
    }

    void TearDown() override
    {
        if (!dir.empty() && !std::getenv("ZYNTRA_KEEP_PICTURES")) fs::remove_all(dir);
    }

    // Writes the picture, has wmf2gd render it at its own size, and loads
    // the result flattened onto white.
    QImage Render(WmfCanvas& wmf, const std::string& name)
    {
        const fs::path in = dir / (name + ".wmf");
        const fs::path out = dir / (name + ".wmf.png");
        WriteBytesToFile(in.string(), wmf.Finish());
        const std::string cmd = "wmf2gd --maxwidth=" + std::to_string(wmf.Width()) +
                                " --maxheight=" + std::to_string(wmf.Height()) + " --maxpect -o '" +
                                out.string() + "' '" + in.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        QImage read(out.string().c_str());
        EXPECT_FALSE(read.isNull()) << "wmf2gd wrote no picture";
        QImage flat(read.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, read);
        p.end();
        if (!std::getenv("ZYNTRA_KEEP_PICTURES")) {
            fs::remove(in);
            fs::remove(out);
        }
        return flat;
    }

    fs::path dir;
};

bool Near(QRgb p, TColor want, int tolerance = 40)
{
    const TColor w = ColorToRGB(want);
    return std::abs(qRed(p) - GetRValue(w)) <= tolerance && std::abs(qGreen(p) - GetGValue(w)) <= tolerance &&
           std::abs(qBlue(p) - GetBValue(w)) <= tolerance;
}

// Rows (or columns) near a position where the colour shows.
bool FoundNear(const QImage& img, int x, int y, TColor c, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (img.valid(x + dx, y + dy) && Near(img.pixel(x + dx, y + dy), c)) return true;
    return false;
}

struct Extent
{
    int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
};

Extent DarkExtent(const QImage& img, const QRect& area, TColor c)
{
    Extent e;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.valid(x, y) && Near(img.pixel(x, y), c, 90)) {
                e.l = std::min(e.l, x);
                e.t = std::min(e.t, y);
                e.r = std::max(e.r, x);
                e.b = std::max(e.b, y);
            }
    return e;
}

TEST_F(WmfReader, LinesFillsAndTextWhereTheScreenHasThem)
{
    WmfCanvas wmf(kPatternWidth, kPatternHeight);
    wmf.UseMeasurer(QtTextMeasurer()); // as the programs' pictures measure
    testing::DrawTestPattern(wmf);
    const QImage img = Render(wmf, "zyntra_pattern");
    ASSERT_EQ(img.width(), kPatternWidth);
    ASSERT_EQ(img.height(), kPatternHeight);

    auto screen = CreateBitmap(kPatternWidth, kPatternHeight);
    testing::DrawTestPattern(screen->GetCanvas());
    if (std::getenv("ZYNTRA_KEEP_PICTURES")) screen->SaveToFile((dir / "zyntra_pattern.png").string());

    // The frame and the lines, at their pixels give or take one.
    for (int x : {25, 100, 200, 295}) {
        EXPECT_TRUE(FoundNear(img, x, 20, clRed)) << "red line at x " << x;
        EXPECT_FALSE(FoundNear(img, x, 26, clRed, 2)) << "nothing red below the line at x " << x;
    }
    for (int y : {35, 100, 175})
        EXPECT_TRUE(FoundNear(img, 20, y, clBlue)) << "blue line at y " << y;
    for (int i : {35, 80, 125})
        EXPECT_TRUE(FoundNear(img, i, i, clGreen)) << "diagonal at " << i;
    EXPECT_TRUE(FoundNear(img, 0, 100, clBlack)) << "frame, left edge";
    EXPECT_TRUE(FoundNear(img, kPatternWidth - 1, 100, clBlack)) << "frame, right edge";

    // Fills.
    EXPECT_TRUE(Near(img.pixel(180, 60), clYellow));
    EXPECT_TRUE(FoundNear(img, 150, 60, clNavy)) << "rectangle outline";
    EXPECT_TRUE(Near(img.pixel(175, 110), clFuchsia)) << "polygon";
    EXPECT_TRUE(Near(img.pixel(100, 100), clWhite));

    // The transparent text: its ink starts at its top-left corner and keeps
    // the width this program measured.
    TFont f;
    f.Name = "Arial";
    f.Height = -16;
    const int w = wmf.Measurer().Width(f, "Sync [us]");
    const int h = wmf.Measurer().Height(f, "Sync [us]");
    const Extent text = DarkExtent(img, QRect(140, 150, 170, 40), clBlack);
    ASSERT_GE(text.r, 0) << "no text found";
    EXPECT_NEAR(text.l, 151, 3);
    EXPECT_NEAR(text.t, 160 + 3, 4) << "the top of the capitals just below the cell's top";
    EXPECT_LE(text.b, 160 + h + 4);
    EXPECT_NEAR(text.r, 150 + w - 1, 6);
    // The same text on the screen.
    const Extent shown =
        DarkExtent(static_cast<const QtBitmap&>(*screen).Image(), QRect(140, 150, 170, 40), clBlack);
    EXPECT_NEAR(text.l, shown.l, 2);
    EXPECT_NEAR(text.t, shown.t, 4);

    // The opaque text: its green cell and navy glyphs.
    EXPECT_TRUE(Near(img.pixel(41, 171), clLime));
    const Extent bold = DarkExtent(img, QRect(35, 165, 105, 30), clNavy);
    ASSERT_GE(bold.r, 0);
    EXPECT_NEAR(bold.l, 41, 3);
    EXPECT_NEAR(bold.t, 173, 4);
}

TEST_F(WmfReader, ClippedDrawingStaysInsideTheClip)
{
    WmfCanvas wmf(200, 100);
    wmf.Brush().Color = clWhite;
    wmf.Rectangle(0, 0, 200, 100);
    wmf.SetClipRect({50, 20, 150, 80});
    wmf.Pen().Color = clRed;
    wmf.Pen().Width = 3;
    wmf.MoveTo(0, 50);
    wmf.LineTo(200, 50);
    wmf.ResetClip();
    wmf.Pen().Width = 1;
    wmf.Pen().Color = clBlue;
    wmf.MoveTo(0, 90);
    wmf.LineTo(200, 90); // after the clip: the whole width
    const QImage img = Render(wmf, "zyntra_clip");
    EXPECT_TRUE(FoundNear(img, 100, 50, clRed));
    EXPECT_FALSE(FoundNear(img, 30, 50, clRed, 2)) << "left of the clip";
    EXPECT_FALSE(FoundNear(img, 170, 50, clRed, 2)) << "right of the clip";
    EXPECT_TRUE(FoundNear(img, 10, 90, clBlue));
    EXPECT_TRUE(FoundNear(img, 190, 90, clBlue));
}

// libwmf starts a saved device over with default colours: text and styled
// lines inside a clip must still show the colours set before it.
TEST_F(WmfReader, ColoursSetBeforeAClipHoldInsideIt)
{
    WmfCanvas wmf(200, 100);
    wmf.Brush().Color = clWhite;
    wmf.FillRect({0, 0, 200, 100});
    wmf.Font().Name = "Arial";
    wmf.Font().Height = -30;
    wmf.Font().Color = clGreen;
    wmf.Pen().Color = clBlue;
    wmf.Pen().Style = psDot;
    wmf.Brush().Color = clRed;
    wmf.MoveTo(0, 95);
    wmf.LineTo(200, 95); // blue dots with red gaps
    wmf.Brush().Style = bsClear;
    wmf.TextOut(150, 0, "g");
    wmf.SetClipRect({0, 0, 200, 90});
    wmf.TextOut(10, 20, "MMM");
    wmf.Brush().Style = bsSolid;
    wmf.MoveTo(0, 80);
    wmf.LineTo(200, 80);
    wmf.ResetClip();
    const QImage img = Render(wmf, "zyntra_clip_colours");
    const Extent green = DarkExtent(img, QRect(5, 15, 100, 40), clGreen);
    EXPECT_GE(green.r, 0) << "the text inside the clip is not green";
    EXPECT_LT(DarkExtent(img, QRect(5, 15, 100, 40), clBlack).r, 0)
        << "the text inside the clip turned black";
    // The reader may put the line one row off.
    int red = 0, blue = 0;
    for (int y = 78; y <= 82; ++y) {
        int r = 0, b = 0;
        for (int x = 0; x < 200; ++x) {
            r += Near(img.pixel(x, y), clRed);
            b += Near(img.pixel(x, y), clBlue);
        }
        red = std::max(red, r);
        blue = std::max(blue, b);
    }
    EXPECT_GT(red, 40) << "the dotted line's gaps lost the brush colour";
    EXPECT_GT(blue, 40);
}

} // namespace
} // namespace zyntra
