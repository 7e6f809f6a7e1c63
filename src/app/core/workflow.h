#pragma once
// The operator's work with the controller box, free of any toolkit, so that
// the window and the command line do it by the same rules: reading and
// writing the configuration variables (a write the window would refuse is
// refused here, before anything is sent), the copy command, the sync
// measurement driven by a timer, and saving it.
//
//   Workflow flow(chartView);                  // owns its link; or Workflow(link, chartView)
//   flow.OnStatus = [](const PortStatus& s) { ... };
//   if (!flow.OpenPort(0).Ok) ...               // COM1 through the port map, or OpenPath(path)
//   flow.OnSample = [](const SampleEvent& e) { ... };
//   flow.Start();                              // the timer then calls Tick
//
// Front ends present the outcomes: texts of the status line, dialogs, exit
// statuses. One thread at a time, as the link.
#include "app/core/config_variables.h"
#include "app/core/link_status.h"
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
    Ready,      // checked and to be sent (PrepareWrite's outcome only)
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

    // Works over a link the caller keeps (the window's process-wide line) or
    // one it owns. The timer comes from the installed timer factory unless one
    // is given; it is stored disabled at 1000 ms and ticks call Tick.
    Workflow(BoxLink& link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer = nullptr);
    // Owns a link without a device until OpenPort or OpenPath.
    explicit Workflow(SyncChart& chart, std::unique_ptr<IntervalTimer> timer = nullptr);
    Workflow(std::unique_ptr<BoxLink> link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer = nullptr);
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;

    BoxLink& Link() { return link_; }
    IntervalTimer& Timer() { return *timer_; }
    SyncMeasurement& Measurement() { return measurement_; }
    const SyncMeasurement& Measurement() const { return measurement_; }

    // Chooses the port: index 0 COM1, 1 COM2 (through the port map); any
    // other index keeps the last choice. Prime is called with the chosen
    // port's system name ("\\.\COM1") before the open. Closes the port the
    // link had, opens the chosen one, sets the box's line and raises OnStatus.
    // The link forgets the old line's history; after a failure its
    // operations fail as NotOpen.
    PortStatus OpenPort(int portIndex, PortOpening how = PortOpening::Startup,
                        const std::function<void(const std::string& comDeviceName)>& prime = {});
    // The system name ("\\.\COM1", "\\.\COM2") of the port that
    // OpenPort(portIndex) would choose, for a front end that primes the port
    // on a thread of its own before the open.
    std::string ComDeviceNameFor(int portIndex) const;
    // The same for a device path given directly.
    PortStatus OpenPath(const std::string& path, PortOpening how = PortOpening::Startup);
    // Closes the port (program end); nothing when none is open.
    void ClosePort();
    // "Com1" or "Com2"; empty until a port is chosen by index.
    const std::string& ComName() const { return comName_; }
    bool PortOpen() const { return serial_ && serial_->IsOpen(); }
    // The serial port under the link (a signal handler closes it); nullptr
    // before the first OpenPort or OpenPath.
    SerialPort* Port() { return serial_ ? &serial_->Port() : nullptr; }

    // Variables by their list position; a position outside the list reads
    // and writes nothing.
    VariableReading ReadVariable(int row);
    // Parses, checks the limits, confirms (where the variable needs it) and
    // writes: a value that would be refused is never put to the operator.
    // Throws EConvertError for text that is no number of the variable's kind;
    // nothing is sent then.
    WriteOutcome WriteVariable(int row, const std::string& text, const Confirmation& confirm);
    // The same in two steps, for a front end whose exchanges run elsewhere:
    // the checks (and the dialog) without the link, then the write of a Ready
    // outcome (any other outcome passes unchanged).
    WriteOutcome PrepareWrite(int row, const std::string& text, const Confirmation& confirm) const;
    WriteOutcome WritePrepared(const WriteOutcome& prepared);
    // The copy command (E2PROM values into the box's working registers).
    LinkResult<void> CopyE2promToWorking();

    // The measurement: Start begins a new run and enables the timer; Stop
    // disables it and keeps the run for saving; each Tick takes one sample.
    void Start();
    void Stop();
    bool Measuring() const { return measurement_.Measuring(); }
    // ReadSample then TakeSample.
    void Tick();
    // The tick in two steps, for a front end whose exchanges run elsewhere:
    // the reading (reopening a device that went away and came back), then
    // the sample it gives, raising OnSample.
    static LinkResult<std::uint16_t> ReadSample(BoxLink& link);
    void TakeSample(const LinkResult<std::uint16_t>& reading);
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
    std::unique_ptr<BoxLink> ownedLink_;
    BoxLink& link_;
    SerialTransport* serial_ = nullptr; // the transport OpenPath attached, owned by the link
    std::string comName_;
    SyncMeasurement measurement_;
    std::unique_ptr<IntervalTimer> timer_;
    std::int32_t savedCount_ = 0;
    std::string recoveryPath_;
    LinkStatus status_;

    void Exchanged(LinkError error) { status_.Exchanged(error, WallClock()); }
    void RemoveRecoveryIfSaved();
};

} // namespace zyntra
