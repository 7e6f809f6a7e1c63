#pragma once
// The link to the controller box: the register protocol over one byte
// transport, each operation returning its own result {value, error}.
//
//   auto serial = std::make_unique<SerialTransport>();
//   if (!serial->Open("/dev/ttyUSB0")) ... serial->Port().ErrorText() ...;
//   BoxLink link(std::move(serial));
//   const LinkResult<std::uint16_t> r = link.ReadReg16(103);
//   if (r.Ok()) use(r.Value); else report(LinkErrorText(r.Error));
//
// On the wire each operation is the box's protocol: single bytes with pauses
// of more than 10 ms between them, a reply time-out of more than 200 ms per
// reply byte, the read's 101 request for the high byte, the write's XOR
// checksum and acknowledge. On top of it the link trusts only clean
// exchanges: a value (or a write's acknowledge) counts only when each reply
// window received exactly one byte and nothing arrived in the pauses or in a
// short settle time after the last reply. A stray byte that came just before
// the real reply is otherwise taken for it, and the real reply is lost; any
// extra byte therefore fails the operation as Ambiguous.
//
// A reply that comes late (or not at all) while a stray byte sits in its
// window cannot be told from a good exchange by the bytes alone: the real
// reply comes only after the exchange has ended. So once a line has shown a
// fault (a stray, a time-out, an ambiguous reply), the link is careful for a
// while: each exchange's settle time lasts until a late reply to its last
// request can no longer come (LateHorizonMs). On a clean line exchanges keep
// their short settle time; on a noisy one fewer get through, and none wrong.
//
// Before an operation the link makes sure that the line is quiet: bytes
// already waiting are drained, and after a failed operation it waits until
// the line has been quiet for a few byte times and a late reply to the failed
// request can no longer come (LateHorizonMs after its last byte was sent), so
// that no late byte reaches the next exchange. A drain reads in blocks and
// gives up after a bounded time (Flood), so a babbling device hangs nobody.
//
// A hang-up or I/O error of the device fails at once as Disconnected; the link
// then closes the device (so that it can come back) and fails every operation
// the same way until Reconnect succeeds.
//
// Not thread-safe: one thread at a time (LinkWorker serialises the window's).
#include "device/byte_transport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zyntra {

template <class T> struct LinkResult
{
    T Value{};
    LinkError Error = LinkError::None;
    bool Ok() const { return Error == LinkError::None; }
};

template <> struct LinkResult<void>
{
    LinkError Error = LinkError::None;
    bool Ok() const { return Error == LinkError::None; }
};

// The protocol's times; tests on simulated time may shorten the guards.
struct LinkTiming
{
    std::uint32_t PauseMs = 10;         // pauses last more than this
    std::uint32_t ReplyTimeoutMs = 200; // each reply byte within more than this
    // After a failed operation no request goes out until this long after its
    // last byte, and a careful exchange settles as long: a box that answers
    // late does so within it.
    std::uint32_t LateHorizonMs = 450;
    // How long a fault on the line keeps the link careful.
    std::uint32_t CarefulForMs = 30000;
    // A drain that finds no quiet stretch within this (beyond the horizon)
    // fails as Flood.
    std::uint32_t FloodLimitMs = 500;
    // The quiet stretch and the least settle time, in byte times of the line.
    std::uint32_t QuietByteTimes = 4;
};

// Counters of what the link has seen, for tools and benchmarks.
struct LinkCounters
{
    std::uint64_t Operations = 0;
    std::uint64_t Failures = 0;
    std::uint64_t StrayBytes = 0; // bytes drained or found beyond what an exchange asked for
    std::uint64_t CarefulOperations = 0;
};

class BoxLink
{
  public:
    // A link without a device: every operation fails as NotOpen.
    BoxLink();
    explicit BoxLink(std::unique_ptr<ByteTransport> transport, LinkTiming timing = {});
    ~BoxLink();
    BoxLink(const BoxLink&) = delete;
    BoxLink& operator=(const BoxLink&) = delete;

    // Replaces the transport (the old one is closed with it) and forgets the
    // old line's history.
    void Attach(std::unique_ptr<ByteTransport> transport);
    // Forgets the line's history (faults, pending late replies): the
    // transport now talks to a device opened anew.
    void Restart();
    ByteTransport* Transport() { return transport_.get(); }
    const LinkTiming& Timing() const { return timing_; }

    LinkResult<std::uint16_t> ReadReg16(std::uint8_t address);
    LinkResult<void> WriteReg16(std::uint8_t address, std::uint16_t value);
    // Two consecutive registers, the low word at Address, with a pause
    // between the halves. A failed low word of a write stops before the high
    // word; a failed high word leaves the low word written.
    LinkResult<std::uint32_t> ReadReg32(std::uint8_t address);
    LinkResult<void> WriteReg32(std::uint8_t address, std::uint32_t value);

    // Drains the input until the line is quiet (bounded; Flood otherwise).
    LinkResult<void> Flush();

    // Whether the device hung up and has not been reopened since.
    bool Disconnected() const { return disconnected_; }
    // Tries once to open the device again (cheap: one open attempt). True
    // when the link is usable afterwards (also when it never went away).
    bool Reconnect();
    // Closes the device (program end); operations fail as NotOpen afterwards.
    void Close();

    const LinkCounters& Counters() const { return counters_; }

  private:
    struct Window;
    LinkError Begin();
    LinkError Drain();
    LinkError Send(std::uint8_t b);
    LinkError Listen(std::uint32_t ms, bool stopAtFirstByte, Window& window);
    std::uint32_t QuietMs() const;
    LinkError Finish(LinkError error);
    LinkError InterWordPause();
    void NoteFault();
    bool Careful();
    std::uint32_t SettleMs(std::uint32_t latencyMs);

    std::unique_ptr<ByteTransport> transport_;
    LinkTiming timing_;
    LinkCounters counters_;
    bool disconnected_ = false;
    bool drainNeeded_ = true;      // the line's state is unknown (fresh, or after a failure)
    bool lateGuard_ = false;       // a failed exchange may still be answered late
    std::uint32_t lastSentAt_ = 0; // tick of the last byte sent
    bool faultSeen_ = false;
    std::uint32_t lastFaultAt_ = 0;
};

} // namespace zyntra
