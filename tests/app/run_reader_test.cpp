// Runs read back for review: every file a run is saved in opens to the
// samples and statistics that were measured, and a file that is no run (or
// only part of one) is refused or cut with the line and the reason.
#include "app/core/atomic_file.h"
#include "app/core/run_files.h"
#include "app/core/run_reader.h"

#include "comma_locale.h"
#include "fake_sync_chart.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyntra {
namespace {

// 2026-12-12T14:02:31.250Z.
constexpr std::int64_t kStart = 1797084151250;

// A run as the measurement takes it: offsets from the box, some readings
// missed (at the start, in the middle, and at the end).
struct MeasuredRun
{
    // Declared before m on purpose: members are built in declaration order, and m is built with a
    // reference to chart, so chart must already exist.
    test::FakeSyncChart chart;
    SyncMeasurement m{chart};

    // The run's samples go to RunFile (the recovery file) begun at StartMs;
    // without one, to a temporary file.
    explicit MeasuredRun(int samples, const std::string& runFile = {}, std::int64_t startMs = kStart)
    {
        m.Start(runFile, startMs);
        for (int n = 0; n < samples; ++n) {
            // A reading is missed at the first sample, at every n with n % 7 == 3, and at the
            // last. For samples = 3 that misses n = 0 and n = 2, so only n = 1 is drawn.
            const bool missed = n == 0 || n % 7 == 3 || n == samples - 1;
            // (n * 37) % 2001 - 1000 stays within -1000..1000. It is cast to int16 and then uint16
            // to pass the two's-complement bit pattern: n = 1 gives -963, passed as 64573.
            const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>((n * 37) % 2001 - 1000));
            // Times always count from kStart, whatever startMs was, with 0..2 ms of jitter from n
            // % 3. When startMs is earlier, the first sample comes later than the run's start.
            m.Sample(!missed, raw, kStart + n * 1000 + (n % 3));
        }
    }
    std::vector<SampleRecord> Records() const
    {
        std::vector<SampleRecord> records;
        // Every record the store holds, missed ones included, in the order ForEach reads them (0
        // up to Count).
        m.Run().ForEach(0, m.Run().Count(), [&](const SampleRecord& r) { records.push_back(r); });
        return records;
    }
    std::vector<SampleRecord> Drawn() const
    {
        // Only Ok records go into the measurement file (see DatLines), so these are what a
        // measurement file must read back as.
        std::vector<SampleRecord> drawn;
        for (const SampleRecord& r : Records())
            if (r.Ok) drawn.push_back(r);
        return drawn;
    }
};

// Exact equality, even on the doubles: statistics rebuilt from the file must match the live ones
// bit for bit, not just closely.
void ExpectSameStatistics(const OffsetStatistics& a, const OffsetStatistics& b)
{
    EXPECT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Mean(), b.Mean());
    EXPECT_EQ(a.StandardDeviation(), b.StandardDeviation());
    EXPECT_EQ(a.Min(), b.Min());
    EXPECT_EQ(a.Max(), b.Max());
}

TEST(RunReader, MeasurementFileOpensToTheDrawnSamplesAndTheirStatistics)
{
    test::TempDir dir;
    // From the smallest run that still has one drawn sample (3) up to one of 20,000.
    for (int samples : {3, 60, 3601, 20000}) {
        SCOPED_TRACE(samples);
        MeasuredRun run(samples);
        const std::string path = dir.File("run.dat");
        // The reader reports Measurement for this .dat and Csv for the .csv below. The kind of a
        // text is still judged from its content, not its name: SummaryCases reads measurement
        // lines under the name run.csv.
        SaveRunFile(path, run.m.Run(), ".");
        const RunReading r = ReadRunFile(path);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Warning, "");
        EXPECT_EQ(r.Run.Kind, RunFileKind::Measurement);
        EXPECT_FALSE(r.Run.HasTimes);
        EXPECT_FALSE(r.Run.StartMs.has_value());
        // The file keeps no times: compare numbers and offsets.
        const std::vector<SampleRecord> drawn = run.Drawn();
        ASSERT_EQ(r.Run.Records.size(), drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(r.Run.Records[i].Number, drawn[i].Number);
            EXPECT_TRUE(r.Run.Records[i].Ok);
            EXPECT_EQ(r.Run.Records[i].Value, drawn[i].Value);
        }
        ExpectSameStatistics(r.Run.Statistics, run.m.Statistics());
        // The last sample was missed and is not in the file; the others are
        // counted from the gaps.
        EXPECT_EQ(r.Run.SampleCount, run.m.SampleCount() - 1);
        EXPECT_EQ(r.Run.MissedCount, run.m.MissedCount() - 1);
    }
}

