// One measurement tick of the main window's chart (681 x 281, the stored
// layout, 3601 samples): append a sample, drop the oldest, find the extent,
// set every layer's range, Redraw, and the widget repaint that follows.
// Measured side by side with a bare QPainter polyline of the same mapped
// points and with QCustomPlot doing the same job; the ratios are printed at
// the end (targets: tick <= 1.0 x QCustomPlot, <= 4 x the bare polyline).
#include "chart/qt/linavo_widget.h"
#include "chart/stored_chart.h"
#include "chart_bench.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace zyntra;

namespace {

constexpr int Samples = 3601;

void BM_LinavoTick(benchmark::State& state)
{
    TLinavoWidget w;
    TLinavo& c = w.Chart();
    testing::ApplyStoredLayout(c);
    w.resize(681, 281);
    w.show();
    QApplication::processEvents();
    long renders = 0;
    c.OnBeforeRenderData = [&renders](TObject*, Canvas*&, int, int) { ++renders; };
    c.MoveToPoint(0, SyncSample(0));
    for (long i = 1; i < Samples; ++i)
        c.LineToPoint(static_cast<double>(i), SyncSample(i));
    testing::FitLayersToData(c);
    c.Redraw();
    w.repaint();
    long next = Samples;
    renders = 0;
    long ticks = 0;
    for (auto _ : state) {
        ++ticks;
        c.LineToPoint(static_cast<double>(next), SyncSample(next));
        ++next;
        c.RemoveFirstItem();
        testing::FitLayersToData(c);
        c.Redraw();
        w.repaint();
    }
    if (c.ItemCount() != Samples) state.SkipWithError("the list did not keep its length");
    if (renders != ticks) state.SkipWithError("the widget did not render once per tick");
}

void BM_BarePolyline(benchmark::State& state)
{
    // The same points, mapped by the chart, onto an image of the plot's size.
    TLinavo c;
    testing::ApplyStoredLayout(c);
    c.MoveToPoint(0, SyncSample(0));
    for (long i = 1; i < Samples; ++i)
        c.LineToPoint(static_cast<double>(i), SyncSample(i));
    testing::FitLayersToData(c);
    std::vector<QPoint> points;
    for (int i = 0; i < c.ItemCount(); ++i) {
        const TPoint p = c.WorldToPixel(1, c.Item(i).X, c.Item(i).Y);
        points.emplace_back(p.X - c.LRim(), p.Y - c.TRim());
    }
    QImage image(c.PlotBitmapWidth(), c.PlotBitmapHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPen pen(QColor(0, 0, 128), 2);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(pen);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QCustomPlot(benchmark::State& state)
{
    QCustomPlot plot;
    QCPGraph* graph = SetUpSyncPlot(plot, Samples);
    plot.show();
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    long next = Samples;
    for (auto _ : state) {
        graph->addData(static_cast<double>(next), SyncSample(next));
        graph->data()->removeBefore(static_cast<double>(next - Samples + 1));
        ++next;
        plot.rescaleAxes();
        const QCPRange y = plot.yAxis->range();
        const double m = y.size() * 0.05;
        plot.yAxis->setRange(y.lower - m, y.upper + m);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    if (graph->dataCount() != Samples) state.SkipWithError("the graph did not keep its length");
}

BENCHMARK(BM_LinavoTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePolyline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QCustomPlot)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunChartBenchmarks(argc, argv, [](const RatioReporter& r) {
        PrintRatio(r, "tick / QCustomPlot  ", "BM_LinavoTick", "BM_QCustomPlot", "<= 1.0");
        PrintRatio(r, "tick / bare polyline", "BM_LinavoTick", "BM_BarePolyline", "<= 4.0");
    });
}
