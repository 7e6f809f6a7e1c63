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

// Milliseconds from Now until End, none when End has passed, and never more
// than a whole horizon (a tick source replaced meanwhile cannot make it more).
std::uint32_t HorizonLeft(std::uint32_t end, std::uint32_t now, std::uint32_t horizon)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(TicksAfter(end, now), 0, horizon));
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
struct BoxLink::Heard
{
    std::size_t Count = 0;
    std::uint8_t First = 0;
    std::uint64_t FirstAtUs = 0; // when the first byte was read
};

BoxLink::BoxLink() = default;

BoxLink::BoxLink(std::unique_ptr<ByteTransport> transport, LinkTiming timing)
    : transport_(std::move(transport)), timing_(timing)
{
    Fresh();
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
    // Another device, or the same one opened anew: its reply times are its own.
    replyCount_ = replyNext_ = 0;
    lateSeen_ = false;
    confirmAddress_ = -1;
    Fresh();
}

void BoxLink::Fresh()
{
    // A device opened anew may still be answering an earlier program (or an
    // earlier handle of ours): its late reply must come and go before the
    // first request, as after a failed exchange.
    drainNeeded_ = true;
    lateGuard_ = true;
    lastSentAt_ = transport_ ? transport_->Now() : 0;
}

std::uint32_t BoxLink::QuietMs() const
{
    const std::uint32_t us =
        timing_.QuietByteTimes * (transport_ ? transport_->ByteTimeUs() : kBoxByteTimeUs);
    // Whole ticks, rounded up: a stretch of "more than" this many ticks
    // always covers the byte times.
    return std::max<std::uint32_t>(1, (us + 999) / 1000);
}

void BoxLink::Learn(std::uint64_t replyUs)
{
    replyUs_[replyNext_] = static_cast<std::uint32_t>(std::min<std::uint64_t>(replyUs, UINT32_MAX));
    replyNext_ = (replyNext_ + 1) % kReplyHistory;
    replyCount_ = std::min(replyCount_ + 1, kReplyHistory);
}

std::uint32_t BoxLink::ReplyWindowUs() const
{
    const std::uint32_t byteUs = transport_ ? transport_->ByteTimeUs() : kBoxByteTimeUs;
    // The latest of the latest replies, and two byte times: a share of late
    // replies does not widen it (they count as missed), a box (or machine)
    // that became slower for good does, through the replies MissedReply
    // learns from.
    const std::uint32_t latest =
        replyCount_ > 0 ? *std::max_element(replyUs_, replyUs_ + replyCount_) : 4 * byteUs;
    const std::uint64_t window = std::uint64_t{latest} + 2 * byteUs;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(window, timing_.MinReplyWindowUs),
                                std::uint64_t{timing_.ReplyTimeoutMs} * 1000));
}

bool BoxLink::Confirming()
{
    return lateSeen_ && transport_->Now() - lateSeenAt_ <= timing_.ConfirmAfterLateMs;
}

LinkError BoxLink::Send(std::uint8_t b)
{
    const LinkError e = transport_->Write(&b, 1);
    lastSentAt_ = transport_->Now();
    sentUs_ = transport_->NowUs();
    return e;
}

LinkError BoxLink::ListenUntil(std::uint64_t deadlineUs, bool stopAtFirstByte, Heard& heard)
{
    std::array<std::uint8_t, kBlock> buf{};
    for (;;) {
        const std::uint64_t now = transport_->NowUs();
        if (now >= deadlineUs) return LinkError::None;
        const TransportRead r = transport_->ReadUs(buf.data(), buf.size(), deadlineUs - now);
        if (r.Error != LinkError::None) return r.Error;
        if (r.Count == 0) continue;
        if (heard.Count == 0) {
            heard.First = buf[0];
            heard.FirstAtUs = transport_->NowUs();
        }
        heard.Count += r.Count;
        if (stopAtFirstByte) return LinkError::None;
    }
}

