/*
 * Reads a saved run back for display. ReadRunFile loads a regular file of bounded size without
 * blocking, and ReadRunText passes the text to Reader. Reader tells from the first line whether it
 * has a CSV, a recovery file or a measurement file, turns each line into a SampleRecord, then
 * fills the LoadedRun's statistics and counts. Any problem refuses the whole file with a message
 * that names the line, except a faulty last line, which is dropped with a warning when samples
 * come before it. The remaining functions format times, durations and summary lines and find the
 * sample at a plot position.
 */
#include "app/core/run_reader.h"

#include "app/core/tolerance.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyntra {

namespace {

constexpr std::string_view kCsvHeader = "sample,time_utc,offset_us";
// The recovery header must be exactly this text followed by a tab and the start time; a line that
// starts with the shorter prefix but differs is refused, not read as a measurement file.
constexpr std::string_view kRecoveryHeader = "Zyntra Communicator unsaved run 1";
constexpr std::string_view kRecoveryPrefix = "Zyntra Communicator unsaved run";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "3,600": counts in messages read as the window shows them.
std::string Grouped(std::int64_t n)
{
    // Example: 1234567 has 7 digits, so lead is 1, giving "1", then ",234" and ",567": 1,234,567;
    // a minus is put back in front.
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits, i, 3);
    }
    return n < 0 ? "-" + out : out;
}

// A field shown in a message: cut when long, bytes that are no printable
// text shown as escapes.
std::string Shown(std::string_view field)
{
    std::string out = "'";
    // At most 40 bytes are shown, so a tab appears as \x09 and a long field ends in "...".
    for (std::size_t i = 0; i < field.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (field.size() > 40) out += "...";
    return out + "'";
}

enum class WholeParse
{
    Ok,
    NotANumber,
    TooLarge, // beyond 64 bits
};

// Decimal digits with an optional leading minus: the form the program writes.
WholeParse ParseDecimal(std::string_view text, std::int64_t& value)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    // An empty text, or a minus alone, is NotANumber.
    if (i >= text.size()) return WholeParse::NotANumber;
    std::uint64_t v = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(text[i]) - '0';
        if (d > 9) return WholeParse::NotANumber;
        // The test runs before the multiplication, so v never wraps; after an overflow the
        // remaining bytes are still checked, so a later non-digit still gives NotANumber.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) tooLarge = true;
        if (!tooLarge) v = v * 10 + d;
    }
    // The negative limit 2^63 is one more than the positive one, so the least int64 is accepted; 0
    // - v then wraps to exactly that value.
    const std::uint64_t limit = negative
                                    ? std::uint64_t{1} << 63
                                    : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (tooLarge || v > limit) return WholeParse::TooLarge;
    value = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return WholeParse::Ok;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Moves the year's start to March so that a leap day comes last; era counts 400-year cycles of
    // 146097 days. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Exactly Count decimal digits starting at At; false when the text is too short or any byte is not
// a digit, with Value possibly partly set.
bool Digits(std::string_view text, std::size_t at, std::size_t count, unsigned& value)
{
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const unsigned d = static_cast<unsigned char>(text[i]) - '0';
        if (d > 9) return false;
        value = value * 10 + d;
    }
    return true;
}

// Keeps the text only as a view, so the text must outlive Read; pos_ is where the next unread line
// begins.
class Reader
{
  public:
    Reader(std::string_view text, std::string name) : text_(text), name_(std::move(name)) {}

    RunReading Read()
    {
        // A leading byte order mark is skipped, so a file holding only the mark is refused as
        // empty.
        if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) pos_ = kByteOrderMark.size();
        if (pos_ >= text_.size()) return Refuse(0, "the file is empty: it holds no samples");

