#pragma once
// A run saved earlier, read back for review: the measurement file (number,
// tab, offset, one line per drawn sample, numbers skipping the missed ones;
// also the older files that log every sample), the CSV of "Save
// measurements" and the recovery file of a run that was never saved. The
// kind is told by the first line, not by the name.
//
// Nothing is shown half-read without saying so: a file that is not a run is
// refused with the line and what is wrong there; a last line cut short (the
// program died while writing it) is left out and Warning says so. Memory is
// bounded: files above kMaxRunFileBytes and runs above kMaxRunSamples are
// refused before they are held.
//
//   RunReading r = ReadRunFile("/data/run.dat");
//   if (!r.Ok) ShowError(r.Error);          // "run.dat, line 12: ..."
//   else Show(r.Run.Records, r.Run.Statistics, r.Warning);
#include "app/core/sync_measurement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zyntra {

// 64 MiB: a measurement file of ten weeks, a CSV of three.
inline constexpr std::int64_t kMaxRunFileBytes = 64LL * 1024 * 1024;
// 23 days at one sample per second.
inline constexpr std::int64_t kMaxRunSamples = 2000000;

enum class RunFileKind
{
    Measurement, // number TAB offset
    Csv,         // sample,time_utc,offset_us
    Recovery,    // the unsaved run the program keeps while measuring
};

struct LoadedRun
{
    RunFileKind Kind = RunFileKind::Measurement;
    // The file's rows in order: a measurement file holds drawn samples only,
    // the CSV and the recovery file also the missed ones (Ok false).
    std::vector<SampleRecord> Records;
    // Whether the records carry the time each sample was taken.
    bool HasTimes = false;
    // When the run began (the first sample's time, or the recovery file's
    // start); none for a measurement file, which keeps no times.
    std::optional<std::int64_t> StartMs;
    // When the file was last written (its modification time), for a file
    // read from disk.
    std::optional<std::int64_t> SavedMs;
    // Sample numbers 0 .. SampleCount - 1 belong to the run; each of them
    // without a drawn sample is missed. Missed samples after the last drawn
    // one are not in a measurement file and so not counted.
    std::int32_t SampleCount = 0;
    std::int32_t MissedCount = 0;
    OffsetStatistics Statistics;
};

struct RunReading
{
    bool Ok = false;
    // Why the file was refused: "<file>, line N: <what>" or "<file>: <what>".
    std::string Error;
    // Set while Ok when not all of the file was taken (a last line cut short).
    std::string Warning;
    // The line Error or Warning is about; 0 for the whole file.
    std::int64_t Line = 0;
    LoadedRun Run;
};

// The sample numbered nearest to X (in sample numbers) within 0 ..
// SampleCount - 1: its record, or a missed one (Ok false) where the file
// has no drawn sample of that number; none for a run without samples or an
// X that is no number.
std::optional<SampleRecord> SampleNear(const LoadedRun& run, double x);

// Reads the file at Path. Name is used in messages (empty: Path's file name).
RunReading ReadRunFile(const std::string& path, const std::string& name = {});
// The same for a file's bytes already in memory.
RunReading ReadRunText(std::string_view text, const std::string& name);

// What a run is, in lines that stand on their own (under a picture's
// caption, in `zyntractl stats`): the file, when it ran and for how long (a
// measurement file keeps no times: then when it was saved), the samples and
// the missed ones; then the statistics, and the tolerance count when
// LimitUs > 0.
std::vector<std::string> RunSummaryLines(const LoadedRun& run, const std::string& name, int limitUs = 0);
// "2026-12-12 14:02:31 UTC".
std::string FormatUtcSeconds(std::int64_t ms);
// "1 d 02:03:04", "00:59:59": a duration of whole seconds.
std::string FormatDuration(std::int64_t ms);
// "3,600".
std::string GroupedCount(std::int64_t n);

// Milliseconds since 1970 of "2026-12-12T20:31:05.123Z" (FormatIsoTimeUtc's
// form; the fraction may have 0 to 3 digits); none for anything else.
std::optional<std::int64_t> ParseIsoTimeUtc(std::string_view text);

} // namespace zyntra
