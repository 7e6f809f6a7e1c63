#pragma once
// The files a run of the sync measurement is saved in: the measurement file
// (one line per sample read: number, tab, offset in us, CR LF) and a CSV for
// spreadsheets (header, wall-clock time, offset; a missed sample keeps its
// row with an empty offset); and where the recovery file lives, which holds
// the run not yet saved, so that closing the program by accident, a crash or
// a power loss does not cost the day's work (RunStore writes and reads it).
//
//   SaveRunFile("run.csv", measurement.Run());   // streamed from the run's file
//   RunStore left;
//   if (left.Open(DefaultRecoveryPath())) SaveRunFile(name, left);
#include "app/core/run_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyntra {

// "2026-12-12T20:31:05.123Z": milliseconds since 1970, as UTC.
std::string FormatIsoTimeUtc(std::int64_t wallMs);
// "2026-12-12 20:31:05.123": the same instant as the CSV writes it. The
// date, a space and the time with milliseconds is the form of ISO 8601 that
// spreadsheets (LibreOffice, Excel) read as a date and time rather than as
// text; UTC is named by the column's header.
std::string FormatCsvTimeUtc(std::int64_t wallMs);

// The CSV's first line and one row, each without its line end.
inline constexpr const char* kCsvHeader = "sample,time_utc,offset_us";
std::string CsvRow(const SampleRecord& record);

// Whether a name asks for the CSV: ".csv" in any case.
bool IsCsvName(const std::string& fileName);

// Writes the run atomically as the name asks (IsCsvName: the CSV, any other
// name the measurement file of the samples read), reading it from the run's
// file piece by piece. Throws EFCreateError, or ERunStoreError when the run
// cannot be read back, and keeps an earlier file at Path either way.
void SaveRunFile(const std::string& path, const RunStore& run);

// Where the recovery file lives: $XDG_STATE_HOME, else ~/.local/state, under
// "zyntra-communicator". Empty when neither can be found.
std::string DefaultRecoveryPath();

// A recovery file read whole into memory, for a quick look at a short run.
struct RecoveredRun
{
    bool Found = false; // a recovery file of ours was there
    std::int64_t StartMs = 0;
    std::vector<SampleRecord> Records;
};
RecoveredRun ReadRecoveryFile(const std::string& path);
// Removes it (the run was saved or discarded); nothing when there is none.
void RemoveRecoveryFile(const std::string& path);

} // namespace zyntra