        std::string_view line;
        LineEnd end = NextLine(line);
        if (const std::string problem = TextProblem(line, end); !problem.empty()) return Refuse(1, problem);
        RunFileKind kind = RunFileKind::Measurement;
        std::int64_t recoveryStart = 0;
        // The first line decides the kind. "sample," makes it a CSV, which must have the exact
        // header. The recovery prefix makes it a recovery file. Anything else is a measurement
        // file, whose first line is already a sample.
        if (line.substr(0, 7) == "sample,") {
            kind = RunFileKind::Csv;
            if (line != kCsvHeader)
                return Refuse(1,
                              "the CSV header is " + Shown(line) + ", not '" + std::string(kCsvHeader) + "'");
        } else if (line.substr(0, kRecoveryPrefix.size()) == kRecoveryPrefix) {
            kind = RunFileKind::Recovery;
            const std::string header = std::string(kRecoveryHeader) + "\t";
            if (line.substr(0, header.size()) != header ||
                ParseDecimal(line.substr(header.size()), recoveryStart) != WholeParse::Ok)
                return Refuse(1, "the unsaved run's header is " + Shown(line) +
                                     ", not one this program writes (a newer version's?)");
        }
        RunReading reading;
        LoadedRun& run = reading.Run;
        run.Kind = kind;
        // Only CSV rows and recovery lines carry wall-clock times.
        run.HasTimes = kind != RunFileKind::Measurement;
        if (kind == RunFileKind::Recovery) run.StartMs = recoveryStart;
        // A measurement file's single line may lack its end here; it is then parsed below and
        // refused for having no line end.
        if (end == LineEnd::Missing && kind != RunFileKind::Measurement)
            return Refuse(1, "the file ends inside its header: it holds no samples");

        // One record per line at most: room for all of them at once, so that
        // a week's 604,800 are not copied over again as the list grows.
        const auto lines = static_cast<std::int64_t>(std::count(text_.begin() + pos_, text_.end(), '\n'));
        // lines + 1 allows for a last line without a line feed; the reservation is capped at
        // kMaxRunSamples.
        run.Records.reserve(static_cast<std::size_t>(std::min(lines + 1, kMaxRunSamples)));

        std::int64_t number = 1;
        std::int64_t previous = -1;
        bool first = kind == RunFileKind::Measurement;
        SampleRecord quick;
        while (true) {
            if (!first) {
                if (pos_ >= text_.size()) break;
                ++number;
                // The quick path takes well-formed measurement lines without NextLine; any line it
                // leaves goes through NextLine and the full checks.
                if (kind == RunFileKind::Measurement && QuickMeasurementLine(previous, quick)) {
                    previous = quick.Number;
                    run.Records.push_back(quick);
                    continue;
                }
                end = NextLine(line);
            }
            first = false;
            std::string problem = TextProblem(line, end);
            SampleRecord r;
            if (problem.empty()) problem = ParseRow(kind, line, r);
            // Numbers must strictly increase, which the binary search in SampleNear relies on.
            if (problem.empty() && r.Number <= previous)
                problem = "sample number " + std::to_string(r.Number) + " comes after " +
                          std::to_string(previous) + ": the numbers must increase";
            // A line the writer did not finish: good as it may look, its
            // value may be cut short ("-12" of "-125").
            if (problem.empty() && end == LineEnd::Missing) problem = "the line has no end";
            if (!problem.empty()) {
                // Only a faulty last line is forgiven, and only when samples come before it; the
                // warning then reads, for example, "the 3,600 samples before it are shown".
                const bool last = pos_ >= text_.size();
                if (!last || run.Records.empty()) return Refuse(number, problem);
                const std::int64_t kept = static_cast<std::int64_t>(run.Records.size());
                reading.Warning = Where(number) + problem +
                                  "; it is the last line, cut short when the file was written: the " +
                                  (kept == 1 ? std::string("sample before it is shown")
                                             : Grouped(kept) + " samples before it are shown");
                reading.Line = number;
                break;
            }
            previous = r.Number;
            run.Records.push_back(r);
        }
        if (run.Records.empty()) return Refuse(0, "the file holds no samples");

