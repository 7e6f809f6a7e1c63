// The run kept on disk: samples read back in order and by position across
// the file and what waits in memory, files that are not files, a disk that
// fills mid-run and frees again, and a file changed under the program.
#include "app/core/run_store.h"

#include "app/core/atomic_file.h"
#include "app/core/run_files.h"
#include "full_disk.h"
#include "no_dac_override.h"
#include "run_lines.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyntra {
namespace {

constexpr std::int64_t kStart = 1797084151250;

SampleRecord Sample(std::int32_t n)
{
    // Every thirteenth reading missed; values over the whole signed range.
    const bool ok = n % 13 != 5;
    return {n, kStart + 1000LL * n, ok, ok ? static_cast<double>((n * 7919) % 65536 - 32768) : 0};
}

std::vector<SampleRecord> Samples(std::int32_t from, std::int32_t to)
{
    std::vector<SampleRecord> v;
    for (std::int32_t n = from; n < to; ++n)
        v.push_back(Sample(n));
    return v;
}

std::vector<SampleRecord> Range(const RunStore& run, std::int64_t first, std::int64_t count)
{
    std::vector<SampleRecord> v;
    run.ForEach(first, count, [&](const SampleRecord& r) { v.push_back(r); });
    return v;
}

TEST(RunStore, ReadsBackAnyStretchInOrderFromTheFileAndFromMemory)
{
    test::TempDir dir;
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "recovery file" : "temporary file");
        RunStore run;
        std::string error;
        ASSERT_TRUE(run.Begin(named ? dir.File("state/run.txt") : "", kStart, &error)) << error;
        EXPECT_EQ(run.Path(), named ? dir.File("state/run.txt") : "");
        EXPECT_FALSE(run.Last());
        for (std::int32_t n = 0; n < 5000; ++n)
            ASSERT_TRUE(run.Append(Sample(n)));
        EXPECT_EQ(run.Count(), 5000);
        EXPECT_EQ(run.Waiting(), 0);
        EXPECT_EQ(run.Last(), Sample(4999));
        EXPECT_EQ(run.Problem(), "");
        const struct
        {
            std::int64_t First, Count;
            std::int32_t From, To; // the samples expected
        } cases[] = {
            {0, 5000, 0, 5000},    {0, 1, 0, 1},           {1023, 3, 1023, 1026},
            {1024, 1, 1024, 1025}, {4999, 10, 4999, 5000}, {5000, 1, 0, 0},
            {-3, 2, 0, 2},         {2047, 0, 0, 0},        {3000, 100000, 3000, 5000},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Range(run, c.First, c.Count), Samples(c.From, c.To)) << c.First << "+" << c.Count;
        for (std::int64_t n : {0, 1, 1023, 1024, 1025, 2048, 4999})
            EXPECT_EQ(run.At(n), Sample(static_cast<std::int32_t>(n))) << n;
        EXPECT_THROW(run.At(5000), std::out_of_range);
        EXPECT_THROW(run.At(-1), std::out_of_range);
    }
}

TEST(RunStore, ARecoveryFileIsTakenUpAgainWithEverySampleItHolds)
{
    test::TempDir dir;
    const std::string path = dir.File("run.txt");
    {
        RunStore run;
        ASSERT_TRUE(run.Begin(path, kStart));
        for (std::int32_t n = 0; n < 3000; ++n)
            run.Append(Sample(n));
        run.Close(); // the named file stays
        EXPECT_FALSE(run.IsOpen());
        EXPECT_EQ(run.Count(), 0);
    }
    RunStore left;
    ASSERT_TRUE(left.Open(path));
    EXPECT_EQ(left.StartMs(), kStart);
    EXPECT_EQ(left.Count(), 3000);
    EXPECT_EQ(left.Last(), Sample(2999));
    EXPECT_EQ(left.At(2500), Sample(2500));
    EXPECT_EQ(test::AllRecords(left), Samples(0, 3000));
    EXPECT_FALSE(left.Append(Sample(3000))) << "an opened run is only read";
    EXPECT_EQ(left.Count(), 3000);
}

