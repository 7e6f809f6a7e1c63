#pragma once
// Remembers each benchmark's wall and CPU time per iteration for the ratios
// the chart benchmarks print: the median when the runs are repeated
// (--benchmark_repetitions), which a busy machine disturbs least. A
// benchmark with an argument is kept under "name/argument".
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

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
