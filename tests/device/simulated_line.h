#pragma once
// An in-memory line to a simulated box, on simulated time: the box answers
// the register protocol as the real one does, and the test places stray
// bytes, late replies and an unplug at chosen moments. Reads advance the
// clock to the next byte or to their deadline, so ten thousand exchanges take
// no real time and every moment is exact.
#include "device/byte_transport.h"
#include "device/register_protocol.h"
#include "platform/serial_baud.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zyntra::testing {

class SimulatedLine : public ByteTransport
{
  public:
    static constexpr std::uint64_t kByteUs = kBoxByteTimeUs;
    // Time from a request's arrival to the start of its reply.
    std::uint64_t LatencyUs = 1000;

    std::array<std::uint16_t, 128> Registers{};
    bool NakWrites = false;

    // Moments that rules refer to: host byte N (from 0) reaching the box, and
    // reply N (from 0) reaching the host, counted since the last ClearEvents.
    enum class Event
    {
        HostByte,
        Reply
    };
    // A stray byte that reaches the host OffsetUs after (or, negative, before)
    // the event. A negative offset before a reply needs that reply scheduled
    // first, which it is: the box schedules a reply when its request arrives.
    void StrayAt(Event event, int index, std::int64_t offsetUs, std::uint8_t value = 0x01)
    {
        strays_.push_back({event, index, offsetUs, value});
    }
    // Reply N comes DelayUs later than it would.
    void DelayReply(int index, std::uint64_t delayUs) { delays_[index] = delayUs; }
    // Reply N is never sent.
    void DropReply(int index) { drops_[index] = true; }
    // The device hangs up at the event plus OffsetUs.
    void UnplugAt(Event event, int index, std::int64_t offsetUs)
    {
        unplugRule_ = Rule{event, index, offsetUs, 0};
    }
    void UnplugNow() { unplugAt_ = nowUs_; }
    // The host does something else for a while (the window between ticks).
    void Idle(std::uint64_t us) { nowUs_ += us; }
    // A stray byte that reaches the host InUs from now.
    void StrayIn(std::uint64_t inUs, std::uint8_t value = 0x01) { Stray(nowUs_ + inUs, value); }
    // A device that sends without pause from now on, one byte per byte time.
    void Babble() { babbling_ = true; }
    // The device is back; Reopen succeeds from now on.
    void Replug()
    {
        unplugAt_.reset();
        unplugRule_.reset();
        pluggedIn_ = true;
    }
    void ClearEvents()
    {
        hostBytes_ = replies_ = 0;
        strays_.clear();
        delays_.clear();
        drops_.clear();
    }

    // Random faults for long runs: stray bytes at random moments (per second
    // on average), and a share of replies that come late by a random time in
    // [LateMinUs, LateMaxUs] (or one of LateChoicesUs, when given) or not at
    // all. Each reply is late on its own roll, so a high byte can be late
    // after a low byte that was not.
    void SetRandomFaults(double straysPerSecond, double lateShare, double dropShare, std::uint64_t seed)
    {
        strayRate_ = straysPerSecond;
        lateShare_ = lateShare;
        dropShare_ = dropShare;
        rng_.seed(seed);
        nextRandomStrayUs_ = nowUs_ + NextGapUs();
    }
    std::uint64_t LateMinUs = 250000, LateMaxUs = 400000;
    std::vector<std::uint64_t> LateChoicesUs;

    // Boxes that misbehave: every reply sent twice; every byte the host sends
    // echoed back at once (before any reply); a reply byte (0x01) to every
    // byte the host sends, whatever the protocol says.
    bool AnswerTwice = false;
    bool Echo = false;
    bool ReplyToEveryByte = false;

    std::uint64_t NowUs() const { return nowUs_; }
    // Every byte's moments, for a failing case to show: what the host sent
    // reaching the box, replies (on time or late, and by how much) and strays
    // reaching the host, and the moment the host took each byte.
    bool Tracing = false;
    std::string Timeline(std::uint64_t fromUs) const
    {
        std::string out;
        char line[96];
        for (const Noted& n : trace_) {
            if (n.AtUs < fromUs) continue;
            std::snprintf(line, sizeof line, "  %+10.3f ms  %-22s 0x%02X\n", (n.AtUs - fromUs) / 1000.0,
                          n.What.c_str(), n.Byte);
            out += line;
        }
        return out;
    }
    // Bytes the box received, in order (for wire checks).
    const std::vector<std::uint8_t>& Received() const { return received_; }
    std::uint64_t StraysSent() const { return straysSent_; }

