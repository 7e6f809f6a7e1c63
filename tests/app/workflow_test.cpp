// The workflow that both front ends use, against the simulated box over a
// pseudo-terminal: the window's rules for variables (nothing sent that the
// window would refuse) and the measurement's samples, misses and file.
#include "app/core/workflow.h"

#include "app/core/number_format.h"
#include "device/serial_transport.h"
#include "fake_sync_chart.h"
#include "manual_timer.h"
#include "platform/port_map.h"
#include "run_lines.h"
#include "sim/box_simulator.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zyntra {
namespace {

// The outcome of an operation of a workflow without a poster, which gives it
// before the call returns.
template <class T, class Operation> T Now(Operation&& operation)
{
    // Done wraps a lambda that writes into this local optional, so the outcome must be given
    // before operation returns, as the workflows here, built with an empty Poster, do. If none
    // came, the expectation fails and a default T is returned so the test can still run its own
    // checks.
    std::optional<T> outcome;
    operation(Workflow::Done<T>([&outcome](const T& given) { outcome = given; }));
    EXPECT_TRUE(outcome) << "no outcome before the call returned";
    return outcome.value_or(T{});
}

// Each test gets a freshly started simulated box and a workflow talking to it over a serial
// transport on the box's device path. The manual timer never fires by itself, so a sample is taken
// only when a test calls Tick.
class WorkflowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Set before anything parses, so texts such as 12.5 and 1.5 below read the same whatever
        // an earlier test left.
        SetDecimalSeparator(".");
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        auto serial = std::make_unique<SerialTransport>();
        ASSERT_TRUE(serial->Open(box.DevicePath()));
        auto timer = std::make_unique<test::ManualTimer>();
        timer_ = timer.get();
        // The workflow owns the link and the timer. The chart is a member declared before flow,
        // and members are destroyed in reverse order, so flow goes first, before the chart and box
        // it uses.
        flow = std::make_unique<Workflow>(std::make_unique<BoxLink>(std::move(serial)), chart,
                                          Workflow::Poster{}, std::move(timer));
        flow->OnSample = [this](const SampleEvent& e) { samples.push_back(e); };
    }
    VariableReading Read(int row)
    {
        return Now<VariableReading>([&](auto done) { flow->ReadVariable(row, done); });
    }
    WriteOutcome Write(int row, const std::string& text, const Workflow::Confirmation& confirm)
    {
        return Now<WriteOutcome>([&](auto done) { flow->WriteVariable(row, text, confirm, done); });
    }
    LinkResult<void> Copy()
    {
        return Now<LinkResult<void>>([&](auto done) { flow->CopyE2promToWorking(done); });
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

TEST_F(WorkflowTest, WritesAreCheckedBeforeTheConfirmationAndSendNothingRefused)
{
    // $F on row 0 is stored when confirmed and declined otherwise. 16 on row 0 and 400 on row 3
    // fail the range check. 12.5 on row 3 is stored without a question, and rows -1 and 19 have no
    // variable.
    const WriteCase cases[] = {
        {0, "$F", true, WriteStatus::Stored, true},        {0, "$F", false, WriteStatus::Declined, true},
        {0, "16", true, WriteStatus::OutOfRange, false}, // refused before anyone is asked
        {3, "400", false, WriteStatus::OutOfRange, false}, {3, "12.5", false, WriteStatus::Stored, false},
        {-1, "1", true, WriteStatus::NoVariable, false},   {19, "1", true, WriteStatus::NoVariable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " '" << c.text << "'");
        bool asked = false;
        // Counted per case, so a refused or declined write can be shown to send nothing. Stored
        // writes do exchange and are not checked.
        const int exchanges = box.Exchanges();
        const WriteOutcome o = Write(c.row, c.text, [&](const ConfigVariable&) {
            asked = true;
            return c.confirmAnswer;
        });
        EXPECT_EQ(o.Status, c.status);
        EXPECT_EQ(asked, c.asked);
        if (c.status != WriteStatus::Stored) {
            EXPECT_EQ(box.Exchanges(), exchanges) << "something was sent";
        }
    }
    // After all cases, register 0 holds 15 from the confirmed $F and register 3 holds 25000 from
    // 12.5, while register 4 is still 0.
    EXPECT_EQ(box.Register(0), 15);
    EXPECT_EQ(box.Register(3), 25000);
    EXPECT_EQ(box.Register(4), 0);
}

TEST_F(WorkflowTest, ADeclinedWriteSendsNothingAndAStoredOneTheEncodedValue)
{
    const int exchanges = box.Exchanges();
    const WriteOutcome declined = Write(0, "1", [](const ConfigVariable&) { return false; });
    EXPECT_EQ(declined.Status, WriteStatus::Declined);
    EXPECT_EQ(box.Exchanges(), exchanges);
    // A null confirmation is accepted: row 18 is stored without asking, and its encoded value of
    // 45 for 1.5 lands in register 19.
    const WriteOutcome stored = Write(18, "1.5", nullptr);
    EXPECT_EQ(stored.Status, WriteStatus::Stored);
    EXPECT_EQ(stored.Raw, 45u);
    EXPECT_EQ(box.Register(19), 45);
}

TEST_F(WorkflowTest, UnparsableTextThrowsBeforeAnythingIsSent)
{
    const int exchanges = box.Exchanges();
    // With the point as separator, 1,5x does not parse. The call itself throws before any
    // exchange, so an empty Done is enough here.
    EXPECT_THROW(flow->WriteVariable(4, "1,5x", nullptr, {}), EConvertError);
    EXPECT_EQ(box.Exchanges(), exchanges);
}

TEST_F(WorkflowTest, ARefusedWriteIsACommErrorThatSaysWhy)
{
    // NakWrites makes the box refuse writes, so the write reports CommError with WriteRefused as
    // the reason, and the copy from E2prom fails too.
    boxsim::Faults faults;
    faults.NakWrites = true;
    box.SetFaults(faults);
    const WriteOutcome o = Write(18, "1", nullptr);
    EXPECT_EQ(o.Status, WriteStatus::CommError);
    EXPECT_EQ(o.Error, LinkError::WriteRefused);
    EXPECT_FALSE(Copy().Ok());
}

TEST_F(WorkflowTest, ReadsShowTheWindowsTextOrError)
{
    // Row 3 reads register 3 and shows 400 for this value. Row 17 reads register 102 and shows it
    // as $07 with raw value 7, and row 19 has no variable at all.
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    box.SetRegister(102, 0x7);
    EXPECT_EQ(Read(3).Text, "400");
    const VariableReading teleWide = Read(17);
    EXPECT_EQ(teleWide.Text, "$07");
    EXPECT_EQ(teleWide.Raw.Value, 7u);
    EXPECT_EQ(Read(19).Variable, nullptr);

    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    const VariableReading silent = Read(3);
    EXPECT_EQ(silent.Text, "ERROR");
    EXPECT_EQ(silent.Raw.Error, LinkError::NoReply);
}

TEST_F(WorkflowTest, TicksSampleTheOffsetAndReportMisses)
{
    box.SetSignalValues({-12, 8, 3});
    flow->Start();
    // Start arms the timer at 1000, but the manual timer never fires, so each Tick below stands
    // for one firing.
    EXPECT_TRUE(timer_->Enabled());
    EXPECT_EQ(timer_->Interval(), 1000u);
    flow->Tick();
    flow->Tick();
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    // The third tick meets a silent box and becomes a miss. Clearing the faults with an empty set
    // lets the fourth tick succeed.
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
    // Numbers count every tick, misses included, so they run from 0 to 3, while the statistics
    // count only the three good samples.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(samples[static_cast<std::size_t>(i)].Number, i);
    EXPECT_EQ(flow->Measurement().MissedCount(), 1);
    EXPECT_EQ(flow->Measurement().Statistics().Count(), 3);

    test::TempDir dir;
    const std::string path = dir.File("run.dat");
    flow->SaveMeasurements(path);
    // Each good sample is written as its number, a tab, its value and CRLF. The miss, number 2, is
    // left out, and the last value is formatted with FormatGeneral.
    EXPECT_EQ(test::ReadFileBytes(path), "0\t-12\r\n1\t8\r\n3\t" + FormatGeneral(samples[3].Value) + "\r\n");
}

// A run not yet saved lives in the recovery file while it is taken; saving
// it whole or discarding it removes the file, and the CSV gets the times.
TEST_F(WorkflowTest, AnUnsavedRunIsKeptForRecoveryUntilSavedOrDiscarded)
{
    test::TempDir dir;
    const std::string recovery = dir.File("state/unsaved-run.txt");
    flow->SetRecoveryPath(recovery);
    std::int64_t now = 1797084151250;
    // Replaced by a counter that moves on by 1000 with each call, so the times in the CSV below
    // are fixed.
    flow->WallClock = [&now] { return now += 1000; };
    box.SetSignalValues({-12, 8, 3});

    EXPECT_FALSE(flow->HasUnsavedSamples());
    flow->Start();
    EXPECT_FALSE(flow->HasUnsavedSamples()) << "a run without samples holds nothing to lose";
    flow->Tick();
    flow->Tick();
    // After two ticks the recovery file already holds every record of the run, written while the
    // run is taken.
    EXPECT_TRUE(flow->HasUnsavedSamples());
    EXPECT_EQ(ReadRecoveryFile(recovery).Records, test::AllRecords(flow->Measurement().Run()));

    // Saved while running: the samples after the save are unsaved again.
    flow->SaveMeasurements(dir.File("early.dat"));
    // Saving clears the unsaved flag but keeps the run. The next tick makes it unsaved again, and
    // after Stop the recovery file still holds all three records, not only the one after the save.
    EXPECT_FALSE(flow->HasUnsavedSamples());
    flow->Tick();
    EXPECT_TRUE(flow->HasUnsavedSamples());
    flow->Stop();
    const RecoveredRun left = ReadRecoveryFile(recovery);
    ASSERT_TRUE(left.Found) << "a stopped run that was not saved must stay recoverable";
    EXPECT_EQ(left.Records.size(), 3u);

    const std::string csv = dir.File("run.csv");
    flow->SaveMeasurements(csv);
    EXPECT_FALSE(flow->HasUnsavedSamples());
    EXPECT_FALSE(ReadRecoveryFile(recovery).Found);
    const std::string bytes = test::ReadFileBytes(csv);
    // The header is 25 characters plus CRLF, so searching from offset 30 finds the end of the
    // first data row. Only the header and that row are compared.
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n", 30) + 2),
              "sample,time_utc,offset_us\r\n0,2026-12-12 14:02:33.250,-12\r\n");
    // The early .dat save keeps only the two samples taken before it, in the tab format without
    // times.
    EXPECT_EQ(test::ReadFileBytes(dir.File("early.dat")), "0\t-12\r\n1\t8\r\n");

    // A new run becomes recoverable once it has a sample. DiscardRun drops it and removes the file
    // without saving.
    flow->Start();
    flow->Tick();
    flow->Stop();
    EXPECT_TRUE(ReadRecoveryFile(recovery).Found);
    flow->DiscardRun();
    EXPECT_FALSE(flow->HasUnsavedSamples());
    EXPECT_FALSE(ReadRecoveryFile(recovery).Found);
}

