// One measurement tick of the main window's chart (681 x 281, the stored
// layout): append a sample, drop the oldest, find the extent, set every
// layer's range, Redraw, and the widget repaint that follows; at 3,601
// samples (the measurement's hour), 86,400 (a day at 1 Hz) and 1,000,000,
// with the stored pen of width 2 and with a 1-pixel pen. Measured side by
// side with QCustomPlot doing the same job with its fast polyline hint, and
// with two floors whose cost does not grow with the number of samples: clear
// an image of the plot's size and take each pixel column's lowest and
// highest sample from a tree of extents (the bookkeeping), and besides join
// the columns by 2-pixel spans written straight into the image (the
// picture: its ink grows with the trace's height on the plot, not with the
// samples). The ratios are printed at the end (medians when
// the runs are repeated), with the resident memory per line item of a chart
// of 1,000,000 items and the peak of filling it.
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
#include <limits>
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
    c.SetLineWidth(static_cast<std::uint8_t>(state.range(1)));
    w.resize(681, 281);
    w.show();
    QApplication::processEvents();
    long renders = 0;
    c.OnDataRendered = [&renders](TObject*, Canvas*&, int, int) { ++renders; };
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

// Lowest and highest of a ring of samples, by a tree over the ring's slots
// (each node's two values side by side, one cache line for both):
// replacing the oldest sample and asking for a stretch both cost O(log n).
class ExtentTree
{
  public:
    explicit ExtentTree(const std::vector<double>& ys) : n_(static_cast<long>(ys.size()))
    {
        while (leaves_ < n_)
            leaves_ *= 2;
        const double inf = std::numeric_limits<double>::infinity();
        nodes_.assign(static_cast<std::size_t>(2 * leaves_), Node{inf, -inf});
        for (long i = 0; i < n_; ++i)
            nodes_[At(leaves_ + i)] = {ys[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)]};
        for (long k = leaves_ - 1; k >= 1; --k)
            Pull(k);
    }
    // Sample `index` (counted from the start of the trace) replaces the one
    // n samples older.
    void Put(long index, double y)
    {
        long k = leaves_ + index % n_;
        nodes_[At(k)] = {y, y};
        for (k /= 2; k >= 1; k /= 2)
            Pull(k);
    }
    // Extent of samples first..last-1 (indices of the trace, within the ring).
    void Range(long first, long last, double& low, double& high) const
    {
        low = std::numeric_limits<double>::infinity();
        high = -low;
        if (first >= last) return;
        const long a = first % n_, b = a + (last - first);
        if (b <= n_) {
            Slots(a, b, low, high);
        } else {
            Slots(a, n_, low, high);
            Slots(0, b - n_, low, high);
        }
    }
    double Low() const { return nodes_[1].low; }
    double High() const { return nodes_[1].high; }

  private:
    struct Node
    {
        double low, high;
    };
    static std::size_t At(long k) { return static_cast<std::size_t>(k); }
    void Pull(long k)
    {
        const Node& l = nodes_[At(2 * k)];
        const Node& r = nodes_[At(2 * k + 1)];
        nodes_[At(k)] = {std::min(l.low, r.low), std::max(l.high, r.high)};
    }
    void Take(long k, double& low, double& high) const
    {
        low = std::min(low, nodes_[At(k)].low);
        high = std::max(high, nodes_[At(k)].high);
    }
    void Slots(long a, long b, double& low, double& high) const
    {
        for (long l = a + leaves_, r = b + leaves_; l < r; l /= 2, r /= 2) {
            if (l & 1) Take(l++, low, high);
            if (r & 1) Take(--r, low, high);
        }
    }
    long n_;
    long leaves_ = 1;
    std::vector<Node> nodes_;
};