        for (const SampleRecord& r : run.Records)
            if (r.Ok) run.Statistics.Add(r.Value);
        // SampleCount is the last number plus one, so numbers a measurement file leaves out count
        // as missed: records 0, 1 and 4 all read give 5 samples, 2 of them missed.
        run.SampleCount = run.Records.back().Number + 1;
        run.MissedCount = run.SampleCount - static_cast<std::int32_t>(run.Statistics.Count());
        // A CSV header holds no start, so the first row's time is taken as the start.
        if (kind == RunFileKind::Csv) run.StartMs = run.Records.front().WallMs;
        reading.Ok = true;
        return reading;
    }

  private:
    enum class LineEnd
    {
        LineFeed,
        Missing,
    };

    // The measurement file's every line as this program writes it, plain
    // digits "<number>\t<offset>" ending in CR LF or LF, taken at the cost of
    // a plain read loop: a week's file has 604,800 of them. Anything else
    // (more digits than a valid number has, a sign on the number, numbers
    // that do not increase, no line end, ...) is left where it is for the
    // full reading below, which takes it or says what is wrong. What this
    // takes, the full reading takes the same way.
    bool QuickMeasurementLine(std::int64_t previous, SampleRecord& r)
    {
        const char* const begin = text_.data() + pos_;
        const char* const end = text_.data() + text_.size();
        const char* p = begin;
        // Reads up to Most digits and succeeds only when it read at least one and the next byte is
        // not a digit, so a longer number falls back to the full reading.
        auto digits = [&p, end](std::size_t most, std::int64_t& value) {
            const char* const start = p;
            value = 0;
            while (p < end && static_cast<unsigned>(*p - '0') <= 9 &&
                   static_cast<std::size_t>(p - start) < most)
                value = value * 10 + (*p++ - '0');
            // One digit more than Most may still be a number the full
            // reading takes (leading zeros) or refuses with its reason.
            return p > start && (p >= end || static_cast<unsigned>(*p - '0') > 9);
        };
        // A number at or past the limit, or one not above previous, is left to the full reading,
        // which reports it.
        std::int64_t number = 0;
        // kMaxRunSamples - 1 has seven digits.
        if (!digits(7, number) || number >= kMaxRunSamples || number <= previous || p >= end || *p != '\t')
            return false;
        ++p;
        // Only a minus may lead the offset; ten digits at most fit in int64 before the 32-bit
        // range check.
        const bool negative = p < end && *p == '-';
        if (negative) ++p;
        std::int64_t offset = 0;
        // 32 bits have ten digits.
        if (!digits(10, offset)) return false;
        if (negative) offset = -offset;
        if (offset < std::numeric_limits<std::int32_t>::min() ||
            offset > std::numeric_limits<std::int32_t>::max())
            return false;
        // CR LF or LF ends the line; a lone CR, or no end at all, sends the line to the full
        // reading.
        if (p < end && *p == '\r') ++p;
        if (p >= end || *p != '\n') return false;
        // pos_ moves past the line feed only on success, so NextLine reads a refused line again
        // from its start.
        pos_ += static_cast<std::size_t>(p + 1 - begin);
        r = SampleRecord{};
        r.Number = static_cast<std::int32_t>(number);
        r.Ok = true;
        r.Value = static_cast<double>(offset);
        return true;
    }

    LineEnd NextLine(std::string_view& line)
    {
        // Without a line feed the rest of the text is the last line and pos_ moves to the end,
        // which Read uses to tell that it was the last line; one CR before the LF is dropped.
        const std::size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
            return LineEnd::Missing;
        }
        line = text_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return LineEnd::LineFeed;
    }

    static std::string TextProblem(std::string_view line, LineEnd end)
    {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            // A CR that remains after NextLine's trim lies inside the line, is the first of two
            // before the LF, or ends a last line without a line feed.
            if (c == '\r')
                return "a carriage return without a line feed at column " + std::to_string(i + 1) +
                       " (lines end in CR LF or LF)";
            // A tab is the only control byte allowed, and bytes from 0x7F up are refused, so any
            // text outside ASCII counts as binary.
            if ((c < 0x20 && c != '\t') || c >= 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "$%02X", c);
                return std::string("byte ") + hex + " at column " + std::to_string(i + 1) +
                       ": binary data, not a run's text";
            }
        }
        // Empty lines are not skipped: one between samples refuses the file, and one at the very
        // end draws the last-line warning.
        if (line.empty() && end == LineEnd::LineFeed) return "the line is empty";
        return {};
    }

    // The first fields of a line and how many it has in all, without a
    // list per line: a week's file has 604,800 of them.
    struct Fields
    {
        std::string_view At[3];
        std::size_t Count = 0;
        std::size_t size() const { return Count; }
        std::string_view operator[](std::size_t i) const { return At[i]; }
    };
    static Fields Split(std::string_view line, char separator)
    {
        Fields fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t at = line.find(separator, start);
            // Only three fields are kept but Count counts them all, so "a,b,c,d" reports 4 fields;
            // the last field runs to the end of the line.
            if (fields.Count < 3)
                fields.At[fields.Count] = line.substr(start, at == std::string_view::npos ? at : at - start);
            ++fields.Count;
            if (at == std::string_view::npos) break;
            start = at + 1;
        }
        return fields;
    }

    static std::string ParseNumber(std::string_view field, std::int32_t& number)
    {
        std::int64_t v = 0;
        const WholeParse p = ParseDecimal(field, v);
        if (p == WholeParse::NotANumber) return Shown(field) + " is not a sample number";
        // Numbers range over 0..kMaxRunSamples - 1; a negative number gets the range message.
        if (p == WholeParse::TooLarge || v < 0 || v >= kMaxRunSamples)
            return "sample number " + Shown(field) + " is outside 0.." + Grouped(kMaxRunSamples - 1) +
                   " (a run may hold " + Grouped(kMaxRunSamples) + " samples)";
        number = static_cast<std::int32_t>(v);
        return {};
    }

    static std::string ParseOffset(std::string_view field, SampleRecord& r)
    {
        std::int64_t v = 0;
        const WholeParse p = ParseDecimal(field, v);
        if (p == WholeParse::NotANumber)
            return "the offset " + Shown(field) + " is not a whole number of microseconds";
        // Offsets are whole microseconds within int32, kept as a double in Value.
        if (p == WholeParse::TooLarge || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            return "the offset " + Shown(field) + " is beyond 32 bits";
        // Ok is set only after the offset has parsed.
        r.Ok = true;
        r.Value = static_cast<double>(v);
        return {};
    }

    static std::string FieldCount(std::size_t have, std::size_t want, const char* what)
    {
        return std::to_string(have) + (have == 1 ? " field" : " fields") + " where " + what + " has " +
               std::to_string(want);
    }

    static std::string ParseRow(RunFileKind kind, std::string_view line, SampleRecord& r)
    {
        switch (kind) {
        case RunFileKind::Measurement: {
            const auto f = Split(line, '\t');
            if (f.size() != 2) return FieldCount(f.size(), 2, "a measurement line (number TAB offset)");
            if (std::string p = ParseNumber(f[0], r.Number); !p.empty()) return p;
            return ParseOffset(f[1], r);
        }
        case RunFileKind::Csv: {
            const auto f = Split(line, ',');
            if (f.size() != 3) return FieldCount(f.size(), 3, "a CSV row (sample,time_utc,offset_us)");
            if (std::string p = ParseNumber(f[0], r.Number); !p.empty()) return p;
            const std::optional<std::int64_t> t = ParseIsoTimeUtc(f[1]);
            if (!t) return "the time " + Shown(f[1]) + " is not of the form 2026-12-12 14:02:31.250";
            r.WallMs = *t;
            // An empty offset field marks a missed sample: the record keeps its number and time
            // with no offset.
            return f[2].empty() ? std::string() : ParseOffset(f[2], r);
        }
        case RunFileKind::Recovery: {
            const auto f = Split(line, '\t');
            if (f.size() != 3) return FieldCount(f.size(), 3, "an unsaved run's line (number, time, offset)");
            if (std::string p = ParseNumber(f[0], r.Number); !p.empty()) return p;
            // A recovery line stores its time as whole milliseconds since 1970, not as a date
            // text.
            if (ParseDecimal(f[1], r.WallMs) != WholeParse::Ok)
                return "the time " + Shown(f[1]) + " is not a number";
            return f[2].empty() ? std::string() : ParseOffset(f[2], r);
        }
        }
        return "unknown kind of file";
    }

    std::string Where(std::int64_t line) const
    {
        return line > 0 ? name_ + ", line " + Grouped(line) + ": " : name_ + ": ";
    }

    RunReading Refuse(std::int64_t line, const std::string& what) const
    {
        RunReading r;
        r.Error = Where(line) + what;
        r.Line = line;
        return r;
    }

    std::string_view text_;
    std::string name_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::int64_t> ParseIsoTimeUtc(std::string_view t)
{
    // YYYY-MM-DD hh:mm:ss[.f[f[f]]] as the CSV writes it (UTC, the form
    // spreadsheets read as a time), or YYYY-MM-DDThh:mm:ss[.f[f[f]]]Z as
    // earlier files have it.
    unsigned year, month, day, hour, minute, second;
    const bool zulu = !t.empty() && t.back() == 'Z';
    // A trailing Z and a T after the date go together, so one without the other is refused; the
    // space form has neither.
    if (zulu != (t.size() > 10 && t[10] == 'T')) return std::nullopt;
    if (zulu) t.remove_suffix(1);
    if (t.size() < 19 || !Digits(t, 0, 4, year) || t[4] != '-' || !Digits(t, 5, 2, month) || t[7] != '-' ||
        !Digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != ' ') || !Digits(t, 11, 2, hour) || t[13] != ':' ||
        !Digits(t, 14, 2, minute) || t[16] != ':' || !Digits(t, 17, 2, second))
        return std::nullopt;
    unsigned ms = 0;
    const std::string_view fraction = t.substr(19);
    if (!fraction.empty()) {
        // One to three fraction digits, scaled to milliseconds: ".25" gives 25 * 10 = 250 ms.
        if (fraction[0] != '.' || fraction.size() < 2 || fraction.size() > 4) return std::nullopt;
        unsigned f = 0;
        if (!Digits(fraction, 1, fraction.size() - 1, f)) return std::nullopt;
        ms = f * (fraction.size() == 2 ? 100 : fraction.size() == 3 ? 10 : 1);
    }
    // The table allows 29 days in February; the leap-year test below refuses that day in other
    // years. A second of 60 is refused.
    static constexpr unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, month, day);
    // Days, hours and minutes become milliseconds through the factor 60000, then the seconds and
    // the fraction are added.
    return ((days * 24 + hour) * 60 + minute) * 60000 + std::int64_t{second} * 1000 + ms;
}