    // ByteTransport
    std::uint32_t Now() override { return static_cast<std::uint32_t>(nowUs_ / 1000); }
    TransportRead Read(std::uint8_t* data, std::size_t size, std::uint32_t ms) override
    {
        return ReadUs(data, size, std::uint64_t{ms} * 1000);
    }
    std::uint64_t NowUs() override { return nowUs_; }
    TransportRead ReadUs(std::uint8_t* data, std::size_t size, std::uint64_t us) override
    {
        if (!open_) {
            nowUs_ += us;
            return {0, LinkError::NotOpen};
        }
        const std::uint64_t deadline = nowUs_ + us;
        MakeRandomStrays(deadline);
        const std::uint64_t unplug = UnplugTime();
        auto first = incoming_.begin();
        const std::uint64_t next = first == incoming_.end() ? UINT64_MAX : first->first;
        if (std::min(next, unplug) > deadline) {
            nowUs_ = std::max(nowUs_, deadline);
            return {0, LinkError::None};
        }
        if (unplug <= next) {
            nowUs_ = std::max(nowUs_, unplug);
            pluggedIn_ = false;
            return {0, LinkError::Disconnected};
        }
        nowUs_ = std::max(nowUs_, next);
        std::size_t n = 0;
        while (n < size && !incoming_.empty() && incoming_.begin()->first <= nowUs_) {
            Note(nowUs_, "host takes", incoming_.begin()->second);
            data[n++] = incoming_.begin()->second;
            incoming_.erase(incoming_.begin());
        }
        return {n, LinkError::None};
    }
    LinkError Write(const std::uint8_t* data, std::size_t size) override
    {
        if (!open_) return LinkError::NotOpen;
        if (UnplugTime() <= nowUs_) {
            pluggedIn_ = false;
            return LinkError::Disconnected;
        }
        for (std::size_t i = 0; i < size; ++i) {
            // One byte time to reach the box, after the previous one.
            wireFreeUs_ = std::max(wireFreeUs_, nowUs_) + kByteUs;
            BoxReceives(data[i], wireFreeUs_);
        }
        return LinkError::None;
    }
    std::uint32_t ByteTimeUs() const override { return static_cast<std::uint32_t>(kByteUs); }
    bool IsOpen() const override { return open_; }
    bool Reopen() override
    {
        if (!pluggedIn_) return false;
        open_ = true;
        return true;
    }
    void Close() override { open_ = false; }
    std::string Name() const override { return "simulated"; }

    // The box's side: what a register held when the host last asked. A read
    // that reports success must report this.
    std::optional<std::uint16_t> LastReadValue() const { return lastReadValue_; }

  private:
    struct Noted
    {
        std::uint64_t AtUs;
        std::string What;
        std::uint8_t Byte;
    };
    void Note(std::uint64_t at, const char* what, std::uint8_t b)
    {
        if (!Tracing) return;
        if (trace_.size() > 400000) trace_.erase(trace_.begin(), trace_.begin() + 200000);
        // In time order: a byte is often noted when it is scheduled.
        const auto later = std::upper_bound(trace_.begin(), trace_.end(), at,
                                            [](std::uint64_t t, const Noted& n) { return t < n.AtUs; });
        trace_.insert(later, Noted{at, what, b});
    }
    std::vector<Noted> trace_;

    struct Rule
    {
        Event On;
        int Index;
        std::int64_t OffsetUs;
        std::uint8_t Value;
    };

    std::uint64_t UnplugTime() const { return unplugAt_ ? *unplugAt_ : UINT64_MAX; }