TEST(RunReader, CsvOpensToEverySampleWithItsTime)
{
    test::TempDir dir;
    MeasuredRun run(500);
    const std::string path = dir.File("run.csv");
    SaveRunFile(path, run.m.Run(), ".");
    const RunReading r = ReadRunFile(path);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Run.Kind, RunFileKind::Csv);
    EXPECT_TRUE(r.Run.HasTimes);
    EXPECT_EQ(r.Run.Records, run.Records());
    // Here the run's start and the first sample's time are both kStart. The recovery test below
    // separates the two.
    EXPECT_EQ(r.Run.StartMs, kStart);
    EXPECT_EQ(r.Run.SampleCount, run.m.SampleCount());
    EXPECT_EQ(r.Run.MissedCount, run.m.MissedCount());
    ExpectSameStatistics(r.Run.Statistics, run.m.Statistics());
}

TEST(RunReader, RecoveryFileOpensToTheRunItKept)
{
    test::TempDir dir;
    const std::string path = dir.File("unsaved-run.txt");
    // Begun 1000 ms before the first sample's time. A StartMs of kStart - 1000 therefore has to
    // come from the file's header, not from its first sample.
    MeasuredRun run(300, path, kStart - 1000);
    // Read while still being written, as after a crash.
    const RunReading r = ReadRunFile(path);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Run.Kind, RunFileKind::Recovery);
    EXPECT_EQ(r.Run.Records, run.Records());
    EXPECT_EQ(r.Run.StartMs, kStart - 1000);
    EXPECT_EQ(r.Run.MissedCount, run.m.MissedCount());
    ExpectSameStatistics(r.Run.Statistics, run.m.Statistics());
}

// Rows give the expected counts and mean. "5\t100", "9\t-100" reads as numbers 0..9: 10 samples, 8
// missed, mean 0. The widest int32 pair has a mean of (2147483647 - 2147483648) / 2 = -0.5.
TEST(RunReader, OlderFilesWithEverySampleAndLineFeedsAlone)
{
    const struct
    {
        const char* Text;
        std::int32_t Samples, Missed;
        double Mean;
    } cases[] = {
        {"0\t-12\r\n1\t-10\r\n2\t3\r\n", 3, 0, -19.0 / 3},
        {"0\t-12\n1\t-10\n2\t3\n", 3, 0, -19.0 / 3},
        {"0\t-12\r\n1\t-10\n2\t3\r\n", 3, 0, -19.0 / 3},
        {"5\t100\r\n9\t-100\r\n", 10, 8, 0},
        {"\xEF\xBB\xBF"
         "0\t-32768\r\n1\t32767\r\n",
         2, 0, -0.5},
        {"0\t2147483647\r\n1\t-2147483648\r\n", 2, 0, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const RunReading r = ReadRunText(c.Text, "run.dat");
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Warning, "");
        EXPECT_EQ(r.Run.SampleCount, c.Samples);
        EXPECT_EQ(r.Run.MissedCount, c.Missed);
        EXPECT_DOUBLE_EQ(r.Run.Statistics.Mean(), c.Mean);
    }
}

