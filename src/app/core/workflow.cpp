#include "app/core/workflow.h"

#include "platform/port_map.h"

#include <chrono>
#include <utility>

namespace zyntra {

Workflow::Workflow(BoxLink& link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer)
    : link_(link), measurement_(chart), timer_(timer ? std::move(timer) : CreateTimer())
{
    timer_->SetEnabled(false);
    timer_->SetInterval(1000);
    timer_->OnTimer = [this] { Tick(); };
    WallClock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

Workflow::Workflow(std::unique_ptr<BoxLink> link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer)
    : Workflow(*link, chart, std::move(timer))
{
    ownedLink_ = std::move(link);
}

Workflow::Workflow(SyncChart& chart, std::unique_ptr<IntervalTimer> timer)
    : Workflow(std::make_unique<BoxLink>(), chart, std::move(timer))
{
}

PortStatus Workflow::OpenPort(int portIndex, PortOpening how,
                              const std::function<void(const std::string& comDeviceName)>& prime)
{
    if (portIndex == 0)
        comName_ = "Com1";
    else if (portIndex == 1)
        comName_ = "Com2";
    if (prime) prime(ComDeviceNameFor(portIndex));
    return OpenPath(MapPortName(comName_), how);
}

std::string Workflow::ComDeviceNameFor(int portIndex) const
{
    const bool com2 = portIndex == 1 || (portIndex != 0 && comName_ == "Com2");
    return com2 ? "\\\\.\\COM2" : "\\\\.\\COM1";
}

PortStatus Workflow::OpenPath(const std::string& path, PortOpening how)
{
    // The old device is let go first, so that choosing the same port again
    // reopens it.
    link_.Close();
    auto serial = std::make_unique<SerialTransport>();
    PortStatus status;
    status.Device = path;
    status.Ok = serial->Open(path, how == PortOpening::Startup);
    status.Text = status.Ok ? kStatusOk : kStatusError;
    if (status.Ok) {
        status_.PortOpened(path);
    } else {
        status.Error = serial->Port().LastError();
        status.Cause = serial->Port().ErrorText();
        status_.PortFailed(path, status.Cause);
    }
    // Attached also when closed: the link then fails as NotOpen instead of
    // talking to the device it had.
    serial_ = serial.get();
    link_.Attach(std::move(serial));
    if (OnStatus) OnStatus(status);
    return status;
}

void Workflow::ClosePort()
{
    link_.Close();
}

VariableReading Workflow::ReadVariable(int row)
{
    VariableReading reading;
    reading.Variable = FindConfigVariable(row);
    if (!reading.Variable) return reading;
    reading.Raw = ReadVariableRaw(link_, *reading.Variable);
    Exchanged(reading.Raw.Error);
    reading.Text = reading.Raw.Ok() ? FormatVariable(*reading.Variable, reading.Raw.Value) : kReadError;
    return reading;
}

WriteOutcome Workflow::WriteVariable(int row, const std::string& text, const Confirmation& confirm)
{
    return WritePrepared(PrepareWrite(row, text, confirm));
}

WriteOutcome Workflow::PrepareWrite(int row, const std::string& text, const Confirmation& confirm) const
{
    WriteOutcome outcome;
    outcome.Variable = FindConfigVariable(row);
    if (!outcome.Variable) return outcome;
    const ConfigVariable& variable = *outcome.Variable;
    const EncodedValue value = EncodeVariable(variable, text);
    outcome.Raw = value.Raw;
    if (!value.InRange) {
        outcome.Status = WriteStatus::OutOfRange;
        return outcome;
    }
    if (variable.Confirm && !(confirm && confirm(variable))) {
        outcome.Status = WriteStatus::Declined;
        return outcome;
    }
    outcome.Status = WriteStatus::Ready;
    return outcome;
}

WriteOutcome Workflow::WritePrepared(const WriteOutcome& prepared)
{
    if (prepared.Status != WriteStatus::Ready) return prepared;
    WriteOutcome outcome = prepared;
    const LinkResult<void> written = WriteVariableRaw(link_, *prepared.Variable, prepared.Raw);
    Exchanged(written.Error);
    outcome.Status = written.Ok() ? WriteStatus::Stored : WriteStatus::CommError;
    outcome.Error = written.Error;
    return outcome;
}

LinkResult<void> Workflow::CopyE2promToWorking()
{
    const LinkResult<void> r = zyntra::CopyE2promToWorking(link_);
    Exchanged(r.Error);
    return r;
}

void Workflow::Start()
{
    // A recovery file that cannot be written leaves the run in a temporary
    // one; RecoveryError tells.
    measurement_.Start(recoveryPath_, WallClock());
    savedCount_ = 0;
    timer_->SetEnabled(true);
}

void Workflow::Stop()
{
    timer_->SetEnabled(false);
    measurement_.Stop();
    // What waits for room is tried once more, and the file forced to the disk.
    measurement_.Run().Retry();
    RemoveRecoveryIfSaved();
}

void Workflow::RemoveRecoveryIfSaved()
{
    // The samples stay readable for another save; only the name goes.
    if (!Measuring() && !HasUnsavedSamples()) measurement_.Run().ForgetFile();
}

void Workflow::Tick()
{
    TakeSample(ReadSample(link_));
}

LinkResult<std::uint16_t> Workflow::ReadSample(BoxLink& link)
{
    if (link.Disconnected()) link.Reconnect();
    return link.ReadReg16(kSyncOffsetRegister);
}

void Workflow::TakeSample(const LinkResult<std::uint16_t>& r)
{
    const std::int64_t now = WallClock();
    status_.Exchanged(r.Error, now);
    SampleEvent event;
    event.Number = measurement_.SampleCount();
    event.Ok = r.Ok();
    event.Error = r.Error;
    event.Value = static_cast<std::int16_t>(r.Value);
    measurement_.Sample(r.Ok(), r.Value, now);
    if (OnSample) OnSample(event);
}

void Workflow::SaveMeasurements(const std::string& path)
{
    SaveRunFile(path, measurement_.Run());
    savedCount_ = measurement_.SampleCount();
    RemoveRecoveryIfSaved();
}

void Workflow::DiscardRun()
{
    savedCount_ = measurement_.SampleCount();
    RemoveRecoveryIfSaved();
}

} // namespace zyntra
