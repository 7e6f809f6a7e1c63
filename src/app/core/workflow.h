#pragma once
// The operator's work with the controller box, free of any toolkit, so that
// the window and the command line do it by the same rules: reading and
// writing the configuration variables (a write the window would refuse is
// refused here, before anything is sent), the copy command, the sync
// measurement driven by a timer, and saving it.
//
// The workflow belongs to one thread, its owner. It decides where the link's
// exchanges run: given a poster, on a worker thread of its own, one at a
// time in the order asked, each outcome handed back through the poster,
// which must run it on the owner's thread (the window posts it to its event
// loop); without one, on the owner's thread itself, each outcome given
// before the call returns (zyntractl, tests). Either way every outcome and
// every event reaches the front end on the owner's thread, and nothing of
// the workflow is touched by the worker: it only uses the link.
//
//   Workflow flow(chartView, poster);          // owns its link and its worker
//   flow.OnStatus = [](const PortStatus& s) { ... };
//   flow.OpenPort(0);                          // COM1 through the port map, or OpenPath(path)
//   flow.ReadVariable(3, [](const VariableReading& r) { show(r.Text); });
//   flow.OnSample = [](const SampleEvent& e) { ... };
//   flow.Start();                              // the timer then calls Tick
//
// Front ends present the outcomes: texts of the status line, dialogs, exit
// statuses.
#include "app/core/config_variables.h"
#include "app/core/link_status.h"
#include "app/core/link_worker.h"
#include "app/core/run_files.h"
#include "app/core/sync_measurement.h"
#include "device/box_link.h"
#include "device/port_status.h"
#include "device/serial_transport.h"
#include "platform/timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zyntra {

struct VariableReading
{
    const ConfigVariable* Variable = nullptr; // nullptr: no variable chosen, nothing read
    LinkResult<std::uint32_t> Raw;
    std::string Text; // as the window shows it; "ERROR" when the read failed
};

enum class WriteStatus
{
    NoVariable, // nothing chosen: nothing parsed or sent
    Declined,   // the confirmation was declined: nothing sent
    OutOfRange, // the value is outside the variable's limits: nothing sent
    Stored,
    CommError, // the write failed on the line; Error says why
};

struct WriteOutcome
{
    WriteStatus Status = WriteStatus::NoVariable;
    const ConfigVariable* Variable = nullptr;
    std::uint32_t Raw = 0; // the register value (sent or meant to be)
    LinkError Error = LinkError::None;
};

struct SampleEvent
{
    std::int32_t Number = 0; // sample number of the run
    bool Ok = false;         // false: missed, Error says why
    double Value = 0;        // offset in microseconds
    LinkError Error = LinkError::None;
};

// How a port is opened: at start-up DTR and RTS are dropped; a port change
// keeps the modem lines as the device has them.
enum class PortOpening
{
    Startup,
    Change,
};

// The outcome of opening a port, also raised as the status event.
struct PortStatus
{
    bool Ok = false;
    std::string Text;   // kStatusOk or kStatusError, for the status line
    std::string Device; // the path opened or tried
    SerialError Error = SerialError::None;
    std::string Cause; // why it failed, a sentence for the user; empty when Ok
};

class Workflow
{
  public:
    // Answers whether a write that needs confirmation may go ahead.
    using Confirmation = std::function<bool(const ConfigVariable&)>;
    // Runs an outcome on the owner's thread (see above).
    using Poster = LinkWorker::Poster;
    // Receives an operation's outcome, on the owner's thread.
    template <class T> using Done = std::function<void(const T&)>;

    // Owns a link without a device until OpenPort or OpenPath. The timer
    // comes from the installed timer factory unless one is given; it is
    // stored disabled at 1000 ms and ticks call Tick.
    explicit Workflow(SyncChart& chart, Poster poster = {}, std::unique_ptr<IntervalTimer> timer = nullptr);
    Workflow(std::unique_ptr<BoxLink> link, SyncChart& chart, Poster poster = {},
             std::unique_ptr<IntervalTimer> timer = nullptr);
    // Over a link the caller keeps, whose exchanges run on the caller's thread.
    Workflow(BoxLink& link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer = nullptr);
    // Lets a running exchange finish; queued ones are dropped.
    ~Workflow();
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;

    // The link itself, for a front end whose exchanges run on its own thread
    // (no poster): zyntractl's register commands. With a worker only the
    // worker may touch the link, and this throws std::logic_error.
    BoxLink& Link();
    IntervalTimer& Timer() { return *timer_; }
    SyncMeasurement& Measurement() { return measurement_; }
    const SyncMeasurement& Measurement() const { return measurement_; }

    // Exchanges queued or running on the worker (0 without one).
    std::size_t Pending() const;
    // An exchange the operator asked for (a port, a variable, the copy) is
    // under way: its outcome has not come back yet. The window takes no
    // second one meanwhile.
    bool Busy() const { return asked_ != 0; }
    // Blocks until the worker has run every exchange asked for and handed
    // its outcome to the poster (nothing without a worker).
    void WaitIdle();

