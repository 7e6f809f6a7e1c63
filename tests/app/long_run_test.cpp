// A week at one sample a second through the workflow, on simulated time:
// the box on an in-memory line, the timer ticked by hand. Every sample must
// reach the saved files, the recovery file and the statistics, and memory
// must not grow with the run.
#include "app/core/run_files.h"
#include "app/core/workflow.h"
#include "device/simulated_line.h"
#include "full_disk.h"
#include "heap_usage.h"
#include "manual_timer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace zyntra {
namespace {

constexpr std::int64_t kStart = 1797084151250; // 2026-12-12T14:02:31.250Z
constexpr std::int32_t kWeek = 7 * 24 * 3600;

// Draws nothing, but holds the measurement to the chart's contract: the
// number of items it keeps.
class CountingChart : public SyncChart
{
  public:
    void ClearData() override { items = 0; }
    void MoveToPoint(double, double) override { Grow(); }
    void LineToPoint(double, double) override { Grow(); }
    void RemoveFirstItem() override { --items; }
    void MakeFirstItemMove() override {}
    void SampleTaken(std::int32_t) override {}

    std::int64_t items = 0, most = 0;

  private:
    void Grow() { most = std::max(most, ++items); }
};

// The offset the box shows at sample N: a slow wander over the signed range.
std::int16_t OffsetAt(std::int32_t n)
{
    return static_cast<std::int16_t>((n * 37) % 60001 - 30000);
}

class LongRunTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        auto line = std::make_unique<testing::SimulatedLine>();
        line_ = line.get();
        flow = std::make_unique<Workflow>(services, std::make_unique<BoxLink>(std::move(line)), chart,
                                          Workflow::Poster{}, std::make_unique<test::ManualTimer>());
        flow->WallClock = [this] { return now_; };
    }
    // One tick of the measurement timer, one simulated second after the last.
    void Tick(std::int32_t n)
    {
        now_ = kStart + 1000LL * n;
        line_->Registers[103] = static_cast<std::uint16_t>(OffsetAt(n));
        flow->Timer().OnTimer();
    }

    testing::SimulatedLine* line_ = nullptr;
    Services services;
    CountingChart chart;
    std::unique_ptr<Workflow> flow;
    std::int64_t now_ = kStart;
};

TEST_F(LongRunTest, AWeekAtOneHertzIsSavedWholeInBoundedMemory)
{
    test::TempDir dir;
    const std::string recovery = dir.File("state/unsaved-run.txt");
    flow->SetRecoveryPath(recovery);
    flow->Start();
    ASSERT_EQ(flow->RecoveryError(), "");

    // The first hour fills the chart; from then on nothing may grow.
    // (The simulated line's own record of the bytes it received is the
    // fixture's, not the run's, and left out.)
    for (std::int32_t n = 0; n < 3700; ++n)
        Tick(n);
    const std::size_t heapAfterAnHour = test::HeapInUse() - line_->Received().capacity();
    for (std::int32_t n = 3700; n < kWeek; ++n)
        Tick(n);
    const std::size_t heapAfterAWeek = test::HeapInUse() - line_->Received().capacity();
    flow->Stop();

    const SyncMeasurement& m = flow->Measurement();
    ASSERT_EQ(m.SampleCount(), kWeek);
    EXPECT_EQ(m.MissedCount(), 0);
    EXPECT_EQ(m.Statistics().Count(), kWeek);
    EXPECT_EQ(m.Run().Count(), kWeek);
    EXPECT_EQ(m.Run().Waiting(), 0);
    // At most a week: a move and a line per sample, and the newest before the oldest leaves.
    EXPECT_LE(chart.most, SyncMeasurement::ChartSpan + 3);
    // The whole week stays on the chart: a move and a line per sample.
    EXPECT_EQ(chart.items, kWeek + 1);
    // Lines or records in memory would take 20 MB and more over the week.
    EXPECT_LT(heapAfterAWeek, heapAfterAnHour + (2u << 20))
        << "the heap grew by " << (heapAfterAWeek - heapAfterAnHour) << " bytes";

    // The recovery file holds every sample once, in order, until the save.
    std::int32_t next = 0, wrong = 0;
    {
        RunStore left;
        ASSERT_TRUE(left.Open(recovery));
        EXPECT_EQ(left.StartMs(), kStart);
        left.ForEach(0, left.Count(), [&](const SampleRecord& r) {
            if (!(r == SampleRecord{next, kStart + 1000LL * next, true, static_cast<double>(OffsetAt(next))}))
                ++wrong;
            ++next;
        });
    }
    EXPECT_EQ(next, kWeek);
    EXPECT_EQ(wrong, 0);

    const std::string dat = dir.File("week.dat");
    const std::string csv = dir.File("week.csv");
    flow->SaveMeasurements(dat);
    flow->SaveMeasurements(csv); // the run stays readable after the first save
    EXPECT_FALSE(std::filesystem::exists(recovery)) << "a stopped run saved whole leaves no recovery file";
    {
        std::ifstream in(dat, std::ios::binary);
        std::string line;
        next = 0;
        wrong = 0;
        while (std::getline(in, line)) {
            if (line != std::to_string(next) + "\t" + std::to_string(OffsetAt(next)) + "\r") ++wrong;
            ++next;
        }
        EXPECT_EQ(next, kWeek);
        EXPECT_EQ(wrong, 0);
    }
    {
        std::ifstream in(csv, std::ios::binary);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "sample,time_utc,offset_us\r");
        std::string last;
        next = 0;
        while (std::getline(in, line)) {
            last = line;
            ++next;
        }
        EXPECT_EQ(next, kWeek);
        EXPECT_EQ(last, std::to_string(kWeek - 1) + ",2026-12-19 14:02:30.250," +
                            std::to_string(OffsetAt(kWeek - 1)) + "\r");
    }
}

// A disk that fills mid-run is told at the tick it happens, with the cause
// and what is kept; when it has room again the recovery file catches up and
// the run is whole in it and in the saved file.
TEST_F(LongRunTest, AFullDiskIsToldAtOnceAndCaughtUpWhenSpaceReturns)
{
    test::FileSizeLimit disk;
    const std::string recovery = disk.Folder() + "/state/unsaved-run.txt";
    flow->SetRecoveryPath(recovery);
    flow->Start();
    std::int32_t n = 0;
    for (; n < 50; ++n)
        Tick(n);
    EXPECT_EQ(flow->RecoveryBrief(), "");

    disk.Fill(recovery);
    Tick(n++);
    Tick(n++);
    EXPECT_NE(flow->RecoveryError().find("File too large"), std::string::npos) << flow->RecoveryError();
    EXPECT_NE(flow->RecoveryError().find("kept in memory"), std::string::npos) << flow->RecoveryError();
    EXPECT_NE(flow->RecoveryBrief().find("in memory only"), std::string::npos) << flow->RecoveryBrief();
    for (; n < 80; ++n)
        Tick(n);

    disk.Free();
    Tick(n++);
    EXPECT_EQ(flow->RecoveryError(), "");
    EXPECT_EQ(ReadRecoveryFile(recovery).Records.size(), 81u);
    flow->Stop();
    const std::string saved = disk.Folder() + "/run.dat";
    flow->SaveMeasurements(saved);
    std::ifstream in(saved, std::ios::binary);
    std::string line;
    std::int32_t lines = 0;
    while (std::getline(in, line))
        ++lines;
    EXPECT_EQ(lines, 81);
}

} // namespace
} // namespace zyntra
