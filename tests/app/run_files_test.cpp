// The files a run is saved in (the measurement file's and the CSV's bytes,
// streamed from the run's own file), and the recovery file, which must
// survive the program dying mid-run.
#include "app/core/run_files.h"

#include "run_lines.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace zyntra {
namespace {

// 2026-12-12T14:02:31.250Z and the seconds after it.
constexpr std::int64_t kStart = 1797084151250;

// Five records, each holding a number, a time in ms, an Ok flag and a value. Record 2 is a miss
// whose time is 1 ms later than the one-second step. Records 3 and 4 hold the largest and smallest
// 16-bit signed values.
std::vector<SampleRecord> ARun()
{
    return {{0, kStart, true, -12},
            {1, kStart + 1000, true, 8},
            {2, kStart + 2001, false, 0},
            {3, kStart + 3000, true, 32767},
            {4, kStart + 4000, true, -32768}};
}

// A run in a store, as the measurement keeps it.
class StoredRun
{
  public:
    // An empty path names no recovery file; the store serves here only as the source of the saved
    // files.
    explicit StoredRun(const std::vector<SampleRecord>& records)
    {
        run.Begin("", kStart);
        for (const SampleRecord& r : records)
            run.Append(r);
    }
    // Writes the run under name in the temporary folder and reads the file back as raw bytes, so
    // the checks see exact line endings.
    std::string Saved(const std::string& name)
    {
        const std::string path = dir.File(name);
        SaveRunFile(path, run);
        return test::ReadFileBytes(path);
    }
    RunStore run;
    test::TempDir dir;
};

TEST(RunFiles, TimesAreUtcWithMilliseconds)
{
    const struct
    {
        std::int64_t Ms;
        const char* Iso;
        const char* Csv; // the form spreadsheets read as a date and time
    } cases[] = {{0, "1970-01-01T00:00:00.000Z", "1970-01-01 00:00:00.000"},
                 {-1, "1969-12-31T23:59:59.999Z", "1969-12-31 23:59:59.999"},
                 {kStart, "2026-12-12T14:02:31.250Z", "2026-12-12 14:02:31.250"},
                 {951782400000, "2000-02-29T00:00:00.000Z", "2000-02-29 00:00:00.000"},
                 // The ends of what a file's times can hold.
                 {INT64_MAX, "292278994-08-17T07:12:55.807Z", "292278994-08-17 07:12:55.807"},
                 {INT64_MIN, "-292275055-05-16T16:47:04.192Z", "-292275055-05-16 16:47:04.192"}};
    // Each case checks both forms. The -1 case must give .999 of the second before, so the
    // milliseconds are floored rather than truncated toward zero, and the INT64 extremes must
    // format without overflow.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatIsoTimeUtc(c.Ms), c.Iso) << c.Ms;
        EXPECT_EQ(FormatCsvTimeUtc(c.Ms), c.Csv) << c.Ms;
    }
}

TEST(RunFiles, CsvHasAHeaderTimesAndEmptyValuesForMissedSamples)
{
    // Lines end in CRLF. The missed sample 2 keeps its number and time but leaves the offset field
    // empty.
    EXPECT_EQ(StoredRun(ARun()).Saved("run.csv"), "sample,time_utc,offset_us\r\n"
                                                  "0,2026-12-12 14:02:31.250,-12\r\n"
                                                  "1,2026-12-12 14:02:32.250,8\r\n"
                                                  "2,2026-12-12 14:02:33.251,\r\n"
                                                  "3,2026-12-12 14:02:34.250,32767\r\n"
                                                  "4,2026-12-12 14:02:35.250,-32768\r\n");
    EXPECT_EQ(StoredRun({}).Saved("run.csv"), "sample,time_utc,offset_us\r\n");
    // An empty run gives a CSV that is just the header, but a measurement file with no bytes at
    // all.
    EXPECT_EQ(StoredRun({}).Saved("run.dat"), "");
}

