// One measurement tick of the main window's chart (681 x 281, the stored
// layout, 3601 samples): append a sample, drop the oldest, find the extent,
// set every layer's range, Redraw, and the widget repaint that follows.
// Measured side by side with a bare QPainter polyline of the same mapped
// points and with QCustomPlot doing the same job; the ratios are printed at
// the end (targets: tick <= 1.0 x QCustomPlot, <= 4 x the bare polyline).
#include "chart/qt/linavo_widget.h"
#include "chart/stored_chart.h"
#include "ratio_reporter.h"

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

double Sample(long i)
{
    return std::round(40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11);
}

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
    c.MoveToPoint(0, Sample(0));
    for (long i = 1; i < Samples; ++i)
        c.LineToPoint(static_cast<double>(i), Sample(i));
    testing::FitLayersToData(c);
    c.Redraw();
    w.repaint();
    long next = Samples;
    renders = 0;
    long ticks = 0;
    for (auto _ : state) {
        ++ticks;
        c.LineToPoint(static_cast<double>(next), Sample(next));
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
    c.MoveToPoint(0, Sample(0));
    for (long i = 1; i < Samples; ++i)
        c.LineToPoint(static_cast<double>(i), Sample(i));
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
    plot.resize(681, 281);
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.setAntialiasedElements(QCP::aeNone);
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, "Sync [us]"));
    QCPGraph* graph = plot.addGraph();
    graph->setPen(QPen(QColor(0, 0, 128), 2));
    QPen grid(QColor(128, 128, 128), 1, Qt::DotLine);
    plot.xAxis->grid()->setPen(grid);
    plot.yAxis->grid()->setPen(grid);
    for (long i = 0; i < Samples; ++i)
        graph->addData(static_cast<double>(i), Sample(i));
    plot.show();
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    long next = Samples;
    for (auto _ : state) {
        graph->addData(static_cast<double>(next), Sample(next));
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto tick = reporter.Get("BM_LinavoTick"), bare = reporter.Get("BM_BarePolyline"),
               qcp = reporter.Get("BM_QCustomPlot");
    const auto ratio = [&](const char* label, const RatioReporter::Times& other, const char* target) {
        if (tick.real > 0 && other.real > 0 && other.cpu > 0)
            std::printf("%s = %.2f  (CPU time: %.2f; target %s)\n", label, tick.real / other.real,
                        tick.cpu / other.cpu, target);
    };
    ratio("tick / QCustomPlot  ", qcp, "<= 1.0");
    ratio("tick / bare polyline", bare, "<= 4.0");
    return 0;
}