LinkError BoxLink::MissedReply(std::uint64_t sentUs)
{
    // Nothing came within the window: whatever comes now is no reply. The
    // rest of the time-out is listened through (the late byte would come
    // meanwhile anyway, and the next request waits for it to pass); a single
    // byte soon after the window tells of a box that became slower, and the
    // window follows it.
    ++counters_.LateReplies;
    lateSeen_ = true;
    lateSeenAt_ = transport_->Now();
    const std::uint32_t window = ReplyWindowUs();
    Heard late;
    const LinkError e = ListenUntil(sentUs + std::uint64_t{timing_.ReplyTimeoutMs} * 1000 + 1, false, late);
    if (e != LinkError::None) return e;
    counters_.StrayBytes += late.Count;
    if (late.Count == 1 && late.FirstAtUs - sentUs <= 2 * std::uint64_t{window})
        Learn(late.FirstAtUs - sentUs);
    return LinkError::NoReply;
}

std::uint64_t BoxLink::PauseUs() const
{
    return std::uint64_t{timing_.PauseMs} * 1000 + 1 + timing_.PauseMarginUs;
}

std::uint32_t BoxLink::OnTimeUs(std::uint64_t thisReplyUs) const
{
    // The latest a reply has come lately, and a byte time more: a reply taken
    // from a stray in front of an on-time one is followed by it by then.
    // Before the first reply the exchange's own first reply stands for it
    // (four byte times at least: it may have been a stray).
    const std::uint32_t byteUs = transport_ ? transport_->ByteTimeUs() : kBoxByteTimeUs;
    if (replyCount_ == 0)
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(thisReplyUs, 4 * byteUs), ReplyWindowUs()) +
            byteUs);
    const std::uint32_t latest = *std::max_element(replyUs_, replyUs_ + replyCount_);
    return latest + byteUs;
}

LinkError BoxLink::Settle(std::uint64_t askedUs, std::uint64_t firstReplyUs)
{
    Heard settle;
    const auto us = static_cast<std::uint64_t>(timing_.SettleByteTimes * transport_->ByteTimeUs());
    const std::uint64_t end = std::max(transport_->NowUs() + us, askedUs + OnTimeUs(firstReplyUs));
    const LinkError e = ListenUntil(end, false, settle);
    if (e == LinkError::Disconnected && settle.Count == 0) {
        // Gone after its last reply, with nothing behind it: nothing can
        // follow any more, so the exchange stands; what comes after fails
        // as the device is gone.
        Finish(e);
        return LinkError::None;
    }
    if (e != LinkError::None) return e;
    if (settle.Count == 0) return LinkError::None;
    counters_.StrayBytes += settle.Count;
    return LinkError::Ambiguous;
}

LinkError BoxLink::Drain()
{
    std::array<std::uint8_t, kBlock> buf{};
    const std::uint32_t quiet = QuietMs();
    const std::uint32_t start = transport_->Now();
    const std::uint32_t horizonEnd = lastSentAt_ + timing_.LateHorizonMs;
    const std::uint32_t horizonLeft = lateGuard_ ? HorizonLeft(horizonEnd, start, timing_.LateHorizonMs) : 0;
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
        Fresh();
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
    if (error == LinkError::WriteRefused) return error; // read back on a quiet line: nothing is owed
    // A reply may still be on its way; the next request waits it out.
    lateGuard_ = true;
    if (error == LinkError::Disconnected && transport_) {
        // Closing lets the device node go, so the adapter can come back.
        transport_->Close();
        disconnected_ = true;
    }
    return error;
}

