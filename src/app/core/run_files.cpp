/*
 * Turns a run's samples into the files the operator saves: UTC time texts, one CSV row per record,
 * and SaveRunFile, which streams the store's records through SaveFileAtomically in pieces,
 * choosing CSV rows or measurement lines by the file's extension. It also finds the recovery file
 * a RunStore keeps, reads it whole into memory and removes it.
 */
#include "app/core/run_files.h"

#include "app/core/atomic_file.h"
#include "app/core/sync_measurement.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace zyntra {

namespace {

// Lines go to the file in pieces of about this size.
constexpr std::size_t kPiece = 64 * 1024;

} // namespace

std::string FormatIsoTimeUtc(std::int64_t wallMs)
{
    // The remainder first: rounding the seconds down and multiplying back
    // overflows at the lowest times a file can hold.
    std::int64_t seconds = wallMs / 1000;
    // Division truncates toward zero, so -1500 gives seconds -1 and ms -500; the step below turns
    // that into -2 and 500, which prints as 23:59:58.500 of the day before 1970.
    int ms = static_cast<int>(wallMs % 1000);
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!gmtime_r(&t, &utc)) return {}; // no calendar date: shown as none rather than a wrong one
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
    return text;
}

std::string FormatCsvTimeUtc(std::int64_t wallMs)
{
    std::string text = FormatIsoTimeUtc(wallMs);
    // The CSV form differs only by a space in place of the T and no trailing Z; the empty text
    // given for a time gmtime_r cannot convert stays empty.
    const std::size_t t = text.find('T');
    if (t != std::string::npos) text[t] = ' ';
    if (!text.empty() && text.back() == 'Z') text.pop_back();
    return text;
}

std::string CsvRow(const SampleRecord& r)
{
    // Every row has a comma after the time, so a record that is not Ok ends with an empty offset
    // field; an Ok value is written as a whole number.
    std::string row = std::to_string(r.Number) + ',' + FormatCsvTimeUtc(r.WallMs) + ',';
    // The C locale's digits: a decimal comma would split the row.
    if (r.Ok) row += std::to_string(static_cast<long long>(r.Value));
    return row;
}

bool IsCsvName(const std::string& fileName)
{
    const std::string ext = std::filesystem::path(fileName).extension().string();
    return ext.size() == 4 && ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'c' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 's' &&
           std::tolower(static_cast<unsigned char>(ext[3])) == 'v';
}

void SaveRunFile(const std::string& path, const RunStore& run)
{
    const bool csv = IsCsvName(path);
    SaveFileAtomically(path, [&](const ByteSink& put) {
        std::string piece;
        // Room a little beyond kPiece, because a whole row is appended before the size check.
        piece.reserve(kPiece + 64);
        if (csv) piece = std::string(kCsvHeader) + "\r\n";
        run.ForEach(0, run.Count(), [&](const SampleRecord& r) {
            if (csv)
                piece += CsvRow(r);
            else if (r.Ok)
                piece += MeasureLine(r.Number, r.Value);
            else
                return; // the measurement file has no line for a missed sample
            piece += "\r\n";
            // A piece goes to put once it reaches kPiece, so memory stays near one piece however
            // long the run is; the remainder, possibly empty, is put after the loop.
            if (piece.size() >= kPiece) {
                put(piece.data(), piece.size());
                piece.clear();
            }
        });
        put(piece.data(), piece.size());
    });
}

std::string DefaultRecoveryPath()
{
    std::string base;
    // XDG_STATE_HOME counts only when it is an absolute path; HOME only when it is not empty.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else
        return {};
    return base + "/zyntra-communicator/unsaved-run.txt";
}

RecoveredRun ReadRecoveryFile(const std::string& path)
{
    RecoveredRun run;
    RunStore store;
    if (!store.Open(path)) return run;
    run.Found = true;
    run.StartMs = store.StartMs();
    run.Records.reserve(static_cast<std::size_t>(store.Count()));
    store.ForEach(0, store.Count(), [&](const SampleRecord& r) { run.Records.push_back(r); });
    return run;
}

void RemoveRecoveryFile(const std::string& path)
{
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace zyntra