TEST(RunReader, FilesThatAreNoRunAreRefusedWithTheLineAndTheReason)
{
    const struct
    {
        std::string Text;
        const char* Error;
    } cases[] = {
        {"", "run.dat: the file is empty: it holds no samples"},
        {"\xEF\xBB\xBF", "run.dat: the file is empty: it holds no samples"},
        {"\x7F"
         "ELF\x02\x01\x01\0\0\0\n\0\0",
         "run.dat, line 1: byte $7F at column 1: binary data, not a run's text"},
        {std::string("0\t1\r\n1\t\0"
                     "2\r\n2\t3\r\n",
                     16),
         "run.dat, line 2: byte $00 at column 3: binary data, not a run's text"},
        {"0\t1\r\n1\t2\t3\r\n2\t3\r\n",
         "run.dat, line 2: 3 fields where a measurement line (number TAB offset) has 2"},
        {"0\t1\r\n1 2\r\n2\t3\r\n",
         "run.dat, line 2: 1 field where a measurement line (number TAB offset) has 2"},
        {"0\t1\r\n1\tabc\r\n2\t3\r\n",
         "run.dat, line 2: the offset 'abc' is not a whole number of microseconds"},
        {"0\t1\r\n1\t2.5\r\n2\t3\r\n",
         "run.dat, line 2: the offset '2.5' is not a whole number of microseconds"},
        {"0\t1\r\nx\t2\r\n2\t3\r\n", "run.dat, line 2: 'x' is not a sample number"},
        {"0\t1\r\n-1\t2\r\n2\t3\r\n",
         "run.dat, line 2: sample number '-1' is outside 0..1,999,999 (a run may hold 2,000,000 samples)"},
        {"0\t1\r\n4\t1\r\n3\t2\r\n5\t3\r\n",
         "run.dat, line 3: sample number 3 comes after 4: the numbers must increase"},
        {"0\t1\r\n0\t1\r\n1\t2\r\n",
         "run.dat, line 2: sample number 0 comes after 0: the numbers must increase"},
        {"0\t1\r\n1\t2147483648\r\n2\t3\r\n", "run.dat, line 2: the offset '2147483648' is beyond 32 bits"},
        {"0\t1\r\n1\t-99999999999999999999999\r\n2\t3\r\n",
         "run.dat, line 2: the offset '-99999999999999999999999' is beyond 32 bits"},
        {"0\t1\r\n1\t4294967296\r\n2\t3\r\n", "run.dat, line 2: the offset '4294967296' is beyond 32 bits"},
        {"0\t1\r\n3000000000\t1\r\n2\t3\r\n", "run.dat, line 2: sample number '3000000000' is outside "
                                              "0..1,999,999 (a run may hold 2,000,000 samples)"},
        {"0\t1\r1\t2\r2\t3\r\n",
         "run.dat, line 1: a carriage return without a line feed at column 4 (lines end in CR LF or LF)"},
        {"0\t1\r\n\r\n1\t2\r\n", "run.dat, line 2: the line is empty"},
        {"sample,time_utc,offset\r\n0,2026-12-12T14:02:31.250Z,1\r\n",
         "run.dat, line 1: the CSV header is 'sample,time_utc,offset', not 'sample,time_utc,offset_us'"},
        {"sample,time_utc,offset_us\r\n0,2026-13-12T14:02:31.250Z,1\r\n1,2026-12-12T14:02:32.250Z,1\r\n",
         "run.dat, line 2: the time '2026-13-12T14:02:31.250Z' is not of the form 2026-12-12 14:02:31.250"},
        {"sample,time_utc,offset_us\r\n0,2026-12-12T14:02:31.250Z\r\n1,2026-12-12T14:02:32.250Z,1\r\n",
         "run.dat, line 2: 2 fields where a CSV row (sample,time_utc,offset_us) has 3"},
        {"sample,time_utc,offset_us\r\n", "run.dat: the file holds no samples"},
        {"Zyntra Communicator unsaved run 2\t0\n0\t0\t1\n",
         "run.dat, line 1: the unsaved run's header is 'Zyntra Communicator unsaved run 2\\x090', not one "
         "this program writes (a newer version's?)"},
        {"Zyntra Communicator unsaved run 1\t0\n0\tnow\t1\n1\t1\t1\n",
         "run.dat, line 2: the time 'now' is not a number"},
        {"0\t1", "run.dat, line 1: the line has no end"},
        // At the edges of what a line may hold, after a first line like any other.
        {"0\t1\r\n2000000\t1\r\n2000001\t3\r\n", "run.dat, line 2: sample number '2000000' is outside "
                                                 "0..1,999,999 (a run may hold 2,000,000 samples)"},
        {"0\t1\r\n1\t-2147483649\r\n2\t3\r\n", "run.dat, line 2: the offset '-2147483649' is beyond 32 bits"},
        {"0\t1\r\n1\t+5\r\n2\t3\r\n",
         "run.dat, line 2: the offset '+5' is not a whole number of microseconds"},
        {"0\t1\r\n1\t-\r\n2\t3\r\n", "run.dat, line 2: the offset '-' is not a whole number of microseconds"},
        {"0\t1\r\n1\t5\r\r\n2\t3\r\n",
         "run.dat, line 2: a carriage return without a line feed at column 4 (lines end in CR LF or LF)"},
        {"0\t1\r\n1\t5 \r\n2\t3\r\n",
         "run.dat, line 2: the offset '5 ' is not a whole number of microseconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const RunReading r = ReadRunText(c.Text, "run.dat");
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, c.Error);
        // A refused text yields no records at all, not the lines read before the fault.
        EXPECT_TRUE(r.Run.Records.empty());
    }
}

