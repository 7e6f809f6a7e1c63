// Opening a saved run of a week at one sample per second (604,800 lines of a
// measurement file) and showing it whole on the window's chart, side by side
// with the floor: reading the same file with a plain loop that parses each
// line's two numbers. Also one wheel step and one pan step on that week
// against the live tick on a chart of the last hour (3,601 samples), and the
// live tick itself on a chart that holds a week while its view follows the
// last hour. The ratios are printed at the end; the targets are open <= 3 x
// the plain loop, a navigation step under twice the tick, and the tick on a
// week close to the tick on an hour.
#include "app/core/run_reader.h"
#include "app/linavo_sync_chart.h"
#include "app/run_chart.h"
#include "app/stored_settings.h"
#include "chart/linavo.h"
#include "platform/qt/qt_canvas.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace zyntra;

constexpr long kWeek = 604800;

double SyncSample(long i)
{
    return std::round(40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11);
}

// The week's measurement file, written once: every 1,000th sample missed.
const std::string& WeekFile()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "zyntra-week-bench.dat").string();
        FILE* f = std::fopen(p.c_str(), "wb");
        for (long i = 0; i < kWeek; ++i)
            if (i % 1000 != 999) std::fprintf(f, "%ld\t%.0f\r\n", i, SyncSample(i));
        std::fclose(f);
        return p;
    }();
    return path;
}

void PlainLoop(benchmark::State& state)
{
    const std::string& path = WeekFile();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        char line[64];
        long count = 0;
        double sum = 0;
        while (std::fgets(line, sizeof line, f)) {
            char* end = nullptr;
            count += std::strtol(line, &end, 10) >= 0;
            sum += static_cast<double>(std::strtol(end, nullptr, 10));
        }
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
        if (count < kWeek - kWeek / 1000) state.SkipWithError("lines missing");
    }
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond);

// The window's chart, drawn headless as the window draws it.
struct WindowChart
{
    // Pictures and layout measured as the window's program measures them.
    Services services = [] {
        Services s;
        s.Text = QtTextMeasurer();
        return s;
    }();
    TLinavo chart{services};
    WindowChart()
    {
        ApplyLinavo1Settings(chart);
        chart.SetBounds(kLinavo1Width, kLinavo1Height);
        chart.SetAllocSize(1000000);
        chart.WindowCreated();
    }
};

void OpenAndShowWeek(benchmark::State& state)
{
    const std::string& path = WeekFile();
    for (auto _ : state) {
        WindowChart w;
        const RunReading r = ReadRunFile(path);
        if (!r.Ok) {
            state.SkipWithError(r.Error.c_str());
            break;
        }
        DrawRun(w.chart, r.Run.Records);
        ShowSampleSpan(w.chart, 0, r.Run.SampleCount - 1);
        benchmark::DoNotOptimize(w.chart.FrameBitmap().PixelAt(300, 100));
    }
}
BENCHMARK(OpenAndShowWeek)->Unit(benchmark::kMillisecond);

void LiveTickAt3601(benchmark::State& state)
{
    WindowChart w;
    long n = 0;
    w.chart.MoveToPoint(0, SyncSample(0));
    for (; n <= 3600; ++n)
        w.chart.LineToPoint(n, SyncSample(n));
    for (auto _ : state) {
        w.chart.LineToPoint(n, SyncSample(n));
        w.chart.RemoveFirstItem();
        TDataItem first = w.chart.Item(0);
        first.Kind = ikMoveTo;
        w.chart.SetItem(0, first);
        ++n;
        ShowSampleSpan(w.chart, n - 3601, n - 1);
    }
}
BENCHMARK(LiveTickAt3601)->Unit(benchmark::kMicrosecond);