TEST_F(WorkflowTest, EveryExchangeTellsTheLinkState)
{
    // Each exchange moves the state: an answered read gives Answering, a silent tick NotAnswering,
    // and a good copy Answering again.
    flow->Status().PortOpened(box.DevicePath());
    Read(0);
    EXPECT_EQ(flow->Status().State(), LinkState::Answering);
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    flow->Tick();
    EXPECT_EQ(flow->Status().State(), LinkState::NotAnswering);
    box.SetFaults({});
    EXPECT_TRUE(Copy().Ok());
    EXPECT_EQ(flow->Status().State(), LinkState::Answering);
    // Resetting first clears Silent, so only the refusal acts. A refused write reads as Garbled,
    // with the device path before the reason.
    faults = {};
    faults.NakWrites = true;
    box.SetFaults(faults);
    Write(18, "1", nullptr);
    EXPECT_EQ(flow->Status().State(), LinkState::Garbled);
    EXPECT_EQ(flow->Status().Text(), box.DevicePath() + ": the box refused the write");
}

// Choosing and opening the port through a workflow that owns its link, as the
// window's start-up and port choice and the command line do.
class WorkflowPortTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        // The map's numbers are one above the workflow's indices: index 0 opens number 1, the box,
        // and index 1 opens number 2, a file that does not exist.
        SetPortPath(1, box.DevicePath());
        SetPortPath(2, temp.File("no-such-device"));
        flow.OnStatus = [this](const PortStatus& s) { statuses.push_back(s); };
    }
    // The port map outlives the test, so it is reset for the tests that follow.
    void TearDown() override { ResetPortMap(); }

    boxsim::BoxSimulator box;
    test::TempDir temp;
    test::FakeSyncChart chart;
    Workflow flow{chart, Workflow::Poster{}, std::make_unique<test::ManualTimer>()};
    std::vector<PortStatus> statuses;
};