// Lines at the edges of what they may hold read as the values written: the
// widest numbers, leading zeros, a negative zero, either line end.
TEST(RunReader, LinesAtTheEdgesOfTheirNumbersReadAsWritten)
{
    // Leading zeros read as the number, both line ends mix freely, and 1999999 is the highest
    // number allowed.
    const std::string text = "0\t0\r\n"
                             "00000001\t-0\r\n"
                             "2\t-2147483648\n"
                             "3\t2147483647\r\n"
                             "1999999\t0000000000005\r\n";
    const RunReading r = ReadRunText(text, "run.dat");
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Warning, "");
    // Fields in the order number, time, Ok, value. The time is 0 because a measurement file holds
    // none.
    const std::vector<SampleRecord> expected = {{0, 0, true, 0},
                                                {1, 0, true, 0},
                                                {2, 0, true, -2147483648.0},
                                                {3, 0, true, 2147483647.0},
                                                {1999999, 0, true, 5}};
    EXPECT_EQ(r.Run.Records, expected);
    // "-0" must come back as +0.0, not as a negative zero.
    EXPECT_FALSE(std::signbit(r.Run.Records[1].Value));
    // Counts follow from the last number: 1999999 + 1 = 2,000,000 samples, of which 5 were read,
    // so 1,999,995 were missed.
    EXPECT_EQ(r.Run.SampleCount, 2000000);
    EXPECT_EQ(r.Run.MissedCount, 2000000 - 5);
}

