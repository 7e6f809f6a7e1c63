#include "device/box_link.h"

#include "device/register_protocol.h"
#include "platform/serial_baud.h"

#include <algorithm>
#include <array>

namespace zyntra {

namespace {

constexpr std::size_t kBlock = 256;

// Signed distance from B to A on the wrapping counter: positive when A is later.
std::int32_t TicksAfter(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b);
}

} // namespace

const char* LinkErrorText(LinkError error)
{
    switch (error) {
    case LinkError::None:
        return "ok";
    case LinkError::AddressRefused:
        return "address out of range";
    case LinkError::NoReply:
        return "no reply from the box (is it connected and powered?)";
    case LinkError::WriteRefused:
        return "the box refused the write";
    case LinkError::Ambiguous:
        return "unexpected bytes on the line during the exchange; the reply cannot be trusted";
    case LinkError::Flood:
        return "the device sends without pause; the line never fell quiet";
    case LinkError::Disconnected:
        return "device disconnected";
    case LinkError::NotOpen:
        return "no serial port is open";
    case LinkError::PortError:
        return "read or write error on the serial port";
    }
    return "unknown error";
}

// What one listening stretch heard.
struct BoxLink::Window
{
    std::size_t Count = 0;
    std::uint8_t First = 0;
    std::uint32_t FirstAfterMs = 0; // from the start of the stretch to the first byte
};

BoxLink::BoxLink() = default;

BoxLink::BoxLink(std::unique_ptr<ByteTransport> transport, LinkTiming timing)
    : transport_(std::move(transport)), timing_(timing)
{
}

BoxLink::~BoxLink() = default;

void BoxLink::Attach(std::unique_ptr<ByteTransport> transport)
{
    transport_ = std::move(transport);
    Restart();
}

void BoxLink::Restart()
{
    disconnected_ = false;
    drainNeeded_ = true;
    lateGuard_ = false;
    faultSeen_ = false;
}

std::uint32_t BoxLink::QuietMs() const
{
    const std::uint32_t us =
        timing_.QuietByteTimes * (transport_ ? transport_->ByteTimeUs() : kBoxByteTimeUs);
    // Whole ticks, rounded up: a stretch of "more than" this many ticks
    // always covers the byte times.
    return std::max<std::uint32_t>(1, (us + 999) / 1000);
}

void BoxLink::NoteFault()
{
    faultSeen_ = true;
    lastFaultAt_ = transport_ ? transport_->Now() : 0;
}

bool BoxLink::Careful()
{
    return faultSeen_ && transport_->Now() - lastFaultAt_ <= timing_.CarefulForMs;
}

std::uint32_t BoxLink::SettleMs(std::uint32_t latencyMs)
{
    // As long as the box's slower reply took, and a few byte times more: a
    // stray that came just before the reply is followed by it within that.
    std::uint32_t ms = QuietMs() + std::min(latencyMs, timing_.ReplyTimeoutMs);
    if (Careful()) {
        ++counters_.CarefulOperations;
        const std::int32_t left = TicksAfter(lastSentAt_ + timing_.LateHorizonMs, transport_->Now());
        ms = std::max(ms, static_cast<std::uint32_t>(std::max(0, left)));
    }
    return ms;
}

LinkError BoxLink::Send(std::uint8_t b)
{
    const LinkError e = transport_->Write(&b, 1);
    lastSentAt_ = transport_->Now();
    return e;
}

LinkError BoxLink::Listen(std::uint32_t ms, bool stopAtFirstByte, Window& window)
{
    std::array<std::uint8_t, kBlock> buf{};
    const std::uint32_t start = transport_->Now();
    for (;;) {
        const std::uint32_t elapsed = transport_->Now() - start;
        if (elapsed > ms) return LinkError::None;
        const TransportRead r = transport_->Read(buf.data(), buf.size(), ms - elapsed + 1);
        if (r.Error != LinkError::None) return r.Error;
        if (r.Count == 0) continue;
        if (window.Count == 0) {
            window.First = buf[0];
            window.FirstAfterMs = transport_->Now() - start;
        }
        window.Count += r.Count;
        if (stopAtFirstByte) return LinkError::None;
    }
}

