// One measurement tick of the main window's chart (681 x 281, the stored
// layout, pen width 2): append a sample, drop the oldest, find the extent,
// set every layer's range, Redraw, and the widget repaint that follows; at
// 3,601 samples (the measurement's hour), 86,400 (a day at 1 Hz) and
// 1,000,000. Measured side by side with QCustomPlot doing the same job and
// with a floor: a plain loop that clears an image of the plot's size and
// draws the line as one min/max span per pixel column. The ratios are
// printed at the end, with the resident memory per line item of a chart of
// 1,000,000 items.
#include "chart/qt/linavo_widget.h"
#include "chart/stored_chart.h"
#include "chart_bench.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zyntra;

namespace {

constexpr long Sizes[] = {3601, 86400, 1000000};

void FillChart(TCustomLinavo& c, long n)
{
    c.MoveToPoint(0, SyncSample(0));
    for (long i = 1; i < n; ++i)
        c.LineToPoint(static_cast<double>(i), SyncSample(i));
}

void BM_LinavoTick(benchmark::State& state)
{
    const long n = state.range(0);
    TLinavoWidget w;
    TLinavo& c = w.Chart();
    testing::ApplyStoredLayout(c);
    w.resize(681, 281);
    w.show();
    QApplication::processEvents();
    long renders = 0;
    c.OnBeforeRenderData = [&renders](TObject*, Canvas*&, int, int) { ++renders; };
    FillChart(c, n);
    testing::FitLayersToData(c);
    c.Redraw();
    w.repaint();
    long next = n;
    // One live tick before measuring: the first append to the full list
    // grows it, once.
    c.LineToPoint(static_cast<double>(next), SyncSample(next));
    ++next;
    c.RemoveFirstItem();
    testing::FitLayersToData(c);
    c.Redraw();
    w.repaint();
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
    if (c.ItemCount() != n) state.SkipWithError("the list did not keep its length");
    if (renders != ticks) state.SkipWithError("the widget did not render once per tick");
}

// The least a tick can cost: clear the plot image, find each pixel column's
// lowest and highest sample in one pass, and join the columns by 2-pixel
// vertical spans written straight into the image.
void BM_Floor(benchmark::State& state)
{
    const long n = state.range(0);
    TLinavo c;
    testing::ApplyStoredLayout(c);
    FillChart(c, n);
    testing::FitLayersToData(c);
    const int width = c.PlotBitmapWidth(), height = c.PlotBitmapHeight();
    // The chart's own mapping of the two ends, as a plain linear map.
    const TPoint p0 = c.WorldToPixel(1, 0, 0), p1 = c.WorldToPixel(1, 1, 1);
    const double kx = p1.X - p0.X, ky = p1.Y - p0.Y;
    const double dx = p0.X - c.LRim(), dy = p0.Y - c.TRim();
    std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        xs[static_cast<std::size_t>(i)] = static_cast<double>(i);
        ys[static_cast<std::size_t>(i)] = SyncSample(i);
    }
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<int> low(static_cast<std::size_t>(width)), high(static_cast<std::size_t>(width));
    const QRgb ink = qRgb(0, 0, 128);
    for (auto _ : state) {
        image.fill(Qt::white);
        std::fill(low.begin(), low.end(), height);
        std::fill(high.begin(), high.end(), -1);
        for (long i = 0; i < n; ++i) {
            const int x = static_cast<int>(std::lrint(kx * xs[static_cast<std::size_t>(i)] + dx));
            const int y = static_cast<int>(std::lrint(ky * ys[static_cast<std::size_t>(i)] + dy));
            if (x < 0 || x >= width) continue;
            low[static_cast<std::size_t>(x)] = std::min(low[static_cast<std::size_t>(x)], y);
            high[static_cast<std::size_t>(x)] = std::max(high[static_cast<std::size_t>(x)], y);
        }
        for (int x = 0; x + 1 < width; ++x) {
            const int a =
                std::clamp(std::min(low[static_cast<std::size_t>(x)], low[static_cast<std::size_t>(x + 1)]),
                           0, height - 1);
            const int b =
                std::clamp(std::max(high[static_cast<std::size_t>(x)], high[static_cast<std::size_t>(x + 1)]),
                           0, height - 1);
            for (int y = a; y <= b; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                row[x] = ink;
                row[x + 1] = ink;
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QCustomPlot(benchmark::State& state)
{
    const long n = state.range(0);
    QCustomPlot plot;
    QCPGraph* graph = SetUpSyncPlot(plot, n);
    plot.show();
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    long next = n;
    graph->addData(static_cast<double>(next), SyncSample(next));
    graph->data()->removeBefore(static_cast<double>(next - n + 1));
    ++next;
    plot.replot(QCustomPlot::rpImmediateRefresh);
    for (auto _ : state) {
        graph->addData(static_cast<double>(next), SyncSample(next));
        graph->data()->removeBefore(static_cast<double>(next - n + 1));
        ++next;
        plot.rescaleAxes();
        const QCPRange y = plot.yAxis->range();
        const double m = y.size() * 0.05;
        plot.yAxis->setRange(y.lower - m, y.upper + m);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    if (graph->dataCount() != n) state.SkipWithError("the graph did not keep its length");
}

void Sizes3(benchmark::internal::Benchmark* b)
{
    for (long n : Sizes)
        b->Arg(n);
}

BENCHMARK(BM_LinavoTick)->Apply(Sizes3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QCustomPlot)->Apply(Sizes3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Apply(Sizes3)->Unit(benchmark::kMicrosecond);

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident memory per line item of a chart holding 1,000,000 of them after a
// day of live ticks (append one, drop the oldest).
double BytesPerItem()
{
    constexpr long n = 1000000;
    const long before = ResidentBytes();
    TLinavo c;
    FillChart(c, n);
    double minX, minY, maxX, maxY;
    for (long i = n; i < n + 86400; ++i) {
        c.LineToPoint(static_cast<double>(i), SyncSample(i));
        c.RemoveFirstItem();
        c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    }
    // What the list holds, not what the allocator keeps of the copies freed
    // while it grew.
    malloc_trim(0);
    return static_cast<double>(ResidentBytes() - before) / n;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Before the benchmarks, whose freed memory would count as already
    // resident; --no-memory leaves it out (for profiling one benchmark).
    bool memory = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-memory") == 0) {
            memory = false;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    const double bytesPerItem = memory ? BytesPerItem() : 0;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto get = [&](const std::string& name, long n) {
        return reporter.Get(name + "/" + std::to_string(n));
    };
    const auto small = get("BM_LinavoTick", Sizes[0]);
    std::printf("%9s %22s %22s %22s\n", "N", "tick / QCustomPlot", "tick / floor", "tick(N) / tick(3601)");
    for (long n : Sizes) {
        const auto tick = get("BM_LinavoTick", n), qcp = get("BM_QCustomPlot", n), floor = get("BM_Floor", n);
        const auto cell = [&](const RatioReporter::Times& other) {
            char text[64] = "-";
            if (tick.real > 0 && other.real > 0 && other.cpu > 0)
                std::snprintf(text, sizeof text, "%.3f (CPU %.3f)", tick.real / other.real,
                              tick.cpu / other.cpu);
            return std::string(text);
        };
        std::printf("%9ld %22s %22s %22s\n", n, cell(qcp).c_str(), cell(floor).c_str(), cell(small).c_str());
    }
    std::printf("targets: tick / QCustomPlot <= 0.15 at 3601 and <= 0.01 at 1000000; "
                "tick(1000000) / tick(3601) <= 2\n");
    if (memory)
        std::printf("resident memory per line item at 1000000: %.1f bytes (item %zu bytes; target <= %zu)\n",
                    bytesPerItem, sizeof(TDataItem), sizeof(TDataItem) + 16);
    return 0;
}