LinkError BoxLink::ReadExchange(std::uint8_t address, std::uint16_t& value)
{
    const std::uint64_t window = ReplyWindowUs();
    const std::uint64_t pauseUs = PauseUs();
    Heard low, pause, high;
    if (const LinkError e = Send(address); e != LinkError::None) return e;
    const std::uint64_t asked = sentUs_;
    if (const LinkError e = ListenUntil(asked + window, true, low); e != LinkError::None) return e;
    // No 101 after a missing low byte: the box is not asked for more.
    if (low.Count == 0) return MissedReply(asked);
    // The real reply behind a stray arrives in the pause.
    const std::uint64_t pauseEnd = std::max(low.FirstAtUs + pauseUs, asked + OnTimeUs(low.FirstAtUs - asked));
    if (const LinkError e = ListenUntil(pauseEnd, false, pause); e != LinkError::None) return e;
    // The 101 goes out even when the low half is spoilt, so that the box
    // finishes its read and takes the next request as a new one.
    if (const LinkError e = Send(NextByteRequest); e != LinkError::None) return e;
    const std::uint64_t askedHigh = sentUs_;
    if (const LinkError e = ListenUntil(askedHigh + window, true, high); e != LinkError::None) return e;
    if (high.Count == 0) return MissedReply(askedHigh);
    const LinkError settled = Settle(askedHigh, low.FirstAtUs - asked);
    if (settled != LinkError::None && settled != LinkError::Ambiguous) return settled;
    if (low.Count != 1 || pause.Count != 0 || high.Count != 1 || settled != LinkError::None) {
        counters_.StrayBytes += low.Count + pause.Count + high.Count - 2;
        return LinkError::Ambiguous;
    }
    Learn(low.FirstAtUs - asked);
    Learn(high.FirstAtUs - askedHigh);
    value = static_cast<std::uint16_t>(high.First * 256 + low.First);
    return LinkError::None;
}

LinkError BoxLink::WriteExchange(std::uint8_t address, std::uint16_t value)
{
    const std::uint64_t window = ReplyWindowUs();
    const std::uint64_t pauseUs = PauseUs();
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(address + kWriteMarker),
                                  static_cast<std::uint8_t>(value >> 8),
                                  static_cast<std::uint8_t>(value & 0xFF)};
    Heard pauses, ack;
    // Every byte goes out even when a pause heard a stray: a write cut short
    // would leave the box waiting for the rest and take the next request for it.
    for (const std::uint8_t b : bytes) {
        if (const LinkError e = Send(b); e != LinkError::None) return e;
        if (const LinkError e = ListenUntil(sentUs_ + pauseUs, false, pauses); e != LinkError::None) return e;
    }
    if (const LinkError e = Send(WriteChecksum(address, value)); e != LinkError::None) return e;
    const std::uint64_t asked = sentUs_;
    if (const LinkError e = ListenUntil(asked + window, true, ack); e != LinkError::None) return e;
    if (ack.Count == 0) return MissedReply(asked);
    const LinkError settled = Settle(asked, ack.FirstAtUs - asked);
    if (settled != LinkError::None && settled != LinkError::Ambiguous) return settled;
    if (pauses.Count != 0 || ack.Count != 1 || settled != LinkError::None) {
        counters_.StrayBytes += pauses.Count + ack.Count - 1;
        return LinkError::Ambiguous;
    }
    if (ack.First != kAcknowledge) return LinkError::WriteRefused;
    Learn(ack.FirstAtUs - asked);
    return LinkError::None;
}

LinkError BoxLink::ResolveWrite(std::uint8_t address, std::uint16_t value, LinkError unclear)
{
    // The acknowledge may have been a stray (a 0 in front of a late 1, or
    // a 1 in front of nothing), or may have come late: once every late byte
    // has passed, the register tells what the box stored.
    ++counters_.ReadBacks;
    drainNeeded_ = true;
    lateGuard_ = true;
    if (const LinkError e = Begin(); e != LinkError::None) return e;
    --counters_.Operations; // part of the write
    // Confirmed as a measurement is: a stray must not stand in for the
    // register's high byte here either.
    std::uint16_t held = 0, again = 0;
    LinkError e = ReadExchange(address, held);
    if (e == LinkError::None) e = ReadExchange(address, again);
    // Two strays in the second read's windows would also have to spell the
    // first read's word.
    if (e == LinkError::None && again != held) e = LinkError::Ambiguous;
    if (e == LinkError::Disconnected || e == LinkError::PortError || e == LinkError::NotOpen) return e;
    // Unread, a refusal is no more certain than the acknowledge it came from.
    if (e != LinkError::None) return unclear == LinkError::WriteRefused ? LinkError::Ambiguous : unclear;
    return held == value ? LinkError::None : LinkError::WriteRefused;
}

