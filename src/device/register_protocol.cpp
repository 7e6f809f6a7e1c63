#include "device/register_protocol.h"

#include "device/serial_line.h"
#include "platform/tick.h"

namespace zyntra {

namespace {
ExchangeFailure lastFailure = ExchangeFailure::None;
} // namespace

ExchangeFailure LastExchangeFailure()
{
    return lastFailure;
}

void BusyWait(std::uint32_t ms)
{
    WaitTicksAfter(GetTickCount(), ms);
}

void PutByte(std::uint8_t b)
{
    Line().PortHandle.Write(&b, 1);
}

void GetByte(std::uint8_t& b, std::uint32_t& count)
{
    std::uint8_t got = 0;
    count = static_cast<std::uint32_t>(Line().PortHandle.Read(&got, 1));
    if (count == 1) b = got;
}

std::uint32_t GetByteTimed(std::uint8_t& b, std::uint32_t& count, std::uint32_t timeoutMs)
{
    const std::uint32_t start = GetTickCount();
    for (;;) {
        GetByte(b, count);
        const std::uint32_t elapsed = TicksSince(start);
        if (count > 0 || elapsed > timeoutMs) return elapsed;
        // Block until a byte arrives or the deadline, then try again and let
        // the counter decide.
        Line().PortHandle.WaitReadable(TicksUntilPast(start, timeoutMs));
    }
}

void FlushInput()
{
    std::uint8_t b = 0;
    std::uint32_t count = 0;
    do {
        GetByte(b, count);
    } while (count >= 1);
}

std::uint16_t ReadReg16(std::uint8_t address, bool& ok)
{
    ok = false;
    lastFailure = ExchangeFailure::AddressRefused;
    if (address >= kWriteMarker) return 0;
    lastFailure = ExchangeFailure::NoReply;
    FlushInput();
    PutByte(address);
    std::uint8_t b = 0;
    std::uint32_t count = 0;
    GetByteTimed(b, count, kReplyTimeoutMs);
    if (count != 1) return 0;
    const std::uint8_t low = b;
    BusyWait(kInterBytePauseMs);
    FlushInput();
    PutByte(NextByteRequest);
    GetByteTimed(b, count, kReplyTimeoutMs);
    if (count != 1) return 0;
    ok = true;
    lastFailure = ExchangeFailure::None;
    return static_cast<std::uint16_t>(b * 256 + low);
}

void WriteReg16(std::uint8_t address, std::uint16_t value, bool& ok)
{
    ok = false;
    lastFailure = ExchangeFailure::AddressRefused;
    if (address >= kWriteMarker) return;
    const auto a = static_cast<std::uint8_t>(address + kWriteMarker);
    const auto h = static_cast<std::uint8_t>(value >> 8);
    const auto l = static_cast<std::uint8_t>(value & 0xFF);
    const std::uint8_t check = WriteChecksum(address, value);
    FlushInput();
    PutByte(a);
    BusyWait(kInterBytePauseMs);
    PutByte(h);
    BusyWait(kInterBytePauseMs);
    PutByte(l);
    BusyWait(kInterBytePauseMs);
    FlushInput();
    PutByte(check);
    std::uint8_t b = 0;
    std::uint32_t count = 0;
    GetByteTimed(b, count, kReplyTimeoutMs);
    ok = count == 1 && b == kAcknowledge;
    lastFailure = ok           ? ExchangeFailure::None
                  : count == 1 ? ExchangeFailure::WriteRefused
                               : ExchangeFailure::NoReply;
}

std::uint32_t ReadReg32(std::uint8_t address, bool& ok)
{
    ok = false;
    bool ok1 = false;
    const std::uint16_t low = ReadReg16(address, ok1);
    if (!ok1) return 0;
    BusyWait(kInterBytePauseMs);
    bool ok2 = false;
    // Address 127 makes the high half's address 128, which ReadReg16 refuses.
    const std::uint16_t high = ReadReg16(static_cast<std::uint8_t>(address + 1), ok2);
    if (!ok2) return 0;
    ok = true;
    return static_cast<std::uint32_t>(high) * 65536u + low;
}

void WriteReg32(std::uint8_t address, std::uint32_t value, bool& ok)
{
    ok = false;
    lastFailure = ExchangeFailure::AddressRefused;
    if (address >= kWriteMarker) return;
    bool ok1 = false;
    WriteReg16(address, static_cast<std::uint16_t>(value & 0xFFFF), ok1);
    if (!ok1) return;
    BusyWait(kInterBytePauseMs);
    bool ok2 = false;
    WriteReg16(static_cast<std::uint8_t>(address + 1), static_cast<std::uint16_t>(value >> 16), ok2);
    ok = ok2;
}

} // namespace zyntra