TEST_F(WorkflowPortTest, OpensTheChosenPortAndRaisesItsStatus)
{
    struct Case
    {
        const char* what;
        int index; // -1: open the path below instead
        std::string path;
        PortOpening how;
        bool ok;
        const char* comName;
        SerialError error;
        LinkError linkAfter; // a register read afterwards
    };
    const std::string missing = temp.File("no-such-device");
    // Index 7 has no port and keeps the previous choice, so it reports Com2 and fails as Com2 did.
    // Both path cases report Com1.
    const Case cases[] = {
        {"COM1 at start-up", 0, "", PortOpening::Startup, true, "Com1", SerialError::None, LinkError::None},
        {"the same port again", 0, "", PortOpening::Change, true, "Com1", SerialError::None, LinkError::None},
        {"COM2, not there", 1, "", PortOpening::Change, false, "Com2", SerialError::Missing,
         LinkError::NotOpen},
        {"another index keeps COM2", 7, "", PortOpening::Change, false, "Com2", SerialError::Missing,
         LinkError::NotOpen},
        {"back to COM1", 0, "", PortOpening::Change, true, "Com1", SerialError::None, LinkError::None},
        {"a path given directly", -1, box.DevicePath(), PortOpening::Startup, true, "Com1", SerialError::None,
         LinkError::None},
        {"a missing path", -1, missing, PortOpening::Startup, false, "Com1", SerialError::Missing,
         LinkError::NotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so each open can be shown to raise exactly one status, equal to
        // the one returned.
        statuses.clear();
        const PortStatus s = Now<PortStatus>([&](auto done) {
            if (c.index >= 0)
                flow.OpenPort(c.index, c.how, done);
            else
                flow.OpenPath(c.path, c.how, done);
        });
        EXPECT_EQ(s.Ok, c.ok);
        EXPECT_EQ(s.Text, c.ok ? "Status: OK" : "Status: Error");
        EXPECT_EQ(s.Error, c.error);
        EXPECT_EQ(s.Cause.empty(), c.ok); // a failure says why
        EXPECT_EQ(flow.ComName(), c.comName);
        EXPECT_EQ(flow.PortOpen(), c.ok);
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].Text, s.Text);
        EXPECT_EQ(statuses[0].Device, s.Device);
        // Read straight through the link. After a failed open it is NotOpen, so the failure also
        // closed the port the case before had opened.
        EXPECT_EQ(flow.Link().ReadReg16(1).Error, c.linkAfter);
        // The detailed state follows the open (the read above went past the
        // workflow): after a failure, the port's own cause.
        EXPECT_EQ(flow.Status().State(), c.ok ? LinkState::Open : LinkState::OpenFailed);
        if (!c.ok) {
            EXPECT_EQ(flow.Status().Text(), s.Cause);
        }
    }
    flow.ClosePort();
    EXPECT_FALSE(flow.PortOpen());
    EXPECT_EQ(flow.Link().ReadReg16(1).Error, LinkError::NotOpen);
}