TEST(RunFiles, TheNameChoosesCsvOrTheMeasurementFile)
{
    StoredRun stored(ARun());
    // A folder named a.csv shows that only the file's own name counts. Only a final .csv, in any
    // letter case, gives the CSV form.
    std::filesystem::create_directories(stored.dir.File("a.csv"));
    std::filesystem::create_directories(stored.dir.File("dir"));
    // The measurement form is number, tab, value, CRLF. The missed sample 2 is left out entirely
    // rather than written empty.
    const std::string dat = "0\t-12\r\n1\t8\r\n3\t32767\r\n4\t-32768\r\n";
    for (const char* name : {"run.dat", "run", "run.csv.dat", "a.csv/run.txt"})
        EXPECT_EQ(stored.Saved(name), dat) << name;
    const std::string csv = stored.Saved("run.csv");
    // 27 is the header's 25 characters plus CRLF.
    EXPECT_EQ(csv.substr(0, 27), "sample,time_utc,offset_us\r\n");
    for (const char* name : {"RUN.CSV", "dir/run.Csv"})
        EXPECT_EQ(stored.Saved(name), csv) << name;
}

// A long run is saved in pieces: every line whole, none lost or doubled at
// the seams between pieces.
TEST(RunFiles, ALongRunIsSavedWhole)
{
    std::vector<SampleRecord> records;
    // 20000 records one second apart. Each one with n % 9 == 4 is a miss with value 0, and the
    // rest hold n - 10000, so values run from negative to positive across the pieces.
    for (std::int32_t n = 0; n < 20000; ++n)
        records.push_back(
            {n, kStart + 1000LL * n, n % 9 != 4, static_cast<double>(n % 9 != 4 ? n - 10000 : 0)});
    StoredRun stored(records);
    std::string dat, csv = "sample,time_utc,offset_us\r\n";
    for (const SampleRecord& r : records) {
        // The expected bytes are built line by line on their own, so a line lost or doubled where
        // two pieces meet changes the comparison.
        if (r.Ok) dat += std::to_string(r.Number) + "\t" + std::to_string(r.Number - 10000) + "\r\n";
        csv += CsvRow(r) + "\r\n";
    }
    EXPECT_EQ(stored.Saved("long.dat"), dat);
    EXPECT_EQ(stored.Saved("long.csv"), csv);
}

TEST(RunFiles, RecoveryFileGivesBackTheRunWritten)
{
    test::TempDir dir;
    const std::string path = dir.File("state/zyntra/unsaved-run.txt"); // folders made as needed
    std::string error;
    {
        // The scope ends the writer before the second read, so the file must be readable both
        // while it is held open and after the writer is destroyed.
        RunStore writer;
        ASSERT_TRUE(writer.Begin(path, kStart, &error)) << error;
        for (const SampleRecord& r : ARun())
            ASSERT_TRUE(writer.Append(r));
        // Read while the writer still holds it: nothing waits in a buffer of ours.
        const RecoveredRun open = ReadRecoveryFile(path);
        EXPECT_TRUE(open.Found);
        EXPECT_EQ(open.Records, ARun());
    }
    // StartMs comes back from the header that Begin wrote.
    const RecoveredRun run = ReadRecoveryFile(path);
    EXPECT_TRUE(run.Found);
    EXPECT_EQ(run.StartMs, kStart);
    EXPECT_EQ(run.Records, ARun());
    // Once removed, the file must no longer be Found.
    RemoveRecoveryFile(path);
    EXPECT_FALSE(ReadRecoveryFile(path).Found);
}

TEST(RunFiles, ACrashMidRunLeavesEverySampleWritten)
{
    test::TempDir dir;
    const std::string path = dir.File("unsaved-run.txt");
    // The child writes the run and dies; the parent reads what reached the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RunStore writer;
        // Exit code 2 marks a failed Begin, which the parent then sees as the child not ending by
        // a signal.
        if (!writer.Begin(path, kStart)) _exit(2);
        for (int i = 0; i < 25; ++i)
            writer.Append({i, kStart + i * 1000, i % 7 != 3, static_cast<double>(i - 12)});
        std::abort(); // no destructor, no close, no flush
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // std::abort raises SIGABRT, so the child must have ended by a signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer did not die as planned";
    const RecoveredRun run = ReadRecoveryFile(path);
    ASSERT_TRUE(run.Found);
    // All 25 records, the last one included, must be on disk. Each Append therefore has to reach
    // the file before it returns.
    ASSERT_EQ(run.Records.size(), 25u);
    EXPECT_EQ(run.Records[24].Number, 24);
    EXPECT_FALSE(run.Records[3].Ok);
    EXPECT_FALSE(run.Records[24].Ok);
    EXPECT_EQ(run.Records[23].Value, 11);
}

