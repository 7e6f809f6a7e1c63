#pragma once
// The operator's work with the controller box, free of any toolkit, so that
// the window and the command line do it by the same rules: reading and
// writing the configuration variables (a write the window would refuse is
// refused here, before anything is sent), the copy command, the sync
// measurement driven by a timer, and saving it.
//
//   Workflow flow(link, chartView);            // or own a link: Workflow(std::move(link), ...)
//   flow.OnSample = [](const SampleEvent& e) { ... };
//   flow.Start();                              // the timer then calls Tick
//
// Front ends present the outcomes: texts of the status line, dialogs, exit
// statuses. One thread at a time, as the link.
#include "app/core/config_variables.h"
#include "app/core/sync_measurement.h"
#include "device/box_link.h"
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
    Declined,   // the confirmation was declined: nothing parsed or sent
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

class Workflow
{
  public:
    // Answers whether a write that needs confirmation may go ahead.
    using Confirmation = std::function<bool(const ConfigVariable&)>;

    // Works over a link the caller keeps (the window's process-wide line) or
    // one it owns. The timer comes from the installed timer factory unless one
    // is given; it is stored disabled at 1000 ms and ticks call Tick.
    Workflow(BoxLink& link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer = nullptr);
    Workflow(std::unique_ptr<BoxLink> link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer = nullptr);
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;

    BoxLink& Link() { return link_; }
    IntervalTimer& Timer() { return *timer_; }
    SyncMeasurement& Measurement() { return measurement_; }
    const SyncMeasurement& Measurement() const { return measurement_; }

    // Variables by their list position; a position outside the list reads
    // and writes nothing.
    VariableReading ReadVariable(int row);
    // Confirms (where the variable needs it), parses, checks the limits and
    // writes, in the window's order. Throws EConvertError for text that is no
    // number of the variable's kind; nothing is sent then.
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
    // Writes the run's lines as a measurement file, atomically. Throws
    // EFCreateError and keeps an earlier file when it cannot.
    void SaveMeasurements(const std::string& path) const;

    std::function<void(const SampleEvent&)> OnSample;

  private:
    std::unique_ptr<BoxLink> ownedLink_;
    BoxLink& link_;
    SyncMeasurement measurement_;
    std::unique_ptr<IntervalTimer> timer_;
};

} // namespace zyntra
