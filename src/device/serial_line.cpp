#include "device/serial_line.h"

#include "device/serial_transport.h"

#include <memory>

namespace zyntra {

namespace {

void Report(const StatusSink& status, bool ok)
{
    if (status) status(ok ? kStatusOk : kStatusError);
}

} // namespace

SerialLine::SerialLine(const PortMap& ports, TickSource ticks)
    : ports_(ports), clock_(ticks), link_(std::make_unique<SerialTransport>(state_.PortHandle, ticks))
{
}

SerialLine::~SerialLine() = default;

// The open, the status text and the line settings, in the order both paths share.
bool SerialLine::OpenComName(const StatusSink& status, bool dropModemLines)
{
    if (!state_.PortHandle.Open(ports_.MapName(state_.ComName))) {
        Report(status, false);
        return false;
    }
    state_.PortOpened = true;
    link_.Restart();
    Report(status, true);
    // Start-up also drops DTR and RTS; a port change keeps the modem lines
    // as the device had them. A refused line state is not reported: the
    // program carries on with whatever state the port has.
    SetBoxLine(state_.PortHandle, dropModemLines);
    return true;
}

bool SerialLine::StartupOpen(int portIndex, const StatusSink& status,
                             const std::function<void(const std::string& comDeviceName)>& prime)
{
    if (portIndex == 0) {
        state_.ComName = "Com1";
        state_.ComDeviceName = "\\\\.\\COM1";
    } else if (portIndex == 1) {
        state_.ComName = "Com2";
        state_.ComDeviceName = "\\\\.\\COM2";
    }
    if (prime) prime(state_.ComDeviceName);
    return OpenComName(status, true);
}

bool SerialLine::ChangePort(int portIndex, const StatusSink& status)
{
    if (state_.PortOpened) state_.PortHandle.Close();
    if (portIndex == 0)
        state_.ComName = "Com1";
    else if (portIndex == 1)
        state_.ComName = "Com2";
    return OpenComName(status, false);
}

void SerialLine::Close()
{
    if (state_.PortOpened) state_.PortHandle.Close();
}

SerialError SerialLine::LastOpenError() const
{
    return state_.PortHandle.LastError();
}

std::string SerialLine::LastOpenErrorText() const
{
    return state_.PortHandle.ErrorText();
}

void SerialLine::BusyWait(std::uint32_t ms)
{
    clock_.WaitAfter(clock_.Now(), ms);
}

void SerialLine::PutByte(std::uint8_t b)
{
    if (ByteTransport* t = link_.Transport()) t->Write(&b, 1);
}

void SerialLine::GetByte(std::uint8_t& b, std::uint32_t& count)
{
    count = 0;
    ByteTransport* t = link_.Transport();
    if (!t) return;
    std::uint8_t got = 0;
    if (t->Read(&got, 1, 0).Count == 1) {
        b = got;
        count = 1;
    }
}

std::uint32_t SerialLine::GetByteTimed(std::uint8_t& b, std::uint32_t& count, std::uint32_t timeoutMs)
{
    const std::uint32_t start = clock_.Now();
    ByteTransport* t = link_.Transport();
    for (;;) {
        GetByte(b, count);
        const std::uint32_t elapsed = clock_.Since(start);
        if (count > 0 || elapsed > timeoutMs) return elapsed;
        // Block until a byte arrives or the deadline, then try again and let
        // the counter decide.
        if (t && t->IsOpen()) {
            std::uint8_t peek = 0;
            const TransportRead r = t->Read(&peek, 1, clock_.UntilPast(start, timeoutMs));
            if (r.Count == 1) {
                b = peek;
                count = 1;
                return clock_.Since(start);
            }
            if (r.Error != LinkError::None) SleepMs(clock_.UntilPast(start, timeoutMs));
        } else {
            SleepMs(clock_.UntilPast(start, timeoutMs));
        }
    }
}

void SerialLine::FlushInput()
{
    link_.Flush();
}

std::uint16_t SerialLine::ReadReg16(std::uint8_t address, bool& ok)
{
    const LinkResult<std::uint16_t> r = link_.ReadReg16(address);
    ok = r.Ok();
    return r.Value;
}

void SerialLine::WriteReg16(std::uint8_t address, std::uint16_t value, bool& ok)
{
    ok = link_.WriteReg16(address, value).Ok();
}

std::uint32_t SerialLine::ReadReg32(std::uint8_t address, bool& ok)
{
    const LinkResult<std::uint32_t> r = link_.ReadReg32(address);
    ok = r.Ok();
    return r.Value;
}

void SerialLine::WriteReg32(std::uint8_t address, std::uint32_t value, bool& ok)
{
    ok = link_.WriteReg32(address, value).Ok();
}

} // namespace zyntra