    // Chooses the port: index 0 COM1, 1 COM2 (through the port map); any
    // other index keeps the last choice. Closes the port the link had, opens
    // the chosen one, sets the box's line, then raises OnStatus and gives
    // the status to Done. The link forgets the old line's history; after a
    // failure its operations fail as NotOpen.
    void OpenPort(int portIndex, PortOpening how = PortOpening::Startup, Done<PortStatus> done = {});
    // The system name ("\\.\COM1", "\\.\COM2") of the port that
    // OpenPort(portIndex) would choose, for a front end that primes the port
    // on a thread of its own before the open.
    std::string ComDeviceNameFor(int portIndex) const;
    // The same for a device path given directly.
    void OpenPath(const std::string& path, PortOpening how = PortOpening::Startup,
                  Done<PortStatus> done = {});
    // At the program's end: lets a running exchange finish, drops the queued
    // ones, stops the worker and closes the port. No exchange runs after it.
    void ClosePort();
    // "Com1" or "Com2"; empty until a port is chosen by index.
    const std::string& ComName() const { return comName_; }
    // Whether the last open succeeded and the port was not closed since.
    bool PortOpen() const { return portOpen_; }
    // The serial port under the link (a signal handler closes it); nullptr
    // before the first open has given its outcome.
    SerialPort* Port() { return serial_ ? &serial_->Port() : nullptr; }

    // Variables by their list position; a position outside the list reads
    // and writes nothing (its outcome has no variable and comes at once).
    void ReadVariable(int row, Done<VariableReading> done);
    // Parses, checks the limits, confirms (where the variable needs it) and
    // writes: a value that would be refused is never put to the operator.
    // The checks and the question run at once, on the owner's thread; an
    // outcome without anything to send (no variable, out of range,
    // declined) is given before this returns, the write's after its
    // exchange. Throws EConvertError for text that is no number of the
    // variable's kind; nothing is sent then.
    void WriteVariable(int row, const std::string& text, const Confirmation& confirm,
                       Done<WriteOutcome> done);
    // The copy command (E2PROM values into the box's working registers).
    void CopyE2promToWorking(Done<LinkResult<void>> done);
    // Tries to open the device of a link whose device went away; Done says
    // whether it is back. Merged into a sample read or an attempt that is
    // already under way (which reconnect by themselves): Done is not called.
    void Reconnect(Done<bool> done);

    // The measurement: Start begins a new run and enables the timer; Stop
    // disables it and keeps the run for saving; each Tick takes one sample.
    void Start();
    void Stop();
    bool Measuring() const { return measurement_.Measuring(); }
    // Reads one sample (reopening a device that went away and came back)
    // and, while its run goes on, takes it into the run and raises OnSample.
    // Done gets the reading's error in any case. A tick that falls due while
    // the last one's reading is under way is merged into it.
    void Tick(Done<LinkError> done = {});
    // Whether a run has given lines to save since the program started.
    bool HasMeasurement() const { return measurement_.HasLines(); }
    // Whether the run has samples that were neither saved nor discarded.
    bool HasUnsavedSamples() const
    {
        return measurement_.HasLines() && measurement_.SampleCount() > savedCount_;
    }
    // Writes the run atomically: a name ending in ".csv" as CSV, any other as
    // the measurement file, every sample taken so far (streamed from the
    // run's file). Throws EFCreateError (or ERunStoreError when the run
    // cannot be read back) and keeps an earlier file when it cannot. A
    // stopped run saved whole has no recovery file left.
    void SaveMeasurements(const std::string& path);
    // The operator threw the run's samples away: none are unsaved any more.
    void DiscardRun();

    // A run is kept in this file while it is taken (empty: in a temporary
    // file that no crash leaves behind); a saved or discarded run removes it.
    // RecoveryError says, while any sample of the run is not where it should
    // be (the file could not be made, the disk is full), why and what is kept
    // meanwhile, in a sentence; RecoveryBrief in a few words. Both are empty
    // when all is well; they change with each sample.
    void SetRecoveryPath(const std::string& path) { recoveryPath_ = path; }
    const std::string& RecoveryPath() const { return recoveryPath_; }
    std::string RecoveryError() const { return measurement_.Run().Problem(); }
    std::string RecoveryBrief() const { return measurement_.Run().ProblemBrief(); }

    // The device and whether the box answers, after every exchange.
    LinkStatus& Status() { return status_; }
    // Milliseconds since 1970 for the samples' times; the system clock
    // unless a test sets its own.
    std::function<std::int64_t()> WallClock;

    std::function<void(const SampleEvent&)> OnSample;
    std::function<void(const PortStatus&)> OnStatus;

  private:
    // Runs Job where the exchanges run; its continuation comes back on the
    // owner's thread. Dropped (false) after ClosePort. An operator's
    // exchange counts as Busy until its continuation has run.
    bool Exchange(LinkWorker::Job job, bool asked = true);
    // The COM port (1 or 2) that OpenPort(portIndex) chooses.
    int ComNumberFor(int portIndex) const;
    void Exchanged(LinkError error) { status_.Exchanged(error, WallClock()); }
    void TakeSample(int run, const LinkResult<std::uint16_t>& reading);
    void RemoveRecoveryIfSaved();

    std::unique_ptr<BoxLink> ownedLink_;
    BoxLink& link_;
    SerialTransport* serial_ = nullptr; // the transport the last open attached, owned by the link
    bool portOpen_ = false;
    std::string comName_;
    SyncMeasurement measurement_;
    std::unique_ptr<IntervalTimer> timer_;
    std::int32_t savedCount_ = 0;
    std::string recoveryPath_;
    LinkStatus status_;
    // Each Start begins a run of its own: a reading that comes back after
    // its run ended is no sample of the next.
    int runId_ = 0;
    int asked_ = 0;
    bool samplePending_ = false;
    bool reconnectPending_ = false;
    bool closed_ = false;
    // Last, so that it stops before anything its continuations use goes.
    std::unique_ptr<LinkWorker> worker_;
};

} // namespace zyntra