LinkError BoxLink::Drain()
{
    std::array<std::uint8_t, kBlock> buf{};
    const std::uint32_t quiet = QuietMs();
    const std::uint32_t start = transport_->Now();
    const std::uint32_t horizonEnd = lastSentAt_ + timing_.LateHorizonMs;
    const std::uint32_t horizonLeft =
        lateGuard_ ? static_cast<std::uint32_t>(std::max(0, TicksAfter(horizonEnd, start))) : 0;
    const std::uint32_t limit = horizonLeft + timing_.FloodLimitMs;
    std::uint32_t quietSince = start;
    for (;;) {
        const std::uint32_t now = transport_->Now();
        const std::uint32_t sinceQuiet = now - quietSince;
        const std::uint32_t elapsed = now - start;
        if (sinceQuiet > quiet && elapsed > horizonLeft) return LinkError::None;
        if (elapsed > limit) return LinkError::Flood;
        std::uint32_t wait = sinceQuiet > quiet ? 0 : quiet - sinceQuiet + 1;
        if (elapsed <= horizonLeft) wait = std::max(wait, horizonLeft - elapsed + 1);
        wait = std::min(wait, limit - elapsed + 1);
        const TransportRead r = transport_->Read(buf.data(), buf.size(), wait);
        if (r.Error != LinkError::None) return r.Error;
        if (r.Count > 0) {
            counters_.StrayBytes += r.Count;
            quietSince = transport_->Now();
            NoteFault();
        }
    }
}

LinkError BoxLink::Begin()
{
    ++counters_.Operations;
    if (!transport_) return LinkError::NotOpen;
    if (disconnected_) {
        // Somebody opened the device again behind the link (a port change).
        if (!transport_->IsOpen()) return LinkError::Disconnected;
        disconnected_ = false;
        drainNeeded_ = true;
        lateGuard_ = false;
    }
    if (!transport_->IsOpen()) return LinkError::NotOpen;
    if (!drainNeeded_) {
        // A clean line has nothing waiting; a byte that is waiting is a
        // stray, and more may follow it.
        std::array<std::uint8_t, kBlock> buf{};
        const TransportRead r = transport_->Read(buf.data(), buf.size(), 0);
        if (r.Error != LinkError::None) return r.Error;
        if (r.Count == 0) return LinkError::None;
        counters_.StrayBytes += r.Count;
        NoteFault();
    }
    const LinkError e = Drain();
    if (e == LinkError::None) {
        drainNeeded_ = false;
        lateGuard_ = false;
    }
    return e;
}

LinkError BoxLink::Finish(LinkError error)
{
    if (error == LinkError::None || error == LinkError::AddressRefused || error == LinkError::NotOpen)
        return error;
    ++counters_.Failures;
    drainNeeded_ = true;
    if (error == LinkError::WriteRefused) return error; // the box answered, and nothing else came
    NoteFault();
    lateGuard_ = true;
    if (error == LinkError::Disconnected && transport_) {
        // Closing lets the device node go, so the adapter can come back.
        transport_->Close();
        disconnected_ = true;
    }
    return error;
}

LinkResult<std::uint16_t> BoxLink::ReadReg16(std::uint8_t address)
{
    if (address >= kWriteMarker) return {0, LinkError::AddressRefused};
    auto fail = [this](LinkError e) { return LinkResult<std::uint16_t>{0, Finish(e)}; };
    if (const LinkError e = Begin(); e != LinkError::None) return fail(e);

    Window low, pause, high, settle;
    if (const LinkError e = Send(address); e != LinkError::None) return fail(e);
    if (const LinkError e = Listen(timing_.ReplyTimeoutMs, true, low); e != LinkError::None) return fail(e);
    if (low.Count == 0) return fail(LinkError::NoReply);
    // The real reply of a stray's exchange arrives in the pause.
    if (const LinkError e = Listen(timing_.PauseMs, false, pause); e != LinkError::None) return fail(e);
    // The 101 goes out even when the low half is spoilt, so that the box
    // finishes its read and takes the next request as a new one.
    if (const LinkError e = Send(NextByteRequest); e != LinkError::None) return fail(e);
    if (const LinkError e = Listen(timing_.ReplyTimeoutMs, true, high); e != LinkError::None) return fail(e);
    if (high.Count == 0) return fail(LinkError::NoReply);
    if (const LinkError e = Listen(SettleMs(std::max(low.FirstAfterMs, high.FirstAfterMs)), false, settle);
        e != LinkError::None)
        return fail(e);
    if (low.Count != 1 || pause.Count != 0 || high.Count != 1 || settle.Count != 0) {
        counters_.StrayBytes += low.Count + pause.Count + high.Count + settle.Count - 2;
        return fail(LinkError::Ambiguous);
    }
    return {static_cast<std::uint16_t>(high.First * 256 + low.First), LinkError::None};
}