// Unlike the refused texts, a fault on the last line is forgiven when at least one sample comes
// before it. A lone "0\t1" with no end is still refused.
TEST(RunReader, ADamagedLastLineLeavesTheSamplesBeforeItAndSaysSo)
{
    const struct
    {
        std::string Text;
        std::size_t Kept;
        std::int64_t Line;
        const char* Warning;
    } cases[] = {
        // Cut in the middle of the value: "-125" written as "-12" must not be shown.
        {"0\t1\r\n1\t2\r\n2\t-12", 2, 3,
         "run.dat, line 3: the line has no end; it is the last line, cut short when the file was written: "
         "the 2 "
         "samples before it are shown"},
        {"0\t1\r\n1\t2\r\n2\t", 2, 3,
         "run.dat, line 3: the offset '' is not a whole number of microseconds; it is the last line, cut "
         "short "
         "when the file was written: the 2 samples before it are shown"},
        // A file system that lost the end of the file after a power cut fills it with zeros.
        {std::string("0\t1\r\n1\t2\r\n\0\0\0\0\0\0", 16), 2, 3,
         "run.dat, line 3: byte $00 at column 1: binary data, not a run's text; it is the last line, cut "
         "short "
         "when the file was written: the 2 samples before it are shown"},
        {"Zyntra Communicator unsaved run 1\t5\n0\t5\t1\n1\t1005\t", 1, 3,
         "run.dat, line 3: the line has no end; it is the last line, cut short when the file was written: "
         "the "
         "sample before it is shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const RunReading r = ReadRunText(c.Text, "run.dat");
        ASSERT_TRUE(r.Ok) << r.Error;
        // Kept counts only the samples before the damaged line. Line names that line, and the
        // statistics cover the kept samples alone.
        EXPECT_EQ(r.Run.Records.size(), c.Kept);
        EXPECT_EQ(r.Line, c.Line);
        EXPECT_EQ(r.Warning, c.Warning);
        EXPECT_EQ(r.Run.Statistics.Count(), static_cast<std::int64_t>(c.Kept));
    }
}

TEST(RunReader, FilesTooLargeOrNotRegularAreRefusedUnread)
{
    test::TempDir dir;
    // A sparse 2 GB file: refused by its size, not read into memory.
    const std::string big = dir.File("big.dat");
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate writes no data blocks, so the 2 GiB size costs no disk space, and reading it whole
    // would show in the test's memory.
    ASSERT_EQ(::ftruncate(fd, 2LL * 1024 * 1024 * 1024), 0);
    ::close(fd);
    RunReading r = ReadRunFile(big);
    EXPECT_FALSE(r.Ok);
    // The size, 2,048 MiB, is reported before any byte is read.
    EXPECT_EQ(r.Error, "big.dat: 2,048 MiB is more than the 64 MiB a run file may have; nothing was read");

    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    r = ReadRunFile(fifo); // would wait for a writer if it were opened for reading as a file
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "pipe.dat: not a regular file");

    r = ReadRunFile(dir.File("missing.dat"));
    EXPECT_EQ(r.Error, "missing.dat: No such file or directory");
    // The second argument replaces the path in the message. A missing file reports the system's
    // error text instead.
    r = ReadRunFile(dir.Path().string(), "folder");
    EXPECT_EQ(r.Error, "folder: not a regular file");
}

TEST(RunReader, IsoTimesReadBackAsWritten)
{
    for (std::int64_t ms : {std::int64_t{0}, kStart, std::int64_t{951782400000}, std::int64_t{-1},
                            std::int64_t{4102444799999}}) {
        // Both writers' forms must parse back to the same millisecond. The cases include time
        // zero, -1 ms just before it, and a time far in the future.
        EXPECT_EQ(ParseIsoTimeUtc(FormatIsoTimeUtc(ms)), ms) << ms;
        EXPECT_EQ(ParseIsoTimeUtc(FormatCsvTimeUtc(ms)), ms) << ms;
    }
    // Without a fraction the time reads as .000, so 250 ms less. ".2" reads as 200 ms: kStart -
    // 50.
    EXPECT_EQ(ParseIsoTimeUtc("2026-12-12 14:02:31"), kStart - 250);
    EXPECT_EQ(ParseIsoTimeUtc("2026-12-12T14:02:31Z"), kStart - 250);
    EXPECT_EQ(ParseIsoTimeUtc("2026-12-12T14:02:31.2Z"), kStart - 50);
    // Refused: a day its month lacks, a space joined with Z, hour 24, T without Z, four fraction
    // digits, and day 32.
    for (const char* bad :
         {"2026-02-29T00:00:00.000Z", "2026-12-12 14:02:31.250Z", "2026-12-12T24:00:00.000Z",
          "2026-12-12T14:02:31.250", "2026-12-12T14:02:31.2500Z", "2026-12-32T14:02:31Z"})
        EXPECT_FALSE(ParseIsoTimeUtc(bad).has_value()) << bad;
}

} // namespace
} // namespace zyntra

