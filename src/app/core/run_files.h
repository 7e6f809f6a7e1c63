#pragma once
// The files a run of the sync measurement is kept in besides the measurement
// file: a CSV for spreadsheets (header, wall-clock time, offset; a missed
// sample keeps its row with an empty offset), and the recovery file that
// holds the samples of a run not yet saved, so that closing the program by
// accident, a crash or a power loss does not cost the day's work.
#include "app/core/sync_measurement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zyntra {

// "2026-12-12T20:31:05.123Z": milliseconds since 1970, as UTC.
std::string FormatIsoTimeUtc(std::int64_t wallMs);

// "sample,time_utc,offset_us" and one row per record, CR LF after each.
std::string MeasurementCsvText(const std::vector<SampleRecord>& records);

// A run's file in the format its name asks for: ".csv" (any case) gives the
// CSV, any other name the measurement file of the drawn samples.
std::string RunFileText(const std::string& fileName, const std::vector<SampleRecord>& records);
bool IsCsvName(const std::string& fileName);

// Where the recovery file lives: $XDG_STATE_HOME, else ~/.local/state, under
// "zyntra-communicator". Empty when neither can be found.
std::string DefaultRecoveryPath();

// Appends each sample to the recovery file as it is taken. Every sample is
// one write to the kernel, so a program that crashes loses none; the file is
// forced to the disk every SyncEvery samples, so a power loss costs at most
// those.
class RecoveryWriter
{
  public:
    static constexpr int SyncEvery = 10;

    RecoveryWriter() = default;
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;
    ~RecoveryWriter() { Close(); }

    // Starts a new file for a run begun at StartMs (the folder is made when
    // missing). False, with the cause in Error, when it cannot be written; the
    // measurement goes on without it.
    bool Open(const std::string& path, std::int64_t startMs, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // False when the write failed; the writer then closes.
    bool Append(const SampleRecord& record);
    // Forces what was written to the disk and closes; the file stays.
    void Close();

  private:
    int fd_ = -1;
    int unsynced_ = 0;
};

struct RecoveredRun
{
    bool Found = false; // a recovery file of ours was there
    std::int64_t StartMs = 0;
    std::vector<SampleRecord> Records;
};

// Reads a recovery file. A last line cut short by the crash, and anything
// after a line that is not ours, is left out; a file that is not a recovery
// file is not Found.
RecoveredRun ReadRecoveryFile(const std::string& path);
// Removes it (the run was saved or discarded); nothing when there is none.
void RemoveRecoveryFile(const std::string& path);

} // namespace zyntra
