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
// of more than 10 ms between them, the read's 101 request for the high byte,
// the write's XOR checksum and acknowledge. Which byte timings could still
// turn into a wrong value, and how each is kept out, is written down in
// link_timing.md beside this file; in short:
//
// - A reply counts only when it comes within the box's measured reply time
//   (ReplyWindowUs); a byte after that is no reply, and the exchange fails.
// - A byte in any pause, or more bytes than asked for, spoils the exchange.
// - After a failed exchange, and when a device has just been opened (an
//   earlier program's late reply may still be on its way), no request goes
//   out before LateHorizonMs have passed since the last request could have
//   been sent, and the line has fallen quiet.
// - A 32-bit read is one unit: a fault anywhere fails both halves.
// - A write whose acknowledge is anything but one clean 1 is resolved by
//   reading the register back.
// - ReadReadOnlyReg16 confirms a value by a second read at once (the box
//   answers in order, so a late reply hidden behind a stray shows up there;
//   the confirming register must hold what it held last time) and reads
//   again, within a time budget, what the line spoilt. ReadReg16 and
//   ReadReg32 read the (high) word again, and want it to agree, while the
//   box has lately been late.
//
// A hang-up or I/O error of the device fails at once as Disconnected; the link
// then closes the device (so that it can come back) and fails every operation
// the same way until Reconnect succeeds.
//
// Not thread-safe: one thread at a time (LinkWorker serialises the window's).
#include "device/byte_transport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zyntra {

template <class T> struct LinkResult
{
    T Value{};
    LinkError Error = LinkError::None;
    // Whole attempts made again after the line spoilt one (ReadReadOnlyReg16).
    std::uint32_t Retries = 0;
    bool Ok() const { return Error == LinkError::None; }
};

template <> struct LinkResult<void>
{
    LinkError Error = LinkError::None;
    bool Ok() const { return Error == LinkError::None; }
};

// The protocol's times; tests on simulated time may tighten the guards.
struct LinkTiming
{
    std::uint32_t PauseMs = 10;         // pauses last more than this
    std::uint32_t ReplyTimeoutMs = 200; // how long a missing reply is listened for
    // No reply comes later than this after its request: after a failed
    // operation, and after an open, no request goes out before this long
    // after the last one that could have been sent.
    std::uint32_t LateHorizonMs = 450;
    // A drain that finds no quiet stretch within this (beyond the horizon)
    // fails as Flood.
    std::uint32_t FloodLimitMs = 500;
    // The quiet stretch a drain waits for, in byte times of the line.
    std::uint32_t QuietByteTimes = 4;
    // After the last reply of an exchange the line must stay quiet this many
    // byte times, and until an on-time reply would have come: a reply taken
    // from a stray in front of the real one is followed by it within them.
    double SettleByteTimes = 1.5;
    // Added to each pause: a byte the host sends can reach the box up to this
    // much sooner after the one before than the host's clock says (a serial
    // adapter on USB sends in frames of a millisecond).
    std::uint32_t PauseMarginUs = 1000;
    // The least reply window: a serial adapter on USB adds up to 16 ms, a
    // busy machine more. Above it the window follows the measured replies
    // (twice their median and two byte times).
    std::uint32_t MinReplyWindowUs = 30000;
    // For this long after a reply was missed (the box was late, or a reply
    // was lost) a single read is confirmed by a second one.
    std::uint32_t ConfirmAfterLateMs = 30000;
};

// Counters of what the link has seen, for tools and benchmarks.
struct LinkCounters
{
    std::uint64_t Operations = 0;
    std::uint64_t Failures = 0;
    std::uint64_t StrayBytes = 0;    // bytes drained or found beyond what an exchange asked for
    std::uint64_t LateReplies = 0;   // replies missed in their window
    std::uint64_t Retries = 0;       // attempts of ReadReadOnlyReg16 made again
    std::uint64_t ReadBacks = 0;     // writes resolved by reading the register back
    std::uint64_t Confirmations = 0; // single reads confirmed by a second one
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
    void SetTiming(const LinkTiming& timing) { timing_ = timing; }