// The least a tick can cost, whatever the number of samples: the new sample
// replaces the oldest in the extent tree, the plot image is cleared and each
// pixel column's lowest and highest sample come from the tree. With a
// second argument of 1 the columns are also joined by 2-pixel spans written
// straight into the image, the ink every tick must put (the floor of the
// picture); with 0 that is left out (the floor of the bookkeeping alone).
void BM_Floor(benchmark::State& state)
{
    const long n = state.range(0);
    const bool ink = state.range(1) != 0;
    TLinavo c;
    testing::ApplyStoredLayout(c);
    const int width = c.PlotBitmapWidth(), height = c.PlotBitmapHeight();
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
        ys[static_cast<std::size_t>(i)] = SyncSample(i);
    ExtentTree tree(ys);
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<int> low(static_cast<std::size_t>(width)), high(static_cast<std::size_t>(width));
    const QRgb colour = qRgb(0, 0, 128);
    long next = n;
    for (auto _ : state) {
        tree.Put(next, SyncSample(next));
        ++next;
        const long first = next - n;
        // x: samples first..next-1 over the columns; y: the extent with 5 %
        // above and below, as the chart's fitting does.
        const double margin = (tree.High() - tree.Low()) * 0.05;
        const double yLow = tree.Low() - margin, yHigh = tree.High() + margin;
        const double ky = (height - 1) / (yHigh - yLow);
        const double perColumn = static_cast<double>(n - 1) / (width - 1);
        image.fill(Qt::white);
        for (int x = 0; x < width; ++x) {
            // The samples whose rounded column is x.
            const long a = first + static_cast<long>(std::ceil((x - 0.5) * perColumn));
            const long b = std::min(next, first + static_cast<long>(std::ceil((x + 0.5) * perColumn)));
            double lo, hi;
            tree.Range(std::max(a, first), b, lo, hi);
            const auto ix = static_cast<std::size_t>(x);
            if (lo > hi) {
                low[ix] = height;
                high[ix] = -1;
                continue;
            }
            low[ix] = static_cast<int>(std::lrint((yHigh - hi) * ky));
            high[ix] = static_cast<int>(std::lrint((yHigh - lo) * ky));
        }
        if (ink) {
            auto* bits = reinterpret_cast<QRgb*>(image.bits());
            const std::ptrdiff_t stride = image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
            for (int x = 0; x + 1 < width; ++x) {
                const auto ix = static_cast<std::size_t>(x);
                const int a = std::clamp(std::min(low[ix], low[ix + 1]), 0, height - 1);
                const int b = std::clamp(std::max(high[ix], high[ix + 1]), 0, height - 1);
                for (QRgb* at = bits + a * stride + x; at <= bits + b * stride + x; at += stride) {
                    at[0] = colour;
                    at[1] = colour;
                }
            }
        }
        benchmark::DoNotOptimize(low.data());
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

// Every size with the stored pen (2 pixels) and with a 1-pixel pen.
void SizesAndPens(benchmark::internal::Benchmark* b)
{
    for (long pen : {2, 1})
        for (long n : Sizes)
            b->Args({n, pen});
}

BENCHMARK(BM_LinavoTick)->Apply(SizesAndPens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QCustomPlot)->Apply(Sizes3)->Unit(benchmark::kMicrosecond);
// The floor with the trace's ink and without it.
void SizesAndInk(benchmark::internal::Benchmark* b)
{
    for (long ink : {1, 0})
        for (long n : Sizes)
            b->Args({n, ink});
}

BENCHMARK(BM_Floor)->Apply(SizesAndInk)->Unit(benchmark::kMicrosecond);

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The process's peak resident memory so far.
long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
}

struct MemoryFigures
{
    double bytesPerItem = 0; // resident, after a day of live ticks
    double fillPeak = 0;     // peak while filling over the final size
};

// Resident memory per line item of a chart holding 1,000,000 of them after a
// day of live ticks (append one, drop the oldest), and the peak reached
// while the list was filled, over what it finally holds.
MemoryFigures MeasureMemory()
{
    constexpr long n = 1000000;
    const long before = ResidentBytes();
    MemoryFigures m;
    TLinavo c;
    FillChart(c, n);
    const long filled = ResidentBytes() - before;
    const long peak = PeakResidentBytes() - before;
    double minX, minY, maxX, maxY;
    for (long i = n; i < n + 86400; ++i) {
        c.LineToPoint(static_cast<double>(i), SyncSample(i));
        c.RemoveFirstItem();
        c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    }
    // What the list holds, not what the allocator keeps of the copies freed
    // while it grew.
    malloc_trim(0);
    m.bytesPerItem = static_cast<double>(ResidentBytes() - before) / n;
    m.fillPeak = filled > 0 ? static_cast<double>(peak) / static_cast<double>(filled) : 0;
    return m;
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
    const MemoryFigures figures = memory ? MeasureMemory() : MemoryFigures{};
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto get = [&](const std::string& name, const std::string& args) {
        return reporter.Get(name + "/" + args);
    };
    const auto tickOf = [&](long n, int pen) {
        return get("BM_LinavoTick", std::to_string(n) + "/" + std::to_string(pen));
    };
    const auto ratio = [](const RatioReporter::Times& a, const RatioReporter::Times& b) {
        char text[64] = "-";
        if (a.real > 0 && b.real > 0 && b.cpu > 0)
            std::snprintf(text, sizeof text, "%.2f (CPU %.2f)", a.real / b.real, a.cpu / b.cpu);
        return std::string(text);
    };
    std::printf("\nQCustomPlot draws with QCP::phFastPolylines. Ratios of wall time (CPU time in brackets),\n"
                "medians when repeated; tick: pen of width 2 unless said.\n");
    std::printf("%9s %11s %20s %20s %20s %20s %20s\n", "N", "tick [us]", "tick / QCustomPlot", "tick / floor",
                "tick / bookkeeping", "tick(N) / tick(3601)", "1-pixel / 2-pixel");
    const auto small = tickOf(Sizes[0], 2);
    for (long n : Sizes) {
        const auto tick = tickOf(n, 2);
        const auto qcp = get("BM_QCustomPlot", std::to_string(n));
        const auto floor = get("BM_Floor", std::to_string(n) + "/1");
        const auto bookkeeping = get("BM_Floor", std::to_string(n) + "/0");
        std::printf("%9ld %11.0f %20s %20s %20s %20s %20s\n", n, tick.real, ratio(tick, qcp).c_str(),
                    ratio(tick, floor).c_str(), ratio(tick, bookkeeping).c_str(), ratio(tick, small).c_str(),
                    ratio(tickOf(n, 1), tick).c_str());
    }
    std::printf("targets: tick / QCustomPlot <= 0.35 and tick / floor <= 3 at 3601; "
                "tick(1000000) / tick(3601) <= 1.3; 1-pixel / 2-pixel <= 1\n");
    if (memory)
        std::printf("resident memory per line item at 1000000: %.1f bytes (target <= 40); "
                    "fill peak / final size: %.2f (target <= 1.5)\n",
                    figures.bytesPerItem, figures.fillPeak);
    return 0;
}
