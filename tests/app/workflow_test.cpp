// The workflow that both front ends use, against the simulated box over a
// pseudo-terminal: the window's rules for variables (nothing sent that the
// window would refuse) and the measurement's samples, misses and file.
#include "app/core/workflow.h"

#include "app/core/number_format.h"
#include "boxsim/boxsim.h"
#include "device/serial_transport.h"
#include "fake_sync_chart.h"
#include "manual_timer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>


namespace zyntra {
namespace {

class WorkflowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetDecimalSeparator(".");
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        auto serial = std::make_unique<SerialTransport>();
        ASSERT_TRUE(serial->Open(box.DevicePath()));
        auto timer = std::make_unique<test::ManualTimer>();
        timer_ = timer.get();
        flow = std::make_unique<Workflow>(std::make_unique<BoxLink>(std::move(serial)), chart, std::move(timer));
        flow->OnSample = [this](const SampleEvent& e) { samples.push_back(e); };
    }

    boxsim::BoxSimulator box;
    test::FakeSyncChart chart;
    test::ManualTimer* timer_ = nullptr;
    std::unique_ptr<Workflow> flow;
    std::vector<SampleEvent> samples;
};

struct WriteCase
{
    int row;
    const char* text;
    bool confirmAnswer;
    WriteStatus status;
    bool asked; // whether the confirmation was asked
};

TEST_F(WorkflowTest, WritesFollowTheWindowsOrderAndSendNothingItRefuses)
{
    const WriteCase cases[] = {
        {0, "$F", true, WriteStatus::Stored, true},
        {0, "$F", false, WriteStatus::Declined, true},
        {0, "16", true, WriteStatus::OutOfRange, true},
        {3, "400", false, WriteStatus::OutOfRange, false},
        {3, "12.5", false, WriteStatus::Stored, false},
        {-1, "1", true, WriteStatus::NoVariable, false},
        {19, "1", true, WriteStatus::NoVariable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " '" << c.text << "'");
        bool asked = false;
        const int exchanges = box.Exchanges();
        const WriteOutcome o = flow->WriteVariable(c.row, c.text, [&](const ConfigVariable&) {
            asked = true;
            return c.confirmAnswer;
        });
        EXPECT_EQ(o.Status, c.status);
        EXPECT_EQ(asked, c.asked);
        if (c.status != WriteStatus::Stored) EXPECT_EQ(box.Exchanges(), exchanges) << "something was sent";
    }
    EXPECT_EQ(box.Register(0), 15);
    EXPECT_EQ(box.Register(3), 25000);
    EXPECT_EQ(box.Register(4), 0);
}

TEST_F(WorkflowTest, APreparedWriteSendsNothingUntilItIsWritten)
{
    const int exchanges = box.Exchanges();
    const WriteOutcome ready = flow->PrepareWrite(18, "1.5", nullptr);
    EXPECT_EQ(ready.Status, WriteStatus::Ready);
    EXPECT_EQ(ready.Raw, 45u);
    const WriteOutcome declined = flow->PrepareWrite(0, "1", [](const ConfigVariable&) { return false; });
    EXPECT_EQ(flow->WritePrepared(declined).Status, WriteStatus::Declined);
    EXPECT_EQ(box.Exchanges(), exchanges);
    EXPECT_EQ(flow->WritePrepared(ready).Status, WriteStatus::Stored);
    EXPECT_EQ(box.Register(19), 45);
}

TEST_F(WorkflowTest, UnparsableTextThrowsBeforeAnythingIsSent)
{
    const int exchanges = box.Exchanges();
    EXPECT_THROW(flow->WriteVariable(4, "1,5x", nullptr), EConvertError);
    EXPECT_EQ(box.Exchanges(), exchanges);
}

TEST_F(WorkflowTest, ARefusedWriteIsACommErrorThatSaysWhy)
{
    boxsim::Faults faults;
    faults.NakWrites = true;
    box.SetFaults(faults);
    const WriteOutcome o = flow->WriteVariable(18, "1", nullptr);
    EXPECT_EQ(o.Status, WriteStatus::CommError);
    EXPECT_EQ(o.Error, LinkError::WriteRefused);
    EXPECT_FALSE(flow->CopyE2promToWorking().Ok());
}

TEST_F(WorkflowTest, ReadsShowTheWindowsTextOrError)
{
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    box.SetRegister(102, 0x7);
    EXPECT_EQ(flow->ReadVariable(3).Text, "400");
    const VariableReading teleWide = flow->ReadVariable(17);
    EXPECT_EQ(teleWide.Text, "$07");
    EXPECT_EQ(teleWide.Raw.Value, 7u);
    EXPECT_EQ(flow->ReadVariable(19).Variable, nullptr);

    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    const VariableReading silent = flow->ReadVariable(3);
    EXPECT_EQ(silent.Text, "ERROR");
    EXPECT_EQ(silent.Raw.Error, LinkError::NoReply);
}

TEST_F(WorkflowTest, TicksSampleTheOffsetAndReportMisses)
{
    box.SetSignalValues({-12, 8, 3});
    flow->Start();
    EXPECT_TRUE(timer_->Enabled());
    EXPECT_EQ(timer_->Interval(), 1000u);
    flow->Tick();
    flow->Tick();
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    flow->Tick();
    box.SetFaults({});
    flow->Tick();
    flow->Stop();
    EXPECT_FALSE(timer_->Enabled());

    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].Value, -12);
    EXPECT_EQ(samples[1].Value, 8);
    EXPECT_FALSE(samples[2].Ok);
    EXPECT_EQ(samples[2].Error, LinkError::NoReply);
    EXPECT_TRUE(samples[3].Ok);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(samples[static_cast<std::size_t>(i)].Number, i);
    EXPECT_EQ(flow->Measurement().MissedCount(), 1);
    EXPECT_EQ(flow->Measurement().Statistics().Count(), 3);

    test::TempDir dir;
    const std::string path = dir.File("run.dat");
    flow->SaveMeasurements(path);
    EXPECT_EQ(test::ReadFileBytes(path), "0\t-12\r\n1\t8\r\n3\t" + FormatGeneral(samples[3].Value) + "\r\n");
}

} // namespace
} // namespace zyntra