    LinkResult<std::uint16_t> ReadReg16(std::uint8_t address);
    // Stored when the box acknowledged, or when a register read back after an
    // unclear acknowledge holds Value; WriteRefused when it does not.
    LinkResult<void> WriteReg16(std::uint8_t address, std::uint16_t value);
    // Two consecutive registers, the low word at Address, with a pause
    // between the halves. A failed low word of a write stops before the high
    // word; a failed high word leaves the low word written.
    LinkResult<std::uint32_t> ReadReg32(std::uint8_t address);
    LinkResult<void> WriteReg32(std::uint8_t address, std::uint32_t value);

    // A register that reading does not change (a measurement): each attempt
    // is confirmed by a read of register ConfirmWith right after it (any
    // register the box answers), and an attempt the line spoilt is made
    // again while WithinMs allow. Retries counts them.
    LinkResult<std::uint16_t> ReadReadOnlyReg16(std::uint8_t address, std::uint32_t withinMs,
                                                std::uint8_t confirmWith);

    // Drains the input until the line is quiet (bounded; Flood otherwise).
    LinkResult<void> Flush();

    // The reply window now in use: how long after a request its reply counts.
    std::uint32_t ReplyWindowUs() const;

    // Whether the device hung up and has not been reopened since.
    bool Disconnected() const { return disconnected_; }
    // Tries once to open the device again (cheap: one open attempt). True
    // when the link is usable afterwards (also when it never went away).
    bool Reconnect();
    // Closes the device (program end); operations fail as NotOpen afterwards.
    void Close();

    const LinkCounters& Counters() const { return counters_; }

  private:
    struct Heard;
    LinkError Begin();
    LinkError Drain();
    LinkError Send(std::uint8_t b);
    LinkError ListenUntil(std::uint64_t deadlineUs, bool stopAtFirstByte, Heard& heard);
    LinkError ReadExchange(std::uint8_t address, std::uint16_t& value);
    LinkError WriteExchange(std::uint8_t address, std::uint16_t value);
    LinkError ConfirmRefusal(std::uint8_t address, std::uint16_t value);
    LinkError ResolveWrite(std::uint8_t address, std::uint16_t value, LinkError unclear);
    LinkError MissedReply(std::uint64_t sentUs);
    LinkError Settle(std::uint64_t askedUs, std::uint64_t firstReplyUs);
    std::uint32_t OnTimeUs(std::uint64_t thisReplyUs) const;
    std::uint64_t PauseUs() const;
    bool Confirming();
    LinkError Finish(LinkError error);
    void Fresh();
    void Learn(std::uint64_t replyUs);
    std::uint32_t QuietMs() const;

    std::unique_ptr<ByteTransport> transport_;
    LinkTiming timing_;
    LinkCounters counters_;
    bool disconnected_ = false;
    bool drainNeeded_ = true;      // the line's state is unknown (fresh, or after a failure)
    bool lateGuard_ = true;        // a reply may still be on its way
    std::uint32_t lastSentAt_ = 0; // tick of the last byte sent (or of the open)
    std::uint64_t sentUs_ = 0;     // microsecond clock of the last byte sent
    // Reply times of the latest replies (request sent to byte read), a ring.
    static constexpr std::size_t kReplyHistory = 15;
    std::uint32_t replyUs_[kReplyHistory] = {};
    std::size_t replyCount_ = 0;
    std::size_t replyNext_ = 0;
    bool lateSeen_ = false;
    std::uint32_t lateSeenAt_ = 0;
    // What ReadReadOnlyReg16's confirming register held at its last read.
    int confirmAddress_ = -1;
    std::uint16_t confirmValue_ = 0;
};

} // namespace zyntra