RunReading ReadRunText(std::string_view text, const std::string& name)
{
    return Reader(text, name).Read();
}

RunReading ReadRunFile(const std::string& path, const std::string& givenName)
{
    // Messages name the file by givenName, or by the last component of the path when givenName is
    // empty.
    const std::string name = givenName.empty() ? std::filesystem::path(path).filename().string() : givenName;
    RunReading refused;
    // Not blocking: a FIFO given by mistake must not hang the window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        refused.Error = name + ": " + std::strerror(errno);
        return refused;
    }
    struct stat st
    {
    };
    // fstat on the open descriptor checks the very file that will be read; directories, devices
    // and FIFOs are refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refused.Error = name + ": not a regular file";
        ::close(fd);
        return refused;
    }
    if (st.st_size > kMaxRunFileBytes) {
        refused.Error = name + ": " + Grouped(st.st_size / (1024 * 1024)) + " MiB is more than the " +
                        Grouped(kMaxRunFileBytes / (1024 * 1024)) +
                        " MiB a run file may have; nothing was read";
        ::close(fd);
        return refused;
    }
    // A file that grows while it is read is taken up to its size at the
    // start plus one byte, so that growth past the limit is still refused.
    // Not cleared first: every byte looked at is one the read put there.
    const std::size_t room = static_cast<std::size_t>(st.st_size) + 1;
    const std::unique_ptr<char[]> text(new char[room]);
    std::size_t have = 0;
    // Reads until room bytes or the end of the file, retrying on EINTR; O_NONBLOCK does not change
    // reads of a regular file.
    while (have < room) {
        const ssize_t n = ::read(fd, text.get() + have, room - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            refused.Error = name + ": " + std::strerror(errno);
            ::close(fd);
            return refused;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The modification time from the same fstat, in milliseconds, becomes SavedMs, which the
    // summary shows when there is no start time.
    const std::int64_t savedMs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // A file that grew is read up to one byte past its starting size, and it is refused only when
    // that passes the limit.
    if (static_cast<std::int64_t>(have) > kMaxRunFileBytes) {
        refused.Error = name + ": the file grew past the " + Grouped(kMaxRunFileBytes / (1024 * 1024)) +
                        " MiB a run file may have while it was read";
        return refused;
    }
    RunReading reading = ReadRunText(std::string_view(text.get(), have), name);
    reading.Run.SavedMs = savedMs;
    return reading;
}

std::optional<SampleRecord> SampleNear(const LoadedRun& run, double x)
{
    // An empty run, or a position that is not finite, has no sample.
    if (run.SampleCount <= 0 || !std::isfinite(x)) return std::nullopt;
    // The position is rounded and clamped into 0..SampleCount - 1: with 5 samples, 7.6 gives 4 and
    // -2 gives 0.
    const auto number =
        static_cast<std::int32_t>(std::clamp(std::round(x), 0.0, static_cast<double>(run.SampleCount - 1)));
    // Records are in the order of their numbers (the reader refuses any
    // other); a measurement file leaves the missed numbers out.
    const auto at = std::lower_bound(run.Records.begin(), run.Records.end(), number,
                                     [](const SampleRecord& r, std::int32_t n) { return r.Number < n; });
    // A number with no record, as happens when a measurement file leaves missed samples out, comes
    // back as a record with only its number set.
    if (at != run.Records.end() && at->Number == number) return *at;
    SampleRecord missed;
    missed.Number = number;
    return missed;
}

std::string GroupedCount(std::int64_t n)
{
    return Grouped(n);
}

std::string FormatUtcSeconds(std::int64_t ms)
{
    // Subtracting one for a negative remainder rounds the seconds down: -1 ms gives -1 s, the last
    // second before 1970, not 0.
    const std::time_t t = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string FormatDuration(std::int64_t ms)
{
    // A negative duration shows as zero; a day or more gets a day count: 90061000 ms gives "1 d
    // 01:01:01".
    const std::int64_t s = ms < 0 ? 0 : ms / 1000;
    char text[64];
    if (s >= 86400)
        std::snprintf(text, sizeof text, "%lld d %02d:%02d:%02d", static_cast<long long>(s / 86400),
                      static_cast<int>(s % 86400 / 3600), static_cast<int>(s % 3600 / 60),
                      static_cast<int>(s % 60));
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                      static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
    return text;
}

std::vector<std::string> RunSummaryLines(const LoadedRun& run, const std::string& name, int limitUs)
{
    std::string first = name;
    // With a start time and records, the span runs from the start to the last record's time;
    // otherwise the file's saved time is shown if it is known.
    if (run.StartMs && !run.Records.empty()) {
        first += ", run from " + FormatUtcSeconds(*run.StartMs) + " for " +
                 FormatDuration(run.Records.back().WallMs - *run.StartMs);
    } else if (run.SavedMs) {
        first += ", saved " + FormatUtcSeconds(*run.SavedMs);
    }
    // Counts are grouped with commas as the window shows them: "3,600 samples, 0 missed".
    first += ", " + Grouped(run.SampleCount) + (run.SampleCount == 1 ? " sample" : " samples") + ", " +
             Grouped(run.MissedCount) + " missed";
    std::vector<std::string> lines{first};
    const OffsetStatistics& s = run.Statistics;
    // Written with a full stop whatever the process's locale: a picture or
    // a script reads the same numbers on every desktop.
    if (s.Count() == 0)
        lines.emplace_back("no offset was read");
    else
        lines.push_back("mean " + FormatFixed(s.Mean(), 3) + " us, standard deviation " +
                        FormatFixed(s.StandardDeviation(), 3) + " us, minimum " + FormatFixed(s.Min(), 0) +
                        " us, maximum " + FormatFixed(s.Max(), 0) + " us");
    // A positive limit adds a line counting the read offsets outside the tolerance; a limit of
    // zero or less leaves that line out.
    if (limitUs > 0) {
        std::int64_t outside = 0;
        for (const SampleRecord& r : run.Records)
            outside += r.Ok && OutsideTolerance(r.Value, limitUs);
        lines.push_back(ToleranceText(limitUs, outside, s.Count(), "."));
    }
    return lines;
}

} // namespace zyntra