TEST(RunFiles, ALineCutShortOrForeignEndsTheRecoveredRun)
{
    test::TempDir dir;
    const std::string path = dir.File("unsaved-run.txt");
    // A hand-built file: a header line with the start time, then number, time and value lines
    // ending in LF. The second line's empty value marks a miss.
    const std::string head = "Zyntra Communicator unsaved run 1\t" + std::to_string(kStart) + "\n0\t" +
                             std::to_string(kStart) + "\t-12\n1\t" + std::to_string(kStart + 1000) + "\t\n";
    const struct
    {
        const char* Tail;
        std::size_t Records;
    } cases[] = {
        {"", 2}, {"2\t179708415", 2}, {"2\tx\t5\n3\t1\t1\n", 2}, {"2\t1\t99999\n", 2}, {"2\t1\t7\n", 3}};
    for (const auto& c : cases) {
        test::WriteFileBytes(path, head + c.Tail);
        const RecoveredRun run = ReadRecoveryFile(path);
        EXPECT_TRUE(run.Found) << c.Tail;
        EXPECT_EQ(run.Records.size(), c.Records) << c.Tail;
    }
    // An empty file, a line in the measurement form, and a header with 2 in place of 1 are each
    // not taken as a recovery file.
    for (const char* foreign : {"", "0\t-12\r\n", "Zyntra Communicator unsaved run 2\t0\n0\t0\t1\n"}) {
        test::WriteFileBytes(path, foreign);
        EXPECT_FALSE(ReadRecoveryFile(path).Found) << foreign;
    }
    EXPECT_FALSE(ReadRecoveryFile(dir.File("none.txt")).Found);
}

TEST(RunFiles, RecoveryPathFollowsTheStateDirectory)
{
    // The variable's old value is kept so it can be restored at the end, since later tests in the
    // same process read it.
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string saved = oldState ? oldState : "";
    setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(DefaultRecoveryPath(), "/var/tmp/state/zyntra-communicator/unsaved-run.txt");
    // A relative value is ignored, and the path falls back to HOME/.local/state, as the XDG base
    // directory rules require.
    setenv("XDG_STATE_HOME", "relative/ignored", 1);
    const char* home = std::getenv("HOME");
    // The fallback is checked only when HOME is set and not empty.
    if (home && *home) {
        EXPECT_EQ(DefaultRecoveryPath(),
                  std::string(home) + "/.local/state/zyntra-communicator/unsaved-run.txt");
    }
    if (oldState)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST(RunFiles, AnUnwritableFolderIsReportedNotFatal)
{
    test::TempDir dir;
    // A plain file named "file" makes the path file/unsaved-run.txt impossible, since that file
    // would have to be a folder.
    test::WriteFileBytes(dir.File("file"), "x");
    RunStore writer;
    std::string error;
    EXPECT_FALSE(writer.Begin(dir.File("file/unsaved-run.txt"), kStart, &error));
    // The error must name the path that could not be used.
    EXPECT_NE(error.find("file/unsaved-run.txt"), std::string::npos) << error;
    // The run goes on in a temporary file and can still be saved.
    EXPECT_TRUE(writer.Append(ARun()[0]));
    EXPECT_EQ(test::AllRecords(writer), std::vector<SampleRecord>{ARun()[0]});
    // Problem keeps the text of the Begin error.
    EXPECT_NE(writer.Problem().find(error), std::string::npos) << writer.Problem();
}

} // namespace
} // namespace zyntra
