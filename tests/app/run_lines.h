#pragma once
// A run read back whole, as records and as the measurement file's lines
// (without their CR LF), for checks of short runs.
#include "app/core/run_store.h"
#include "app/core/sync_measurement.h"

#include <string>
#include <vector>

namespace zyntra::test {

inline std::vector<SampleRecord> AllRecords(const RunStore& run)
{
    std::vector<SampleRecord> records;
    run.ForEach(0, run.Count(), [&](const SampleRecord& r) { records.push_back(r); });
    return records;
}

inline std::vector<std::string> DatLines(const RunStore& run)
{
    std::vector<std::string> lines;
    run.ForEach(0, run.Count(), [&](const SampleRecord& r) {
        if (r.Ok) lines.push_back(MeasureLine(r.Number, r.Value));
    });
    return lines;
}

} // namespace zyntra::test
