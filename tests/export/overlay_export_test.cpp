// Crosshairs and text labels in pictures: a label is part of every picture,
// clipped to the plot as on the screen; a crosshair shows only on the
// screen. Each format is read back by a reader of its own (Qt's PNG reader,
// librsvg, poppler, libwmf) where installed.
#include "chart/qt/linavo_picture.h"
#include "export_chart.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zyntra::test {
namespace {

class OverlayPictures : public ExportChart
{
  protected:
    void SetUp() override
    {
        ExportChart::SetUp();
        TCrossHair& ch = chart.CrossHair2();
        ch.SetColor(clRed);
        ch.SetLineWid(3);
        ch.SetPosX(90);
        ch.SetPosY(0);
        ch.SetMode(chBoth);
        // A label of lime inside the plot, and one of aqua across its left edge.
        TTextLabel& inside = chart.TextLabel(1);
        inside.SetMode(tlBox);
        inside.SetColorBkg(clLime);
        inside.SetCaption("Peak\nsecond line");
        inside.SetPosX(30);
        inside.SetPosY(0);
        TTextLabel& edge = chart.TextLabel(2);
        edge.SetMode(tlsimple);
        edge.SetColorBkg(clAqua);
        edge.SetAttachToData(false);
        edge.SetCaption("across the edge");
        edge.SetPosX(chart.LRim());
        edge.SetPosY(chart.TRim() + 60);
    }

    // Every format's picture as its reader draws it, at the chart's size.
    std::vector<std::pair<std::string, QImage>> ReadAll()
    {
        std::vector<std::pair<std::string, QImage>> read;
        const std::vector<std::uint8_t> png = RenderPicture(chart, pfPng, false);
        read.emplace_back("png", QImage::fromData(png.data(), static_cast<int>(png.size())));
        if (HaveProgram("rsvg-convert")) {
            const std::string svg = SavePicture(chart, File("overlay.svg"), pfSvg, false);
            const std::string out = File("overlay.svg.png");
            EXPECT_EQ(std::system(("rsvg-convert -o '" + out + "' '" + svg + "'").c_str()), 0);
            read.emplace_back("svg", Flatten(QImage(QString::fromStdString(out))));
        }
        if (HaveProgram("pdftoppm")) {
            const std::string pdf = SavePicture(chart, File("overlay.pdf"), pfPdf, false);
            const std::string base = File("overlay.pdf-page");
            EXPECT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + base + "'").c_str()),
                      0);
            read.emplace_back("pdf", QImage(QString::fromStdString(base + ".png")));
        }
        if (HaveProgram("wmf2gd")) {
            chart.SaveMetafile(File("overlay.wmf"), false);
            const std::string out = File("overlay.wmf.png");
            const std::string cmd = "wmf2gd -t png --maxwidth=" + std::to_string(chart.Width()) +
                                    " --maxheight=" + std::to_string(chart.Height()) + " --maxpect -o '" +
                                    out + "' '" + File("overlay.wmf") + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
            read.emplace_back(
                "wmf", Flatten(QImage(QString::fromStdString(out))).scaled(chart.Width(), chart.Height()));
        }
        return read;
    }
};

TEST_F(OverlayPictures, LabelsInEveryPictureClippedToThePlotAndCrosshairsOnlyOnScreen)
{
    chart.Paint();
    const QImage screen = Screen();
    const TPoint cross = chart.WorldToPixel(2, 90, 0);
    const TPoint label = chart.WorldToPixel(1, 30, 0);
    const TRect plot = chart.PlotArea();
    const int edgeRow = plot.Top + 60 - 6; // inside the aqua label's text row
    // Where the crosshair's lines run, away from the labels and the data.
    const std::vector<QPoint> crossPoints = {
        {cross.X, plot.Top + 5}, {cross.X, plot.Bottom - 5}, {plot.Right - 5, cross.Y}};
    for (const QPoint p : crossPoints)
        ASSERT_TRUE(Near(screen.pixel(p), clRed, 0)) << p.x() << "," << p.y();
    ASSERT_TRUE(ColorNear(screen, label.X - 30, label.Y - 2, clLime, 2, 0));
    ASSERT_TRUE(ColorNear(screen, plot.Left + 3, edgeRow, clAqua, 2, 0));
    ASSERT_FALSE(ColorNear(screen, plot.Left - 4, edgeRow, clAqua, 2, 0)) << "clipped on the screen";

    const auto pictures = ReadAll();
    for (const auto& [format, image] : pictures) {
        ASSERT_FALSE(image.isNull()) << format;
        for (const QPoint p : crossPoints)
            EXPECT_FALSE(ColorNear(image, p.x(), p.y(), clRed, 1))
                << format << ": crosshair at " << p.x() << "," << p.y();
        EXPECT_TRUE(ColorNear(image, label.X - 30, label.Y - 2, clLime, 3)) << format;
        EXPECT_TRUE(ColorNear(image, plot.Left + 4, edgeRow, clAqua, 3)) << format;
        EXPECT_FALSE(ColorNear(image, plot.Left - 5, edgeRow, clAqua, 2)) << format << ": not clipped";
    }
    // The chart on screen still shows its crosshair afterwards.
    chart.Paint();
    EXPECT_TRUE(Near(Screen().pixel(crossPoints[0]), clRed, 0));
    if (pictures.size() == 1)
        GTEST_SKIP() << "only the PNG was read back: rsvg-convert, pdftoppm, wmf2gd missing";
}

} // namespace
} // namespace zyntra::test
