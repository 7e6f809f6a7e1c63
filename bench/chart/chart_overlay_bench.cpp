// What the operator's pointer costs on a chart full of data: one step of a
// crosshair drag and one move of a zoom window on the main window's chart
// (681 x 281, the stored layout), each followed by the event loop's turn
// that repaints what it changed, at
// 3,601 and at 1,000,000 line items. Beside them QCustomPlot moving a
// crosshair item that lives on a layer of its own, replotting only that
// layer. Neither of the chart's steps may draw the data again, so their cost
// must not grow with the items; the ratios are printed at the end (targets:
// 1,000,000 items <= 1.5 x 3,601 items, and <= QCustomPlot at 1,000,000).
#include "chart/qt/linavo_widget.h"
#include "chart/stored_chart.h"
#include "chart_bench.h"

#include <QApplication>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace zyntra;

namespace {

// The pointer goes to and fro over the plot, a different place every step.
int PointerX(long step)
{
    return 100 + static_cast<int>(step % 400);
}
int PointerY(long step)
{
    return 60 + static_cast<int>((step * 7) % 150);
}

// The window's chart holding `items` line items, shown and fitted.
class ShownChart
{
  public:
    explicit ShownChart(long items)
    {
        TLinavo& c = widget.Chart();
        testing::ApplyStoredLayout(c);
        c.SetAllocSize(1000000);
        widget.resize(681, 281);
        widget.show();
        QApplication::processEvents();
        c.MoveToPoint(0, SyncSample(0));
        for (long i = 1; i < items; ++i)
            c.LineToPoint(static_cast<double>(i), SyncSample(i));
        testing::FitLayersToData(c);
        c.Redraw();
        widget.repaint();
        c.OnBeforeRenderData = [this](TObject*, Canvas*&, int, int) { ++dataPasses; };
    }
    TLinavoWidget widget;
    long dataPasses = 0;
};

void BM_CrossHairDrag(benchmark::State& state)
{
    ShownChart shown(state.range(0));
    TLinavo& c = shown.widget.Chart();
    c.CrossHair1().SetMode(chBoth);
    c.CrossHair1().SetColor(clRed);
    c.SetMouseAction(maDragCrossH);
    c.MouseMove(ssLeft, PointerX(0), PointerY(0)); // picks the crosshair
    // Whatever the set-up left for the event loop is done before the clock runs.
    QApplication::processEvents();
    shown.dataPasses = 0;
    long step = 1;
    for (auto _ : state) {
        c.MouseMove(ssLeft, PointerX(step), PointerY(step));
        ++step;
        QApplication::processEvents();
    }
    if (shown.dataPasses != 0) state.SkipWithError("a crosshair step drew the data again");
    if (c.RenderIsPending()) state.SkipWithError("the widget did not repaint");
}

void BM_ZoomWindowMove(benchmark::State& state)
{
    ShownChart shown(state.range(0));
    TLinavo& c = shown.widget.Chart();
    c.SetMouseAction(maZoomWindPos);
    c.MouseDown(mbLeft, ssLeft, 80, 40);
    QApplication::processEvents();
    shown.dataPasses = 0;
    long step = 1;
    for (auto _ : state) {
        c.MouseMove(ssLeft, PointerX(step) + 100, PointerY(step) + 20);
        ++step;
        QApplication::processEvents();
    }
    if (shown.dataPasses != 0) state.SkipWithError("a zoom window move drew the data again");
    TPoint a, b;
    if (!c.ZoomWindowOutline(a, b)) state.SkipWithError("no zoom window was shown");
    c.MouseUp(mbRight, 0, 0, 0);
}

void BM_QCustomPlotCrossHair(benchmark::State& state)
{
    const long items = state.range(0);
    QCustomPlot plot;
    SetUpSyncPlot(plot, items);
    // The crosshair on a buffered layer of its own, above the data.
    plot.addLayer(QStringLiteral("crosshair"), nullptr, QCustomPlot::limAbove);
    QCPLayer* layer = plot.layer(QStringLiteral("crosshair"));
    layer->setMode(QCPLayer::lmBuffered);
    auto* vertical = new QCPItemStraightLine(&plot);
    auto* horizontal = new QCPItemStraightLine(&plot);
    for (QCPItemStraightLine* line : {vertical, horizontal}) {
        line->setLayer(layer);
        line->setPen(QPen(Qt::red));
    }
    plot.show();
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
    long step = 1;
    for (auto _ : state) {
        const QPointF p(plot.xAxis->pixelToCoord(PointerX(step)), plot.yAxis->pixelToCoord(PointerY(step)));
        ++step;
        vertical->point1->setCoords(p.x(), 0);
        vertical->point2->setCoords(p.x(), 1);
        horizontal->point1->setCoords(0, p.y());
        horizontal->point2->setCoords(1, p.y());
        layer->replot(); // asks for the widget's repaint
        QApplication::processEvents();
    }
}

// Fixed iterations: the set-up with a million items runs once per benchmark.
BENCHMARK(BM_CrossHairDrag)->Arg(3601)->Arg(1000000)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomWindowMove)->Arg(3601)->Arg(1000000)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QCustomPlotCrossHair)->Arg(3601)->Arg(1000000)->Iterations(400)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunChartBenchmarks(argc, argv, [](const RatioReporter& r) {
        PrintRatio(r, "crosshair step, 1,000,000 / 3,601 items  ", "BM_CrossHairDrag/1000000",
                   "BM_CrossHairDrag/3601", "<= 1.5");
        PrintRatio(r, "zoom window move, 1,000,000 / 3,601 items", "BM_ZoomWindowMove/1000000",
                   "BM_ZoomWindowMove/3601", "<= 1.5");
        PrintRatio(r, "crosshair step / QCustomPlot at 1,000,000", "BM_CrossHairDrag/1000000",
                   "BM_QCustomPlotCrossHair/1000000", "<= 1.0");
        PrintRatio(r, "zoom window move / QCustomPlot, 1,000,000", "BM_ZoomWindowMove/1000000",
                   "BM_QCustomPlotCrossHair/1000000", "<= 1.0");
    });
}
