/*
 * Sends every exchange with the box through Exchange. Exchange runs a job on the LinkWorker when a
 * poster was given, or at once on the owner's thread when none was. The job returns a continuation
 * that applies the outcome to the workflow's state. asked_, samplePending_ and reconnectPending_
 * are raised before a job is handed over and cleared only in its continuation. Those flags drive
 * Busy and merge repeated ticks and reconnects. runId_ keeps late readings out of a newer run.
 * ClosePort sets closed_, and after that every Exchange is dropped.
 */
#include "app/core/workflow.h"

#include "platform/port_map.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace zyntra {

Workflow::Workflow(BoxLink& link, SyncChart& chart, std::unique_ptr<IntervalTimer> timer)
    : link_(link), measurement_(chart), timer_(timer ? std::move(timer) : CreateTimer())
{
    // The timer starts disabled and only Start enables it.
    timer_->SetEnabled(false);
    timer_->SetInterval(1000);
    timer_->OnTimer = [this] { Tick(); };
    WallClock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

// The delegated constructor binds link_ to *link before ownedLink_ takes the pointer, and moving
// the unique_ptr keeps the same object. Without a poster, no worker is made.
Workflow::Workflow(std::unique_ptr<BoxLink> link, SyncChart& chart, Poster poster,
                   std::unique_ptr<IntervalTimer> timer)
    : Workflow(*link, chart, std::move(timer))
{
    ownedLink_ = std::move(link);
    if (poster) worker_ = std::make_unique<LinkWorker>(link_, std::move(poster));
}

Workflow::Workflow(SyncChart& chart, Poster poster, std::unique_ptr<IntervalTimer> timer)
    : Workflow(std::make_unique<BoxLink>(), chart, std::move(poster), std::move(timer))
{
}

Workflow::~Workflow()
{
    // The worker's running exchange uses the link, which goes with the
    // members after this body.
    worker_.reset();
}

BoxLink& Workflow::Link()
{
    // With a worker, only the worker thread may touch the link.
    if (worker_) throw std::logic_error("the link belongs to the workflow's worker");
    return link_;
}

std::size_t Workflow::Pending() const
{
    return worker_ ? worker_->Pending() : 0;
}

void Workflow::WaitIdle()
{
    if (worker_) worker_->WaitIdle();
}

bool Workflow::Exchange(LinkWorker::Job job, bool asked)
{
    if (closed_) return false;
    if (asked) {
        ++asked_;
        // The count drops in the continuation, not in the job, so Busy stays true until the
        // outcome has reached the owner's thread, and the worker never touches asked_.
        job = [this, job = std::move(job)](BoxLink& link) -> LinkWorker::Continuation {
            LinkWorker::Continuation done = job(link);
            return [this, done = std::move(done)] {
                --asked_;
                if (done) done();
            };
        };
    }
    if (!worker_) {
        // Without a worker, the job and its continuation both run before Exchange returns.
        if (LinkWorker::Continuation done = job(link_)) done();
        return true;
    }
    if (worker_->Post(std::move(job))) return true;
    // The worker refused the job, so no continuation will come to undo the count.
    if (asked) --asked_;
    return false;
}

int Workflow::ComNumberFor(int portIndex) const
{
    // Index 0 chooses COM1 and index 1 chooses COM2. Any other index keeps the last choice, and
    // before any choice ("") it means COM1.
    if (portIndex == 0 || portIndex == 1) return portIndex + 1;
    return comName_ == "Com2" ? 2 : 1;
}

void Workflow::OpenPort(int portIndex, PortOpening how, Done<PortStatus> done)
{
    // The name is kept even when the open then fails.
    comName_ = "Com" + std::to_string(ComNumberFor(portIndex));
    OpenPath(MapPortName(comName_), how, std::move(done));
}

std::string Workflow::ComDeviceNameFor(int portIndex) const
{
    // For example, index 1 gives "\\.\COM2".
    return "\\\\.\\COM" + std::to_string(ComNumberFor(portIndex));
}

void Workflow::OpenPath(const std::string& path, PortOpening how, Done<PortStatus> done)
{
    Exchange([this, path, how, done = std::move(done)](BoxLink& link) -> LinkWorker::Continuation {
        // The old device is let go first, so that choosing the same port
        // again reopens it.
        link.Close();
        auto serial = std::make_unique<SerialTransport>();
        PortStatus status;
        status.Device = path;
        status.Ok = serial->Open(path, how == PortOpening::Startup);
        status.Text = status.Ok ? kStatusOk : kStatusError;
        if (!status.Ok) {
            status.Error = serial->Port().LastError();
            status.Cause = serial->Port().ErrorText();
        }
        // Taken before the move: from here on the link owns the transport.
        SerialTransport* attached = serial.get();
        // Attached also when closed: the link then fails as NotOpen instead
        // of talking to the device it had.
        link.Attach(std::move(serial));
        // serial_, portOpen_ and status_ change only here, on the owner's thread.
        return [this, status, attached, done] {
            serial_ = attached;
            portOpen_ = status.Ok;
            if (status.Ok)
                status_.PortOpened(status.Device);
            else
                status_.PortFailed(status.Device, status.Cause);
            if (OnStatus) OnStatus(status);
            if (done) done(status);
        };
    });
}

void Workflow::ClosePort()
{
    closed_ = true;
    timer_->SetEnabled(false);
    // Joined: the link is this thread's from here on.
    if (worker_) worker_->Stop();
    link_.Close();
    portOpen_ = false;
}

void Workflow::ReadVariable(int row, Done<VariableReading> done)
{
    const ConfigVariable* variable = FindConfigVariable(row);
    // A row outside the list gives its empty reading at once, with nothing sent.
    if (!variable) {
        if (done) done(VariableReading{});
        return;
    }
    Exchange([this, variable, done = std::move(done)](BoxLink& link) -> LinkWorker::Continuation {
        const LinkResult<std::uint32_t> raw = ReadVariableRaw(link, *variable);
        return [this, variable, raw, done] {
            Exchanged(raw.Error);
            VariableReading reading;
            reading.Variable = variable;
            reading.Raw = raw;
            // A failed read shows kReadError instead of a number.
            reading.Text = raw.Ok() ? FormatVariable(*variable, raw.Value) : kReadError;
            if (done) done(reading);
        };
    });
}

void Workflow::WriteVariable(int row, const std::string& text, const Confirmation& confirm,
                             Done<WriteOutcome> done)
{
    WriteOutcome outcome;
    outcome.Variable = FindConfigVariable(row);
    if (outcome.Variable) {
        const ConfigVariable& variable = *outcome.Variable;
        const EncodedValue value = EncodeVariable(variable, text);
        outcome.Raw = value.Raw;
        // The range is checked before the confirmation, so the operator is never asked about a
        // value that would be refused.
        if (!value.InRange)
            outcome.Status = WriteStatus::OutOfRange;
        else if (variable.Confirm && !(confirm && confirm(variable)))
            outcome.Status = WriteStatus::Declined;
        else
            outcome.Status = WriteStatus::Stored; // once the box has taken it
    }
    // Out of range, declined or no variable: the outcome comes before this returns.
    if (outcome.Status != WriteStatus::Stored) {
        if (done) done(outcome);
        return;
    }
    Exchange([this, outcome, done = std::move(done)](BoxLink& link) -> LinkWorker::Continuation {
        const LinkResult<void> written = WriteVariableRaw(link, *outcome.Variable, outcome.Raw);
        return [this, outcome, written, done]() mutable {
            Exchanged(written.Error);
            outcome.Status = written.Ok() ? WriteStatus::Stored : WriteStatus::CommError;
            outcome.Error = written.Error;
            if (done) done(outcome);
        };
    });
}

void Workflow::CopyE2promToWorking(Done<LinkResult<void>> done)
{
    Exchange([this, done = std::move(done)](BoxLink& link) -> LinkWorker::Continuation {
        // The qualified name calls the free function, not this member.
        const LinkResult<void> r = zyntra::CopyE2promToWorking(link);
        return [this, r, done] {
            Exchanged(r.Error);
            if (done) done(r);
        };
    });
}

void Workflow::Reconnect(Done<bool> done)
{
    // A merged request drops its done, which is then never called.
    if (reconnectPending_ || samplePending_) return;
    // Set first: without a worker the continuation runs before Exchange returns.
    reconnectPending_ = true;
    // Not counted as asked: a reconnect does not grey the controls.
    const bool asked = Exchange(
        [this, done = std::move(done)](BoxLink& link) -> LinkWorker::Continuation {
            const bool back = link.Reconnect();
            return [this, back, done] {
                reconnectPending_ = false;
                if (done) done(back);
            };
        },
        false);
    // A dropped exchange leaves no continuation to clear the flag.
    if (!asked) reconnectPending_ = false;
}

void Workflow::Start()
{
    // A reading already under way carries the old id and is discarded by TakeSample.
    ++runId_;
    // A recovery file that cannot be written leaves the run in a temporary
    // one; RecoveryError tells.
    measurement_.Start(recoveryPath_, WallClock());
    // Every sample of the new run counts as unsaved.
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

// Only a stopped run whose samples are all saved or discarded loses its file name.
void Workflow::RemoveRecoveryIfSaved()
{
    // The samples stay readable for another save; only the name goes.
    if (!Measuring() && !HasUnsavedSamples()) measurement_.Run().ForgetFile();
}

void Workflow::Tick(Done<LinkError> done)
{
    // A tick due while a reading is under way does nothing, and its done is not called.
    if (samplePending_) return;
    const int run = runId_;
    // Integer arithmetic: an interval of 1000 ms gives 700 ms, and an interval under 10 ms gives
    // 0.
    const std::uint32_t within = timer_->Interval() / 10 * 7;
    samplePending_ = true;
    const bool asked = Exchange(
        [this, run, within, done = std::move(done)](BoxLink& link) -> LinkWorker::Continuation {
            // The reconnect runs inside the sample's exchange, which is why Reconnect merges into
            // it.
            if (link.Disconnected()) link.Reconnect();
            // A reading the line spoilt is made again within most of the
            // interval; the confirming read takes a configuration register,
            // so that the offset is read once per sample.
            const LinkResult<std::uint16_t> reading = link.ReadReadOnlyReg16(kSyncOffsetRegister, within, 0);
            return [this, run, reading, done] {
                // Cleared before the sample is taken, so a tick raised from OnSample is not merged
                // away.
                samplePending_ = false;
                TakeSample(run, reading);
                if (done) done(reading.Error);
            };
        },
        false);
    if (!asked) samplePending_ = false;
}

void Workflow::TakeSample(int run, const LinkResult<std::uint16_t>& r)
{
    const std::int64_t now = WallClock();
    // The link status follows every reading, also one discarded below.
    status_.Exchanged(r.Error, now);
    status_.Retried(r.Retries);
    // A reading that comes back after its run was stopped or restarted is no
    // sample of it.
    if (run != runId_ || !Measuring()) return;
    SampleEvent event;
    // Read before Sample adds this one, so it is the count of the samples taken before it.
    event.Number = measurement_.SampleCount();
    event.Ok = r.Ok();
    event.Error = r.Error;
    // The register's 16 bits are read as signed, so 65535 becomes -1.
    event.Value = static_cast<std::int16_t>(r.Value);
    measurement_.Sample(r.Ok(), r.Value, now);
    if (OnSample) OnSample(event);
}

void Workflow::SaveMeasurements(const std::string& path)
{
    // If SaveRunFile throws, savedCount_ stays as it was and the samples stay unsaved.
    SaveRunFile(path, measurement_.Run());
    savedCount_ = measurement_.SampleCount();
    RemoveRecoveryIfSaved();
}

void Workflow::DiscardRun()
{
    // Nothing is written: the samples only stop counting as unsaved.
    savedCount_ = measurement_.SampleCount();
    RemoveRecoveryIfSaved();
}

} // namespace zyntra
