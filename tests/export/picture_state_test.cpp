// A picture is the chart drawn once more onto another canvas, in its own or
// in black-and-white colours: neither may change what the chart is or shows.
// Pictures are drawn on real raster bitmaps and compared pixel by pixel.
#include "chart/linavo_export.h"
#include "export_chart.h"

#include <functional>

namespace zyntra {
namespace {

using test::ExportChart;

// Everything a paint's colours come from, on screen.
struct ChartState
{
    TChartColours Colours;
    std::vector<TColor> Faces;
    std::vector<TScaleColours> Axes;
    std::vector<TColor> AxisFonts;
    std::vector<double> Ranges;

    friend bool operator==(const ChartState& a, const ChartState& b)
    {
        const TChartColours &x = a.Colours, &y = b.Colours;
        return x.Wind == y.Wind && x.Chart == y.Chart && x.ChartFrame == y.ChartFrame && x.Font == y.Font &&
               x.Shadow == y.Shadow && x.ShadowBak == y.ShadowBak && x.Axes == y.Axes &&
               x.Monochrome == y.Monochrome && a.Faces == b.Faces && a.Axes == b.Axes &&
               a.AxisFonts == b.AxisFonts && a.Ranges == b.Ranges;
    }
};

ChartState StateOf(TCustomLinavo& chart)
{
    ChartState s;
    s.Colours = chart.ScreenColours();
    for (int n = 1; n <= TCustomLinavo::NumLayers; ++n) {
        for (TScaleProps* face :
             {static_cast<TScaleProps*>(&chart.ScaleX(n)), static_cast<TScaleProps*>(&chart.ScaleY(n))}) {
            s.Faces.push_back(face->ColorScale());
            s.Ranges.push_back(face->RangeLow());
            s.Ranges.push_back(face->RangeHigh());
        }
        for (TScale* axis : {&chart.AxisX(n), &chart.AxisY(n)}) {
            s.Axes.push_back(axis->Colours());
            s.AxisFonts.push_back(axis->Font().Color);
        }
    }
    return s;
}

class PictureState : public ExportChart
{
  protected:
    // The chart drawn as a picture on a fresh raster bitmap.
    QImage Picture(bool blackAndWhite)
    {
        auto bitmap = CreateBitmap(chart.Width(), chart.Height(), services.Colours);
        TLinavoPicture(chart, bitmap->GetCanvas(), blackAndWhite).Paint();
        return dynamic_cast<const QtBitmap&>(*bitmap).Image().copy();
    }
};

// The settings a black-and-white picture draws over: bright colours on the
// surround, the plot, the shadow, the caption and the axes of two layers.
const struct Setting
{
    const char* name;
    std::function<void(TCustomLinavo&)> apply;
} kSettings[] = {
    {"as stored", [](TCustomLinavo&) {}},
    {"coloured surround and plot",
     [](TCustomLinavo& c) {
         c.SetWindColor(clYellow);
         c.SetChartColor(clAqua);
         c.SetChartFrameColor(clRed);
         c.SetShadowWidth(6);
         c.SetShadowColor(clNavy);
         c.SetShadowBakColor(clLime);
         TFont f = c.Font();
         f.Color = clPurple;
         c.SetFont(f);
         c.SetCaption("Offset");
     }},
    {"coloured axes on two layers",
     [](TCustomLinavo& c) {
         c.Scale1X().SetColorScale(clTeal);
         c.Scale1Y().SetColorScale(clFuchsia);
         c.ScaleY(2).SetVisible(true);
         c.ScaleY(2).SetColorScale(clGreen);
         c.ScaleY(2).SetRangeHigh(5000);
     }},
    {"logarithmic axis with a caption",
     [](TCustomLinavo& c) {
         c.Scale1X().SetRangeLow(1);
         c.Scale1X().SetRangeHigh(1000);
         c.Scale1X().SetLogarithmic(true);
         c.Scale1X().SetColorScale(clBlue);
         c.Scale1X().SetCaption("samples");
     }},
};

TEST_F(PictureState, ABlackAndWhitePictureLeavesTheChartItsColoursAndTheScreenAsTheyWere)
{
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        setting.apply(chart);
        chart.Paint();
        const QImage screen = Screen();
        const ChartState state = StateOf(chart);

        const QImage bw = Picture(true);
        const std::vector<std::uint8_t> metafile = RenderMetafile(chart, true);
        EXPECT_FALSE(metafile.empty());

        // The picture has no colour of the screen's: grey, black and white only.
        int coloured = 0;
        for (int y = 0; y < bw.height(); ++y)
            for (int x = 0; x < bw.width(); ++x)
                if (QColor(bw.pixel(x, y)).hsvSaturation() > 16) ++coloured;
        EXPECT_EQ(coloured, 0);
        EXPECT_FALSE(bw == Picture(false)) << "the colour picture differs from the black-and-white one";

        EXPECT_TRUE(StateOf(chart) == state) << "colours, faces, axes and ranges as they were";
        EXPECT_TRUE(Screen() == screen) << "the picture drew nothing on the screen";
        chart.Paint();
        EXPECT_TRUE(Screen() == screen) << "a paint after the picture shows what the one before did";
        chart.Redraw();
        EXPECT_TRUE(Screen() == screen) << "so does a redraw of the plot";
    }
}

TEST_F(PictureState, TheSameChartPaintedTwiceGivesTheSamePictureWhateverCameBetween)
{
    chart.Scale1Y().SetColorScale(clMaroon);
    chart.SetChartColor(clYellow);
    chart.Paint();
    const QImage colour = Picture(false);
    const QImage bw = Picture(true);
    const ChartState state = StateOf(chart);
    // Each kind again, after the other kind and after a screen paint.
    EXPECT_TRUE(Picture(false) == colour);
    EXPECT_TRUE(Picture(true) == bw);
    chart.Paint();
    EXPECT_TRUE(Picture(true) == bw);
    EXPECT_TRUE(Picture(false) == colour);
    EXPECT_TRUE(StateOf(chart) == state);
    // And the colour picture carries the chart's own colours.
    const TRect plot = chart.PlotArea();
    EXPECT_TRUE(test::Near(colour.pixel(plot.Left + 3, plot.Top + 3), clYellow, 0));
    EXPECT_TRUE(test::Near(bw.pixel(plot.Left + 3, plot.Top + 3), clWhite, 0));
}

// The axis-rendered and tick events see the canvas the picture is drawn on,
// never the screen's frame bitmap.
TEST_F(PictureState, AxisEventsSeeThePicturesCanvas)
{
    std::vector<Canvas*> ticks;
    chart.OnScaleTickDrawn = [&](TObject*, Canvas*& canvas, TScaleType, double, int, int) {
        ticks.push_back(canvas);
    };
    for (bool blackAndWhite : {false, true}) {
        SCOPED_TRACE(blackAndWhite);
        ticks.clear();
        auto bitmap = CreateBitmap(chart.Width(), chart.Height(), services.Colours);
        TLinavoPicture(chart, bitmap->GetCanvas(), blackAndWhite).Paint();
        ASSERT_FALSE(ticks.empty());
        for (Canvas* c : ticks)
            EXPECT_EQ(c, &bitmap->GetCanvas());
    }
}

} // namespace
} // namespace zyntra