LinkResult<void> BoxLink::WriteReg16(std::uint8_t address, std::uint16_t value)
{
    if (address >= kWriteMarker) return {LinkError::AddressRefused};
    auto fail = [this](LinkError e) { return LinkResult<void>{Finish(e)}; };
    if (const LinkError e = Begin(); e != LinkError::None) return fail(e);

    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(address + kWriteMarker),
                                  static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value & 0xFF)};
    Window pauses, ack, settle;
    // Every byte goes out even when a pause heard a stray: a write cut short
    // would leave the box waiting for the rest and take the next request for it.
    for (const std::uint8_t b : bytes) {
        if (const LinkError e = Send(b); e != LinkError::None) return fail(e);
        if (const LinkError e = Listen(timing_.PauseMs, false, pauses); e != LinkError::None) return fail(e);
    }
    if (const LinkError e = Send(WriteChecksum(address, value)); e != LinkError::None) return fail(e);
    if (const LinkError e = Listen(timing_.ReplyTimeoutMs, true, ack); e != LinkError::None) return fail(e);
    if (ack.Count == 0) return fail(LinkError::NoReply);
    if (const LinkError e = Listen(SettleMs(ack.FirstAfterMs), false, settle); e != LinkError::None)
        return fail(e);
    if (pauses.Count != 0 || ack.Count != 1 || settle.Count != 0) {
        counters_.StrayBytes += pauses.Count + ack.Count + settle.Count - 1;
        return fail(LinkError::Ambiguous);
    }
    if (ack.First != kAcknowledge) return fail(LinkError::WriteRefused);
    return {LinkError::None};
}

LinkError BoxLink::InterWordPause()
{
    Window pause;
    const LinkError e = Listen(timing_.PauseMs, false, pause);
    if (pause.Count != 0) {
        // The next half drains them and must then be clean on its own.
        counters_.StrayBytes += pause.Count;
        drainNeeded_ = true;
        NoteFault();
    }
    return e;
}

LinkResult<std::uint32_t> BoxLink::ReadReg32(std::uint8_t address)
{
    const LinkResult<std::uint16_t> low = ReadReg16(address);
    if (!low.Ok()) return {0, low.Error};
    if (const LinkError e = InterWordPause(); e != LinkError::None) return {0, Finish(e)};
    // Address 127 makes the high half's address 128, which is refused.
    const LinkResult<std::uint16_t> high = ReadReg16(static_cast<std::uint8_t>(address + 1));
    if (!high.Ok()) return {0, high.Error};
    return {static_cast<std::uint32_t>(high.Value) * 65536u + low.Value, LinkError::None};
}

LinkResult<void> BoxLink::WriteReg32(std::uint8_t address, std::uint32_t value)
{
    if (address >= kWriteMarker) return {LinkError::AddressRefused};
    const LinkResult<void> low = WriteReg16(address, static_cast<std::uint16_t>(value & 0xFFFF));
    if (!low.Ok()) return low;
    if (const LinkError e = InterWordPause(); e != LinkError::None) return {Finish(e)};
    return WriteReg16(static_cast<std::uint8_t>(address + 1), static_cast<std::uint16_t>(value >> 16));
}

LinkResult<void> BoxLink::Flush()
{
    ++counters_.Operations;
    if (!transport_ || !transport_->IsOpen())
        return {disconnected_ ? LinkError::Disconnected : LinkError::NotOpen};
    const LinkError e = Drain();
    if (e == LinkError::None) {
        drainNeeded_ = false;
        lateGuard_ = false;
    }
    return {Finish(e)};
}

bool BoxLink::Reconnect()
{
    if (!transport_) return false;
    if (transport_->IsOpen() && !disconnected_) return true;
    if (!transport_->Reopen()) return false;
    disconnected_ = false;
    drainNeeded_ = true;
    lateGuard_ = false;
    return true;
}

void BoxLink::Close()
{
    if (transport_) transport_->Close();
    disconnected_ = false;
    drainNeeded_ = true;
}

} // namespace zyntra