TEST_F(WorkflowPortTest, NamesTheSystemPortItWouldOpen)
{
    // A name is the Windows device form of COM n for index n - 1, whatever path the map holds.
    EXPECT_EQ(flow.ComDeviceNameFor(0), "\\\\.\\COM1");
    EXPECT_EQ(flow.ComDeviceNameFor(1), "\\\\.\\COM2");
    EXPECT_EQ(flow.ComDeviceNameFor(7), "\\\\.\\COM1"); // nothing chosen yet: COM1
    // This open fails because the path is missing, yet the choice of COM2 is kept, and index 7 now
    // follows it.
    flow.OpenPort(1);
    EXPECT_EQ(flow.ComDeviceNameFor(7), "\\\\.\\COM2"); // another index keeps the choice
    EXPECT_EQ(flow.ComDeviceNameFor(0), "\\\\.\\COM1");
}

// A workflow with a worker, as the window has: the calls return at once, the
// exchanges run on the worker in the order asked, and every outcome, event
// and state change reaches the owner only when the owner runs what the
// poster was handed.
class WorkflowWorkerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        SetDecimalSeparator(".");
        SetPortPath(1, box.DevicePath());
        // The poster is called on the worker, so it queues each outcome under the lock. It also
        // notes whether it was ever called on the owner's thread.
        flow = std::make_unique<Workflow>(
            chart,
            [this](std::function<void()> outcome) {
                std::lock_guard lock(postedMutex);
                if (std::this_thread::get_id() == owner) postedOnOwner = true;
                posted.push_back(std::move(outcome));
            },
            std::make_unique<test::ManualTimer>());
        // Events and outcomes share one list, so their order against each other can be checked.
        flow->OnStatus = [this](const PortStatus& s) { seen.push_back("status " + s.Text); };
        flow->OnSample = [this](const SampleEvent& e) {
            seen.push_back("sample " + std::to_string(e.Number) + (e.Ok ? " ok" : " missed"));
        };
    }
    void TearDown() override { ResetPortMap(); }

    // Runs what the poster was handed, as the owner's event loop would.
    std::size_t RunPosted()
    {
        // WaitIdle comes first, so every exchange asked for has finished and posted. The queue is
        // swapped out under the lock and run after the lock is released.
        flow->WaitIdle();
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(postedMutex);
            now.swap(posted);
        }
        for (auto& outcome : now)
            outcome();
        return now.size();
    }

    const std::thread::id owner = std::this_thread::get_id();
    boxsim::BoxSimulator box;
    test::FakeSyncChart chart;
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
    bool postedOnOwner = false;
    std::vector<std::string> seen;
    // Declared last, so it is destroyed first, before the mutex and lists that its poster and
    // handlers use.
    std::unique_ptr<Workflow> flow;
};