LinkError BoxLink::ConfirmRefusal(std::uint8_t address, std::uint16_t value)
{
    // A 0 alone in its window may still be a stray in front of the box's
    // late 1. Refusals are rare (a checksum the box did not match), so the
    // line is listened to until no acknowledge can come any more: a quiet
    // line lets the refusal stand without a read-back (a command register
    // may well read back what was sent); any byte makes the register decide.
    Heard after;
    const LinkError e = ListenUntil(sentUs_ + std::uint64_t{timing_.LateHorizonMs} * 1000, false, after);
    if (e != LinkError::None) return e;
    if (after.Count == 0) return LinkError::WriteRefused;
    counters_.StrayBytes += after.Count;
    return ResolveWrite(address, value, LinkError::WriteRefused);
}

LinkResult<std::uint16_t> BoxLink::ReadReg16(std::uint8_t address)
{
    if (address >= kWriteMarker) return {0, LinkError::AddressRefused};
    auto fail = [this](LinkError e) { return LinkResult<std::uint16_t>{0, Finish(e)}; };
    if (const LinkError e = Begin(); e != LinkError::None) return fail(e);
    std::uint16_t value = 0, again = 0;
    if (const LinkError e = ReadExchange(address, value); e != LinkError::None) return fail(e);
    // While the box has lately been late, a stray in front of a late high
    // byte is possible: a second read, at once, shows it.
    if (Confirming()) {
        ++counters_.Confirmations;
        if (const LinkError e = ReadExchange(address, again); e != LinkError::None) return fail(e);
        // Strays standing in for both of its replies would also have to
        // spell the first read's word. (A register that changes between two
        // reads a few milliseconds apart fails here while the link confirms;
        // the measurement reads its offset with ReadReadOnlyReg16.)
        if (again != value) return fail(LinkError::Ambiguous);
    }
    return {value, LinkError::None};
}

LinkResult<void> BoxLink::WriteReg16(std::uint8_t address, std::uint16_t value)
{
    if (address >= kWriteMarker) return {LinkError::AddressRefused};
    if (const LinkError e = Begin(); e != LinkError::None) return {Finish(e)};
    LinkError e = WriteExchange(address, value);
    if (e == LinkError::WriteRefused) e = ConfirmRefusal(address, value);
    if (e == LinkError::NoReply || e == LinkError::Ambiguous) e = ResolveWrite(address, value, e);
    // The measurement's confirming register written here is not what it was.
    if (address == confirmAddress_) confirmAddress_ = -1;
    return {Finish(e)};
}

LinkResult<std::uint32_t> BoxLink::ReadReg32(std::uint8_t address)
{
    if (address >= kWriteMarker) return {0, LinkError::AddressRefused};
    auto fail = [this](LinkError e) { return LinkResult<std::uint32_t>{0, Finish(e)}; };
    if (const LinkError e = Begin(); e != LinkError::None) return fail(e);
    std::uint16_t low = 0, high = 0;
    if (const LinkError e = ReadExchange(address, low); e != LinkError::None) return fail(e);
    // Address 127 makes the high half's address 128, which is refused.
    if (address + 1 >= kWriteMarker) return {0, LinkError::AddressRefused};
    // One unit: a byte between the halves spoils both, whatever it was.
    Heard pause;
    const std::uint64_t pauseUs = PauseUs();
    if (const LinkError e = ListenUntil(transport_->NowUs() + pauseUs, false, pause); e != LinkError::None)
        return fail(e);
    if (pause.Count != 0) {
        counters_.StrayBytes += pause.Count;
        return fail(LinkError::Ambiguous);
    }
    const auto highAddress = static_cast<std::uint8_t>(address + 1);
    if (const LinkError e = ReadExchange(highAddress, high); e != LinkError::None) return fail(e);
    // The high word's high byte is the unit's last reply: while the box has
    // lately been late, a stray may stand in for it, as for a single read.
    // The high word read again at once shows it; a configuration pair does
    // not change between the two, so the word must agree too.
    if (Confirming()) {
        ++counters_.Confirmations;
        std::uint16_t again = 0;
        if (const LinkError e = ReadExchange(highAddress, again); e != LinkError::None) return fail(e);
        if (again != high) return fail(LinkError::Ambiguous);
    }
    return {static_cast<std::uint32_t>(high) * 65536u + low, LinkError::None};
}

