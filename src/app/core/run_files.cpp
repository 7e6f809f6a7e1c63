#include "app/core/run_files.h"

#include "app/core/number_format.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zyntra {

namespace {

constexpr const char* kRecoveryHeader = "Zyntra Communicator unsaved run 1";

// Whole milliseconds rounded down, also before 1970.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A whole number of the file by the one grammar of numbers.
template <class T> bool ReadWhole(const std::string& text, T& value)
{
    const auto v = ParseWhole(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (v) value = static_cast<T>(*v);
    return v.has_value();
}

} // namespace

std::string FormatIsoTimeUtc(std::int64_t wallMs)
{
    const std::int64_t seconds = FloorDiv(wallMs, 1000);
    const int ms = static_cast<int>(wallMs - seconds * 1000);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
    return text;
}

std::string MeasurementCsvText(const std::vector<SampleRecord>& records)
{
    std::string text = "sample,time_utc,offset_us\r\n";
    for (const SampleRecord& r : records) {
        text += std::to_string(r.Number);
        text += ',';
        text += FormatIsoTimeUtc(r.WallMs);
        text += ',';
        // The C locale's full stop: a comma in a value would split the row.
        if (r.Ok) text += std::to_string(static_cast<long long>(r.Value));
        text += "\r\n";
    }
    return text;
}

bool IsCsvName(const std::string& fileName)
{
    const std::string ext = std::filesystem::path(fileName).extension().string();
    return ext.size() == 4 && ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'c' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 's' &&
           std::tolower(static_cast<unsigned char>(ext[3])) == 'v';
}

std::string RunFileText(const std::string& fileName, const std::vector<SampleRecord>& records)
{
    if (IsCsvName(fileName)) return MeasurementCsvText(records);
    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (const SampleRecord& r : records)
        if (r.Ok) lines.push_back(MeasureLine(r.Number, r.Value));
    return MeasurementFileText(lines);
}

std::string DefaultRecoveryPath()
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else
        return {};
    return base + "/zyntra-communicator/unsaved-run.txt";
}

bool RecoveryWriter::Open(const std::string& path, std::int64_t startMs, std::string& error)
{
    Close();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!WriteAll(fd, std::string(kRecoveryHeader) + "\t" + std::to_string(startMs) + "\n") ||
        ::fdatasync(fd) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    unsynced_ = 0;
    return true;
}

bool RecoveryWriter::Append(const SampleRecord& r)
{
    if (fd_ < 0) return false;
    std::string line = std::to_string(r.Number) + "\t" + std::to_string(r.WallMs) + "\t";
    if (r.Ok) line += std::to_string(static_cast<long long>(r.Value));
    line += "\n";
    // One write per line: what the kernel has survives the program.
    if (!WriteAll(fd_, line)) {
        Close();
        return false;
    }
    if (++unsynced_ >= SyncEvery) {
        ::fdatasync(fd_);
        unsynced_ = 0;
    }
    return true;
}

void RecoveryWriter::Close()
{
    if (fd_ < 0) return;
    ::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}

RecoveredRun ReadRecoveryFile(const std::string& path)
{
    RecoveredRun run;
    std::ifstream in(path, std::ios::binary);
    if (!in) return run;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    std::size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) return false; // cut short: not a whole line
        line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line)) return run;
    const std::string header = std::string(kRecoveryHeader) + "\t";
    if (line.compare(0, header.size(), header) != 0 || !ReadWhole(line.substr(header.size()), run.StartMs))
        return run;
    run.Found = true;
    while (nextLine(line)) {
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) break;
        SampleRecord r;
        const std::string value = line.substr(tab2 + 1);
        if (!ReadWhole(line.substr(0, tab1), r.Number) ||
            !ReadWhole(line.substr(tab1 + 1, tab2 - tab1 - 1), r.WallMs))
            break;
        if (!value.empty()) {
            std::int16_t v = 0;
            if (!ReadWhole(value, v)) break;
            r.Ok = true;
            r.Value = v;
        }
        run.Records.push_back(r);
    }
    return run;
}

void RemoveRecoveryFile(const std::string& path)
{
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace zyntra