TEST_F(WorkflowWorkerTest, OutcomesComeThroughThePosterInTheOrderAsked)
{
    box.SetRegister(3, 0x3500);
    box.SetSignalConstant(-7);
    flow->OpenPort(0);
    flow->ReadVariable(3, [this](const VariableReading& r) { seen.push_back("read " + r.Text); });
    flow->WriteVariable(18, "1.5", nullptr, [this](const WriteOutcome& o) {
        seen.push_back(o.Status == WriteStatus::Stored ? "written" : "not written");
    });
    flow->CopyE2promToWorking(
        [this](const LinkResult<void>& r) { seen.push_back(r.Ok() ? "copied" : "not copied"); });
    flow->Start();
    flow->Tick([this](LinkError e) { seen.push_back(e == LinkError::None ? "tick" : "tick failed"); });

    // With the worker idle, nothing has reached the owner yet: the port is not open and no sample
    // is counted until the posted functions run.
    flow->WaitIdle();
    EXPECT_TRUE(seen.empty()) << "an outcome reached the owner before it ran the posted ones";
    EXPECT_EQ(flow->Status().State(), LinkState::NotOpen) << "the state changed off the owner's thread";
    EXPECT_FALSE(flow->PortOpen());
    EXPECT_EQ(flow->Measurement().SampleCount(), 0);

    // Five posted functions give six entries, because the tick's single function delivers the
    // sample event and then the tick's outcome.
    EXPECT_EQ(RunPosted(), 5u);
    EXPECT_FALSE(postedOnOwner) << "the exchanges ran on the owner's thread";
    EXPECT_EQ(seen, (std::vector<std::string>{"status Status: OK", "read 400", "written", "copied",
                                              "sample 0 ok", "tick"}));
    EXPECT_TRUE(flow->PortOpen());
    EXPECT_EQ(flow->Status().State(), LinkState::Answering);
    EXPECT_EQ(box.Register(19), 45);
    ASSERT_EQ(flow->Measurement().Run().Count(), 1);
    EXPECT_EQ(flow->Measurement().Run().At(0).Value, -7);
    // With a worker, Link throws instead of handing the link to the owner.
    EXPECT_THROW(flow->Link(), std::logic_error) << "the link is the worker's";
}

