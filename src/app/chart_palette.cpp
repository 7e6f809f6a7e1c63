#include "app/chart_palette.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace zyntra {

namespace {

double Channel(int v)
{
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

TColor ToTColor(const QColor& c)
{
    return RGBColor(c.red(), c.green(), c.blue());
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The first candidate with at least `ratio` against the background; black
// or white, whichever contrasts more, when none has.
QColor Legible(const QColor& background, double ratio, std::initializer_list<QColor> candidates)
{
    for (const QColor& c : candidates)
        if (c.isValid() && ContrastRatio(c, background) >= ratio) return c;
    return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ChartColours StoredChartColours()
{
    return {};
}

ChartColours ChartColoursFor(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);
    // A sheet may darken the window and leave the base colour light (or the
    // other way round): the plot then takes a shade of the window instead,
    // so that the chart does not stand as a bright block in a dark window.
    const bool darkWindow = Luminance(window) < Luminance(windowText);
    QColor base = palette.color(QPalette::Base);
    if ((Luminance(base) < Luminance(windowText)) != darkWindow || ContrastRatio(base, windowText) < 4.5)
        base = darkWindow ? window.darker(125) : window.lighter(110);
    const QColor text = Legible(window, 4.5, {windowText, palette.color(QPalette::Text)});
    const QColor plotText = Legible(base, 4.5, {palette.color(QPalette::Text), windowText});

    ChartColours c;
    c.Wind = ToTColor(window);
    c.Text = ToTColor(text);
    c.Chart = ToTColor(base);
    c.Frame = ToTColor(plotText);
    c.Grid = ToTColor(Legible(base, 3.0, {Mix(base, plotText, 0.5), Mix(base, plotText, 0.7)}));
    // Navy where it reads; on a dark plot the palette's link colour or a
    // light blue.
    c.Data = ToTColor(
        Legible(base, 3.0, {QColor(0, 0, 128), palette.color(QPalette::Link), QColor(0x8a, 0xb4, 0xf8)}));
    c.Shadow = ToTColor(Mix(window, windowText, 0.45));
    c.ShadowBak = ToTColor(window);
    return c;
}

void ApplyChartColours(TLinavo& chart, const ChartColours& colours)
{
    const bool autoRedraw = chart.AutoRedraw();
    chart.SetAutoRedraw(false);
    const TColor oldData = chart.DataColor();
    for (int i = 0; i < chart.ItemCount(); ++i) {
        TDataItem item = chart.Item(i);
        if (item.Color == oldData && item.Color != colours.Data) {
            item.Color = colours.Data;
            chart.SetItem(i, item);
        }
    }
    chart.SetDataColor(colours.Data);
    chart.SetWindColor(colours.Wind);
    chart.SetChartColor(colours.Chart);
    chart.SetChartFrameColor(colours.Frame);
    chart.SetGridColor(colours.Grid);
    chart.SetShadowColor(colours.Shadow);
    chart.SetShadowBakColor(colours.ShadowBak);
    TFont font = chart.Font();
    font.Color = colours.Text;
    chart.SetFont(font);
    chart.Scale1X().SetColorScale(colours.Text);
    chart.Scale1Y().SetColorScale(colours.Text);
    chart.SetAutoRedraw(autoRedraw);
    chart.Paint();
}

} // namespace zyntra