namespace zyntra {
namespace {

struct SummaryCase
{
    std::string Text;
    // The limit in microseconds for the "Outside" line. 0 leaves that line out, as in the second
    // and third cases.
    int Limit;
    std::vector<std::string> Lines;
};

std::vector<SummaryCase> SummaryCases()
{
    // First case: offsets -10 and 30, with one missed. Mean 10; deviations of 20 each give
    // sqrt(800 / 1) = 28.284, an n - 1 standard deviation. Only 30 is beyond ±20, so 1 of 2 drawn
    // is outside (50.00 %).
    return {
        {"sample,time_utc,offset_us\r\n0,2026-12-12T14:02:31.250Z,-10\r\n1,2026-12-12T14:02:32.250Z,\r\n"
         "2,2026-12-12T15:02:31.250Z,30\r\n",
         20,
         {"run.csv, run from 2026-12-12 14:02:31 UTC for 01:00:00, 3 samples, 1 missed",
          "mean 10.000 us, standard deviation 28.284 us, minimum -10 us, maximum 30 us",
          "Outside +-20 us: 1 (50.00 %)"}},
        {"Zyntra Communicator unsaved run 1\t1797084151250\n0\t1797084152250\t5\n1\t1797176551250\t5\n",
         0,
         {"run.csv, run from 2026-12-12 14:02:31 UTC for 1 d 01:40:00, 2 samples, 0 missed",
          "mean 5.000 us, standard deviation 0.000 us, minimum 5 us, maximum 5 us"}},
        {"sample,time_utc,offset_us\r\n0,2026-12-12T14:02:31.250Z,\r\n",
         0,
         {"run.csv, run from 2026-12-12 14:02:31 UTC for 00:00:00, 1 sample, 1 missed",
          "no offset was read"}},
        {"3598\t1\r\n3599\t-1\r\n",
         5,
         {"run.csv, 3,600 samples, 3,598 missed",
          "mean 0.000 us, standard deviation 1.414 us, minimum -1 us, maximum 1 us",
          "Outside +-5 us: 0 (0 %)"}},
    };
}

TEST(RunReader, SummaryLinesSayWhatTheRunIs)
{
    for (const auto& c : SummaryCases()) {
        const RunReading r = ReadRunText(c.Text, "run.csv");
        ASSERT_TRUE(r.Ok) << r.Error;
        // The name passed here starts the first line, whatever the text was read under.
        EXPECT_EQ(RunSummaryLines(r.Run, "run.csv", c.Limit), c.Lines);
    }
    // A measurement file read from disk says when it was saved instead.
    test::TempDir dir;
    SaveFileAtomically(dir.File("run.dat"), "0\t1\r\n");
    const RunReading r = ReadRunFile(dir.File("run.dat"));
    // SavedMs is set for a file read from disk. ReadRunText above leaves it out, so those
    // summaries show no "saved".
    ASSERT_TRUE(r.Ok && r.Run.SavedMs) << r.Error;
    EXPECT_EQ(RunSummaryLines(r.Run, "run.dat")[0],
              "run.dat, saved " + FormatUtcSeconds(*r.Run.SavedMs) + ", 1 sample, 0 missed");
}

// Under the picture's caption and in zyntractl stats the numbers read the
// same on every desktop: the window's program runs in the desktop's locale,
// whose decimal separator may be a comma.
TEST(RunReader, SummaryLinesAreTheSameInADecimalCommaLocale)
{
    test::CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << comma.Why();
    // snprintf follows the C locale. Only if it prints "10,000" here are the comparisons below a
    // real check that the summary ignores the locale's decimal comma.
    char sample[16];
    std::snprintf(sample, sizeof sample, "%.3f", 10.0);
    ASSERT_STREQ(sample, "10,000") << "the locale is not in effect";
    for (const auto& c : SummaryCases()) {
        const RunReading r = ReadRunText(c.Text, "run.csv");
        ASSERT_TRUE(r.Ok) << r.Error;
        // The same expected lines as in the plain locale, with no comma anywhere.
        EXPECT_EQ(RunSummaryLines(r.Run, "run.csv", c.Limit), c.Lines);
    }
}

} // namespace
} // namespace zyntra
