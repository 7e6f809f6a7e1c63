#include "app/core/workflow.h"

#include "app/core/atomic_file.h"

#include <utility>

namespace zyntra {

Workflow::Workflow(BoxLink& link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer)
    : link_(link), measurement_(chart), timer_(timer ? std::move(timer) : CreateTimer())
{
    timer_->SetEnabled(false);
    timer_->SetInterval(1000);
    timer_->OnTimer = [this] { Tick(); };
}

Workflow::Workflow(std::unique_ptr<BoxLink> link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer)
    : Workflow(*link, chart, std::move(timer))
{
    ownedLink_ = std::move(link);
}

VariableReading Workflow::ReadVariable(int row)
{
    VariableReading reading;
    reading.Variable = FindConfigVariable(row);
    if (!reading.Variable) return reading;
    reading.Raw = ReadVariableRaw(link_, *reading.Variable);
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
    if (variable.Confirm && !(confirm && confirm(variable))) {
        outcome.Status = WriteStatus::Declined;
        return outcome;
    }
    const EncodedValue value = EncodeVariable(variable, text);
    outcome.Raw = value.Raw;
    outcome.Status = value.InRange ? WriteStatus::Ready : WriteStatus::OutOfRange;
    return outcome;
}

WriteOutcome Workflow::WritePrepared(const WriteOutcome& prepared)
{
    if (prepared.Status != WriteStatus::Ready) return prepared;
    WriteOutcome outcome = prepared;
    const LinkResult<void> written = WriteVariableRaw(link_, *prepared.Variable, prepared.Raw);
    outcome.Status = written.Ok() ? WriteStatus::Stored : WriteStatus::CommError;
    outcome.Error = written.Error;
    return outcome;
}

LinkResult<void> Workflow::CopyE2promToWorking()
{
    return zyntra::CopyE2promToWorking(link_);
}

void Workflow::Start()
{
    measurement_.Start();
    timer_->SetEnabled(true);
}

void Workflow::Stop()
{
    timer_->SetEnabled(false);
    measurement_.Stop();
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
    SampleEvent event;
    event.Number = measurement_.SampleCount();
    event.Ok = r.Ok();
    event.Error = r.Error;
    event.Value = static_cast<std::int16_t>(r.Value);
    measurement_.Sample(r.Ok(), r.Value);
    if (OnSample) OnSample(event);
}

void Workflow::SaveMeasurements(const std::string& path) const
{
    SaveFileAtomically(path, MeasurementFileText(measurement_.MeasureLines()));
}

} // namespace zyntra
