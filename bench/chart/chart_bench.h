#pragma once
// What the chart benchmarks share: the simulated sync trace, QCustomPlot set
// up as the window's chart, and a main that runs the benchmarks and prints
// ratios of their times.
#include <QApplication>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Sample i of a sync trace: slow and fast waves with a little noise.
inline double SyncSample(long i)
{
    return std::round(40 * std::sin(i / 300.0) + 12 * std::sin(i / 17.0) + ((i * 7919) % 23) - 11);
}

// QCustomPlot as the window shows its chart (681 x 281, caption, navy
// trace of width 2, grey dotted grid, no antialiasing) holding `samples`
// samples of the trace; the plot is not shown yet. It draws its line with
// its own fast hint (QCP::phFastPolylines), as anyone after speed would set
// it: without it a 2-pixel line goes through Qt's path stroker and costs
// many times more, which would flatter the comparison.
inline QCPGraph* SetUpSyncPlot(QCustomPlot& plot, long samples)
{
    plot.resize(681, 281);
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.setAntialiasedElements(QCP::aeNone);
    plot.setPlottingHint(QCP::phFastPolylines, true);
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, "Sync [us]"));
    QCPGraph* graph = plot.addGraph();
    graph->setPen(QPen(QColor(0, 0, 128), 2));
    QPen grid(QColor(128, 128, 128), 1, Qt::DotLine);
    plot.xAxis->grid()->setPen(grid);
    plot.yAxis->grid()->setPen(grid);
    for (long i = 0; i < samples; ++i)
        graph->addData(static_cast<double>(i), SyncSample(i));
    return graph;
}

// Remembers each benchmark's wall and CPU time per iteration for the ratios:
// the median when the runs are repeated (--benchmark_repetitions), which a
// busy machine disturbs least. A benchmark with an argument is kept under
// "name/argument".
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    struct Times
    {
        double real = 0, cpu = 0;
        bool median = false;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Times& t = times[name];
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !t.median))
                t = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
        }
    }

    Times Get(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? Times{} : it->second;
    }

    std::map<std::string, Times> times;
};

// Prints "label = wall ratio (CPU time: cpu ratio; target ...)" of a over b,
// when both ran.
inline void PrintRatio(const RatioReporter& reporter, const char* label, const std::string& a,
                       const std::string& b, const char* target)
{
    const RatioReporter::Times x = reporter.Get(a), y = reporter.Get(b);
    if (x.real > 0 && y.real > 0 && y.cpu > 0)
        std::printf("%s = %.2f  (CPU time: %.2f; target %s)\n", label, x.real / y.real, x.cpu / y.cpu,
                    target);
}

// The whole of a chart benchmark's main: Qt without a display unless one is
// asked for, the benchmarks, then the ratios.
inline int RunChartBenchmarks(int argc, char** argv, const std::function<void(const RatioReporter&)>& ratios)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ratios(reporter);
    return 0;
}