TEST_F(WorkflowWorkerTest, TicksDueDuringAReadingAreMergedAndAReadingOfAnEndedRunIsNoSample)
{
    flow->OpenPort(0);
    RunPosted();
    flow->Start();
    int ticks = 0;
    for (int i = 0; i < 3; ++i)
        flow->Tick([&ticks](LinkError) { ++ticks; });
    // Three ticks asked before any reading ran are merged into one reading: one posted function,
    // one callback, one sample.
    EXPECT_EQ(RunPosted(), 1u);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(flow->Measurement().SampleCount(), 1);

    // Stopped before the reading came back: the line's state is taken, the
    // sample is not.
    flow->Tick([&ticks](LinkError) { ++ticks; });
    flow->Stop();
    seen.clear();
    // The tick's outcome still arrives, but no sample event is raised and the count stays at 1.
    EXPECT_EQ(RunPosted(), 1u);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(flow->Measurement().SampleCount(), 1);
    // Nor is it a sample of a run started meanwhile.
    flow->Tick();
    flow->Start();
    RunPosted();
    // A tick asked before Start and run after it gives the new run no sample.
    EXPECT_EQ(flow->Measurement().SampleCount(), 0);
}

TEST_F(WorkflowWorkerTest, AfterClosingThePortNothingIsExchanged)
{
    flow->OpenPort(0);
    RunPosted();
    ASSERT_TRUE(flow->PortOpen());
    flow->ClosePort();
    EXPECT_FALSE(flow->PortOpen());
    const int exchanges = box.Exchanges();
    flow->ReadVariable(3, [this](const VariableReading&) { seen.push_back("read"); });
    flow->Tick();
    // After ClosePort, the read and the tick post nothing, their callbacks never run and the box
    // sees no exchange.
    EXPECT_EQ(RunPosted(), 0u);
    EXPECT_EQ(box.Exchanges(), exchanges);
}

} // namespace
} // namespace zyntra
