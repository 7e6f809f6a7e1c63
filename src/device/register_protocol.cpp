/*
 * Process-wide register protocol as free functions over LineLink(), the serial line's default
 * link. The byte helpers reach through that link to its transport and do nothing when it has none,
 * while the register calls hand the whole exchange to BoxLink. They reduce BoxLink's result to an
 * ok flag plus its value.
 */
#include "device/register_protocol.h"

#include "device/box_link.h"
#include "device/serial_line.h"
#include "platform/tick.h"

namespace zyntra {

void BusyWait(std::uint32_t ms)
{
    WaitTicksAfter(GetTickCount(), ms);
}

void PutByte(std::uint8_t b)
{
    if (ByteTransport* t = LineLink().Transport()) t->Write(&b, 1);
}

void GetByte(std::uint8_t& b, std::uint32_t& count)
{
    count = 0;
    ByteTransport* t = LineLink().Transport();
    if (!t) return;
    std::uint8_t got = 0;
    // A zero-millisecond read takes only what is already waiting, so this is one attempt that
    // returns at once.
    if (t->Read(&got, 1, 0).Count == 1) {
        b = got;
        count = 1;
    }
}

std::uint32_t GetByteTimed(std::uint8_t& b, std::uint32_t& count, std::uint32_t timeoutMs)
{
    const std::uint32_t start = GetTickCount();
    ByteTransport* t = LineLink().Transport();
    for (;;) {
        GetByte(b, count);
        const std::uint32_t elapsed = TicksSince(start);
        if (count > 0 || elapsed > timeoutMs) return elapsed;
        // Block until a byte arrives or the deadline, then try again and let
        // the counter decide.
        if (t && t->IsOpen()) {
            std::uint8_t peek = 0;
            // Blocks only for the time left before the deadline, so a byte arriving early ends the
            // wait at once instead of on the next poll.
            const TransportRead r = t->Read(&peek, 1, TicksUntilPast(start, timeoutMs));
            if (r.Count == 1) {
                b = peek;
                count = 1;
                return TicksSince(start);
            }
            // A failed read returns without waiting. Sleeping out the rest of the window keeps the
            // loop from spinning, and the next pass then sees the deadline passed and returns.
            if (r.Error != LinkError::None) SleepMs(TicksUntilPast(start, timeoutMs));
        } else {
            // With no open transport there is nothing to wait on, so the remaining time is slept
            // and the tick check ends the loop.
            SleepMs(TicksUntilPast(start, timeoutMs));
        }
    }
}

void FlushInput()
{
    LineLink().Flush();
}

std::uint16_t ReadReg16(std::uint8_t address, bool& ok)
{
    const LinkResult<std::uint16_t> r = LineLink().ReadReg16(address);
    ok = r.Ok();
    return r.Value;
}

void WriteReg16(std::uint8_t address, std::uint16_t value, bool& ok)
{
    ok = LineLink().WriteReg16(address, value).Ok();
}

std::uint32_t ReadReg32(std::uint8_t address, bool& ok)
{
    const LinkResult<std::uint32_t> r = LineLink().ReadReg32(address);
    ok = r.Ok();
    return r.Value;
}

void WriteReg32(std::uint8_t address, std::uint32_t value, bool& ok)
{
    ok = LineLink().WriteReg32(address, value).Ok();
}

} // namespace zyntra