    void Fire(Event event, int index, std::uint64_t at)
    {
        for (const Rule& r : strays_)
            if (r.On == event && r.Index == index)
                Stray(static_cast<std::uint64_t>(static_cast<std::int64_t>(at) + r.OffsetUs), r.Value);
        if (unplugRule_ && unplugRule_->On == event && unplugRule_->Index == index)
            unplugAt_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(at) + unplugRule_->OffsetUs);
    }

    void Stray(std::uint64_t at, std::uint8_t value)
    {
        incoming_.emplace(at, value);
        Note(at, "stray arrives", value);
        ++straysSent_;
    }

    std::uint64_t NextGapUs()
    {
        // A quiet line has no next stray: far beyond any run, and no
        // infinite gap turned into an integer.
        constexpr std::uint64_t kNever = std::uint64_t{1} << 62;
        if (!(strayRate_ > 0)) return kNever;
        std::exponential_distribution<double> gap(strayRate_ / 1e6);
        return static_cast<std::uint64_t>(std::min(gap(rng_), static_cast<double>(kNever))) + 1;
    }

    void MakeRandomStrays(std::uint64_t until)
    {
        if (babbling_) {
            // Only as far as the caller looks: the line never runs dry.
            for (std::uint64_t t = std::max(babbledUntil_, nowUs_) + kByteUs; t <= until; t += kByteUs)
                babbledUntil_ = t, incoming_.emplace(t, 0x55);
        }
        if (strayRate_ <= 0) return;
        while (nextRandomStrayUs_ <= until) {
            Stray(nextRandomStrayUs_, static_cast<std::uint8_t>(rng_()));
            nextRandomStrayUs_ += NextGapUs();
        }
    }

    // The box's replies leave in order, each a byte time after the previous.
    void Reply(std::uint8_t b, std::uint64_t requestArrived)
    {
        const int index = replies_++;
        std::uint64_t at = requestArrived + LatencyUs;
        const std::uint64_t onTime = std::max(at, boxWireFreeUs_) + kByteUs;
        if (lateShare_ > 0 || dropShare_ > 0) {
            const double roll = std::uniform_real_distribution<double>(0, 1)(rng_);
            if (roll < dropShare_) {
                Note(onTime, "reply dropped", b);
                return;
            }
            if (roll < dropShare_ + lateShare_)
                at += LateChoicesUs.empty()
                          ? std::uniform_int_distribution<std::uint64_t>(LateMinUs, LateMaxUs)(rng_)
                          : LateChoicesUs[std::uniform_int_distribution<std::size_t>(0, LateChoicesUs.size() -
                                                                                            1)(rng_)];
        }
        if (drops_.count(index)) {
            Note(onTime, "reply dropped", b);
            return;
        }
        if (auto d = delays_.find(index); d != delays_.end()) at += d->second;
        at = std::max(at, boxWireFreeUs_) + kByteUs;
        boxWireFreeUs_ = at;
        incoming_.emplace(at, b);
        if (Tracing) {
            char what[40];
            std::snprintf(what, sizeof what, at > onTime ? "reply arrives (+%.0f ms)" : "reply arrives",
                          (at - onTime) / 1000.0);
            Note(at, what, b);
        }
        if (AnswerTwice) {
            boxWireFreeUs_ = at + kByteUs;
            incoming_.emplace(boxWireFreeUs_, b);
        }
        Fire(Event::Reply, index, at);
    }

    void BoxReceives(std::uint8_t b, std::uint64_t at)
    {
        received_.push_back(b);
        Note(at, "host byte reaches box", b);
        Fire(Event::HostByte, hostBytes_++, at);
        if (Echo) incoming_.emplace(at, b);
        if (ReplyToEveryByte) {
            boxWireFreeUs_ = std::max(at + LatencyUs, boxWireFreeUs_) + kByteUs;
            incoming_.emplace(boxWireFreeUs_, kAcknowledge);
            return;
        }
        // As the box does: a frame whose bytes stopped coming is given up.
        if (at - lastHostByteUs_ > kFrameGapUs) state_ = State::Idle;
        lastHostByteUs_ = at;
        Handle(b, at);
    }

    void Handle(std::uint8_t b, std::uint64_t at)
    {
        switch (state_) {
        case State::Idle:
            if (b & 0x80) {
                frame_.assign(1, b);
                state_ = State::Write;
            } else {
                latched_ = Registers[b];
                lastReadValue_.reset();
                Reply(static_cast<std::uint8_t>(latched_ & 0xFF), at);
                state_ = State::ReadHigh;
            }
            return;
        case State::ReadHigh:
            state_ = State::Idle;
            if (b != NextByteRequest) {
                Handle(b, at); // a new request; the read was given up
                return;
            }
            lastReadValue_ = latched_;
            Reply(static_cast<std::uint8_t>(latched_ >> 8), at);
            return;
        case State::Write:
            frame_.push_back(b);
            if (frame_.size() < 4) return;
            state_ = State::Idle;
            {
                const bool good = (frame_[0] ^ frame_[1] ^ frame_[2]) == frame_[3] && !NakWrites;
                if (good)
                    Registers[frame_[0] & 0x7F] = static_cast<std::uint16_t>(frame_[1] * 256 + frame_[2]);
                Reply(good ? kAcknowledge : 0, at);
            }
            return;
        }
    }

    enum class State
    {
        Idle,
        ReadHigh,
        Write
    };

    std::uint64_t nowUs_ = 1000000; // away from zero, as a running counter is
    static constexpr std::uint64_t kFrameGapUs = 1000000;
    std::uint64_t lastHostByteUs_ = 0;
    std::uint64_t wireFreeUs_ = 0;
    std::uint64_t boxWireFreeUs_ = 0;
    std::multimap<std::uint64_t, std::uint8_t> incoming_;
    std::vector<std::uint8_t> received_;
    State state_ = State::Idle;
    std::vector<std::uint8_t> frame_;
    std::uint16_t latched_ = 0;
    std::optional<std::uint16_t> lastReadValue_;
    int hostBytes_ = 0;
    int replies_ = 0;
    std::vector<Rule> strays_;
    std::map<int, std::uint64_t> delays_;
    std::map<int, bool> drops_;
    std::optional<Rule> unplugRule_;
    std::optional<std::uint64_t> unplugAt_;
    bool pluggedIn_ = true;
    bool open_ = true;
    double strayRate_ = 0, lateShare_ = 0, dropShare_ = 0;
    std::uint64_t nextRandomStrayUs_ = UINT64_MAX;
    std::mt19937_64 rng_{1};
    std::uint64_t straysSent_ = 0;
    bool babbling_ = false;
    std::uint64_t babbledUntil_ = 0;
};

} // namespace zyntra::testing