// The measurement's own tick as the window's chart takes it: a sample drawn,
// the view fitted to the last hour it follows, the plot drawn again. The
// chart holds Held samples (the oldest leaves as the newest comes).
void FollowingTick(benchmark::State& state, long held)
{
    WindowChart w;
    LinavoSyncChart view(w.chart);
    view.MoveToPoint(0, SyncSample(0));
    long n = 1;
    for (; n < held; ++n)
        view.LineToPoint(n, SyncSample(n));
    view.SampleTaken(static_cast<std::int32_t>(n - 1));
    for (auto _ : state) {
        view.LineToPoint(n, SyncSample(n));
        view.RemoveFirstItem();
        view.MakeFirstItemMove();
        view.SampleTaken(static_cast<std::int32_t>(n));
        ++n;
    }
}
void FollowingTickOnAnHour(benchmark::State& state)
{
    FollowingTick(state, 3601);
}
BENCHMARK(FollowingTickOnAnHour)->Unit(benchmark::kMicrosecond);
void FollowingTickOnAWeek(benchmark::State& state)
{
    FollowingTick(state, kWeek);
}
BENCHMARK(FollowingTickOnAWeek)->Unit(benchmark::kMicrosecond);

WindowChart& ShownWeek()
{
    static WindowChart* w = [] {
        auto* chart = new WindowChart;
        const RunReading r = ReadRunFile(WeekFile());
        DrawRun(chart->chart, r.Run.Records);
        ShowSampleSpan(chart->chart, 0, kWeek - 1);
        return chart;
    }();
    return *w;
}

void WheelStepOnWeek(benchmark::State& state)
{
    TLinavo& c = ShownWeek().chart;
    ShowSampleSpan(c, 0, kWeek - 1);
    int step = 0;
    for (auto _ : state) {
        // In and out in turn, so that the view stays about a week wide.
        c.MouseWheel(0, 300, 100, (step++ % 2) ? -120 : 120);
    }
    c.ClearViewHistory();
}
BENCHMARK(WheelStepOnWeek)->Unit(benchmark::kMicrosecond);

void PanStepOnWeek(benchmark::State& state)
{
    TLinavo& c = ShownWeek().chart;
    ShowSampleSpan(c, 0, kWeek - 1);
    c.MouseDown(mbMiddle, ssMiddle, 300, 100);
    int step = 0;
    for (auto _ : state)
        c.MouseMove(ssMiddle, 300 + (step++ % 2 ? 40 : -40), 100);
    c.MouseUp(mbMiddle, 0, 300, 100);
    c.ClearViewHistory();
}
BENCHMARK(PanStepOnWeek)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            auto& t = times[run.run_name.function_name];
            if (median || (run.run_type == Run::RT_Iteration && !t.second))
                t = {run.GetAdjustedCPUTime() * Scale(run.time_unit), median};
        }
    }
    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kMillisecond:
            return 1e3;
        case benchmark::kMicrosecond:
            return 1;
        case benchmark::kNanosecond:
            return 1e-3;
        default:
            return 1e6;
        }
    }
    double Us(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? 0 : it->second.first;
    }
    std::map<std::string, std::pair<double, bool>> times; // CPU microseconds, median
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Us("PlainLoop"), open = reporter.Us("OpenAndShowWeek");
    const double tick = reporter.Us("LiveTickAt3601");
    if (plain > 0 && open > 0)
        std::printf("open and show a week / plain loop = %.2f (target <= 3); open and show = %.0f ms\n",
                    open / plain, open / 1000);
    for (const char* step : {"WheelStepOnWeek", "PanStepOnWeek"})
        if (tick > 0 && reporter.Us(step) > 0)
            std::printf("%s / live tick at 3,601 = %.2f (target < 2)\n", step, reporter.Us(step) / tick);
    const double hour = reporter.Us("FollowingTickOnAnHour"), week = reporter.Us("FollowingTickOnAWeek");
    if (hour > 0 && week > 0)
        std::printf(
            "live tick following the last hour, chart of a week / of an hour = %.2f (%.0f us / %.0f us)\n",
            week / hour, week, hour);
    std::remove(WeekFile().c_str());
    benchmark::Shutdown();
    return 0;
}