TEST(RunStore, WhatIsNotARunFileIsNeitherTakenUpNorOverwritten)
{
    test::TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    test::WriteFileBytes(dir.File("long"),
                         "Zyntra Communicator unsaved run 1\t0\n" + std::string(100000, '7'));
    const struct
    {
        std::string Path;
        bool Opens;
        std::int64_t Count;
    } cases[] = {
        {fifo, false, 0}, // no writer: an open that waited would hang here
        {"/dev/null", false, 0},
        {dir.File("folder"), false, 0},
        {dir.File("missing"), false, 0},
        {dir.File("long"), true, 0}, // a line far too long ends the run
    };
    for (const auto& c : cases) {
        RunStore run;
        EXPECT_EQ(run.Open(c.Path), c.Opens) << c.Path;
        EXPECT_EQ(run.Count(), c.Count) << c.Path;
    }
    // A run begun there goes to a temporary file instead, and says why; the
    // node stays what it was.
    for (const std::string& target : {fifo, dir.File("folder")}) {
        RunStore run;
        std::string error;
        EXPECT_FALSE(run.Begin(target, kStart, &error)) << target;
        EXPECT_NE(error.find(target), std::string::npos) << error;
        EXPECT_TRUE(run.Append(Sample(0)));
        EXPECT_EQ(run.At(0), Sample(0));
        EXPECT_EQ(run.Path(), "");
        EXPECT_NE(run.Problem().find("not kept for recovery"), std::string::npos) << run.Problem();
        EXPECT_NE(run.ProblemBrief(), "");
    }
    struct stat st
    {
    };
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(RunStore, ForgettingTheFileKeepsTheSamplesAndSparesAnotherRunsFile)
{
    test::TempDir dir;
    const std::string path = dir.File("run.txt");
    RunStore run;
    ASSERT_TRUE(run.Begin(path, kStart));
    run.Append(Sample(0));
    run.ForgetFile();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(run.Path(), "");
    run.Append(Sample(1)); // a run that goes on after its save
    EXPECT_EQ(test::AllRecords(run), Samples(0, 2));

    // Another program's run took the name meanwhile: it is not ours to remove.
    RunStore first;
    ASSERT_TRUE(first.Begin(path, kStart));
    RunStore second;
    ASSERT_TRUE(second.Begin(dir.File("other.txt"), kStart));
    std::filesystem::rename(dir.File("other.txt"), path);
    first.ForgetFile();
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Saving streams the run from its file into the target; a file damaged under
// the program fails the save and keeps the earlier target.
TEST(RunStore, ARunThatCannotBeReadBackFailsTheSaveAndKeepsTheEarlierFile)
{
    test::TempDir dir;
    const std::string path = dir.File("run.txt");
    RunStore run;
    ASSERT_TRUE(run.Begin(path, kStart));
    for (std::int32_t n = 0; n < 2000; ++n)
        run.Append(Sample(n));
    const std::string target = dir.File("saved.dat");
    test::WriteFileBytes(target, "earlier\r\n");
    ASSERT_EQ(::truncate(path.c_str(), 20000), 0);
    EXPECT_THROW(SaveRunFile(target, run), ERunStoreError);
    EXPECT_EQ(test::ReadFileBytes(target), "earlier\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(run.At(100), Sample(100)) << "the stretch before the damage reads as it was";
    EXPECT_THROW(run.At(1999), ERunStoreError);
}

void RunUntilFullAndBack(test::FullDisk& disk)
{
    const std::string path = disk.Folder() + "/unsaved-run.txt";
    RunStore run;
    std::string error;
    ASSERT_TRUE(run.Begin(path, kStart, &error)) << error;
    std::int32_t n = 0;
    for (; n < 100; ++n)
        ASSERT_TRUE(run.Append(Sample(n)));

    disk.Fill(path);
    bool refused = false;
    // More than the last page of the file can take.
    for (; n < 400; ++n)
        refused = !run.Append(Sample(n)) || refused;
    ASSERT_TRUE(refused) << "the disk never refused";
    EXPECT_GT(run.Waiting(), 0);
    EXPECT_EQ(run.Count(), 400);
    // Said at once, with the cause and what is kept where.
    EXPECT_NE(run.Problem().find(disk.Cause()), std::string::npos) << run.Problem();
    EXPECT_NE(run.Problem().find("kept in memory"), std::string::npos) << run.Problem();
    EXPECT_NE(run.ProblemBrief().find(std::to_string(run.Waiting()) + " in memory"), std::string::npos)
        << run.ProblemBrief();
    // Nothing is lost meanwhile: the run reads whole, from disk and memory.
    EXPECT_EQ(test::AllRecords(run), Samples(0, 400));
    // A crash now leaves whole lines only: every sample on disk, in order.
    const RecoveredRun crashed = ReadRecoveryFile(path);
    ASSERT_TRUE(crashed.Found);
    EXPECT_EQ(crashed.Records, Samples(0, static_cast<std::int32_t>(crashed.Records.size())));
    EXPECT_GE(crashed.Records.size(), 100u);

    disk.Free();
    for (; n < 450; ++n)
        EXPECT_TRUE(run.Append(Sample(n))) << n;
    EXPECT_EQ(run.Waiting(), 0);
    EXPECT_EQ(run.Problem(), "");
    EXPECT_EQ(ReadRecoveryFile(path).Records, Samples(0, 450)) << "each sample once, in order";
}

TEST(RunStore, AFullDiskKeepsTheSamplesInMemoryAndWritesThemWhenSpaceReturns)
{
    {
        SCOPED_TRACE("file-size limit");
        test::FileSizeLimit limit;
        RunUntilFullAndBack(limit);
    }
    test::SmallFileSystem small;
    if (small.Folder().empty()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    SCOPED_TRACE("small file system");
    RunUntilFullAndBack(small);
}

TEST(RunStore, WithNoFileAtAllTheRunLivesInMemoryAndSaysSo)
{
    test::TempDir dir;
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", locked.c_str(), 1);
    {
        test::NoDacOverride asUser;
        RunStore run;
        std::string error;
        EXPECT_FALSE(run.Begin(locked + "/state/run.txt", kStart, &error));
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        EXPECT_FALSE(run.Append(Sample(0)));
        EXPECT_FALSE(run.Append(Sample(1)));
        EXPECT_EQ(test::AllRecords(run), Samples(0, 2));
        EXPECT_NE(run.Problem().find("2 samples are kept in memory only"), std::string::npos)
            << run.Problem();
        EXPECT_NE(run.ProblemBrief().find("2 in memory only"), std::string::npos) << run.ProblemBrief();
        // A temporary folder that takes files again gets the samples from the first.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        EXPECT_TRUE(run.Retry());
        EXPECT_EQ(run.Waiting(), 0);
        EXPECT_EQ(test::AllRecords(run), Samples(0, 2));
        EXPECT_NE(run.Problem().find("not kept for recovery"), std::string::npos) << run.Problem();
    }
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace
} // namespace zyntra