LinkResult<void> BoxLink::WriteReg32(std::uint8_t address, std::uint32_t value)
{
    if (address >= kWriteMarker) return {LinkError::AddressRefused};
    const LinkResult<void> low = WriteReg16(address, static_cast<std::uint16_t>(value & 0xFFFF));
    if (!low.Ok()) return low;
    // Each half is stored or not by its own acknowledge (or read-back); a
    // stray between them only makes the high half drain the line first.
    Heard pause;
    const std::uint64_t pauseUs = PauseUs();
    if (const LinkError e = ListenUntil(transport_->NowUs() + pauseUs, false, pause); e != LinkError::None)
        return {Finish(e)};
    if (pause.Count != 0) {
        counters_.StrayBytes += pause.Count;
        drainNeeded_ = true;
    }
    return WriteReg16(static_cast<std::uint8_t>(address + 1), static_cast<std::uint16_t>(value >> 16));
}

LinkResult<std::uint16_t> BoxLink::ReadReadOnlyReg16(std::uint8_t address, std::uint32_t withinMs,
                                                     std::uint8_t confirmWith)
{
    if (address >= kWriteMarker || confirmWith >= kWriteMarker) return {0, LinkError::AddressRefused};
    const std::uint32_t start = transport_ ? transport_->Now() : 0;
    std::uint32_t retries = 0;
    for (;;) {
        std::uint16_t value = 0, again = 0;
        LinkError e = Begin();
        if (e == LinkError::None) e = ReadExchange(address, value);
        // The box answers in order: when the confirming read's replies come
        // in their windows, no reply of the first read was still owed, so no
        // stray stood in for a late one.
        if (e == LinkError::None) e = ReadExchange(confirmWith, again);
        if (e == LinkError::None) {
            // The confirming register holds what it held last time: strays
            // standing in for both its replies would have to spell that word.
            // A register that really changed costs one attempt.
            const bool known = confirmAddress_ == confirmWith;
            const bool agrees = !known || again == confirmValue_;
            confirmAddress_ = confirmWith;
            confirmValue_ = again;
            if (agrees) return {value, LinkError::None, retries};
            e = LinkError::Ambiguous;
        }
        e = Finish(e);
        if (e != LinkError::NoReply && e != LinkError::Ambiguous) return {0, e, retries};
        // Another attempt waits out the horizon, then takes two reads.
        const std::uint32_t now = transport_->Now();
        const std::uint32_t horizonLeft =
            HorizonLeft(lastSentAt_ + timing_.LateHorizonMs, now, timing_.LateHorizonMs);
        const std::uint32_t windowMs = ReplyWindowUs() / 1000 + 1;
        const std::uint32_t attempt = QuietMs() + 2 * (2 * windowMs + timing_.PauseMs + 2);
        if ((now - start) + horizonLeft + attempt > withinMs) return {0, e, retries};
        ++retries;
        ++counters_.Retries;
    }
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
    Fresh();
    return true;
}

void BoxLink::Close()
{
    if (transport_) transport_->Close();
    disconnected_ = false;
    drainNeeded_ = true;
}

} // namespace zyntra
