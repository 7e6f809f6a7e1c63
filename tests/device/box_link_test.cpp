// The box link against a simulated box on simulated time: every moment at
// which a stray or late byte can arrive, unplugs mid-exchange, floods, and
// long runs with random faults that must never produce a wrong value.
#include "device/box_link.h"
#include "device/simulated_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <random>

namespace zyntra::testing {
namespace {

using Event = SimulatedLine::Event;

class BoxLinkTest : public ::testing::Test
{
  protected:
    BoxLinkTest()
    {
        auto owned = std::make_unique<SimulatedLine>();
        line = owned.get();
        line->Registers[5] = 38378;
        line->Registers[9] = 0x1C01;
        link.Attach(std::move(owned));
        // The simulated box answers with no jitter at all: the window follows
        // its replies alone, with no allowance for a serial adapter.
        LinkTiming timing;
        timing.MinReplyWindowUs = 0;
        timing.PauseMarginUs = 0;
        link.SetTiming(timing);
        // A first operation makes sure of the fresh line; the cases start after it.
        EXPECT_TRUE(link.Flush().Ok());
    }
    // Simulated milliseconds an operation took.
    template <class F> double Timed(F&& operation)
    {
        const std::uint64_t start = line->NowUs();
        operation();
        return (line->NowUs() - start) / 1000.0;
    }

    SimulatedLine* line = nullptr;
    BoxLink link;
};

TEST_F(BoxLinkTest, CleanLineEveryOperationSucceedsWithTheProtocolsBytes)
{
    line->Registers[3] = 0x3500;
    line->Registers[4] = 0x000C;
    EXPECT_EQ(link.ReadReg16(5).Value, 38378);
    EXPECT_TRUE(link.WriteReg16(5, 0x1234).Ok());
    EXPECT_EQ(line->Registers[5], 0x1234);
    const LinkResult<std::uint32_t> wide = link.ReadReg32(3);
    EXPECT_TRUE(wide.Ok());
    EXPECT_EQ(wide.Value, 800000u);
    EXPECT_TRUE(link.WriteReg32(6, 0x00AB3501).Ok());
    EXPECT_EQ(line->Registers[6], 0x3501);
    EXPECT_EQ(line->Registers[7], 0x00AB);
    const std::vector<std::uint8_t> wire{5,   101,  0x85, 0x12, 0x34, 0xA3, 3,    101,  4,
                                         101, 0x86, 0x35, 0x01, 0xB2, 0x87, 0x00, 0xAB, 0x2C};
    EXPECT_EQ(line->Received(), wire);
    EXPECT_EQ(link.Counters().Failures, 0u);
    EXPECT_EQ(link.Counters().StrayBytes, 0u);
}

TEST_F(BoxLinkTest, RefusalsAndSilenceKeepTheirOwnErrors)
{
    EXPECT_EQ(link.ReadReg16(128).Error, LinkError::AddressRefused);
    EXPECT_EQ(link.WriteReg32(127, 1).Error, LinkError::AddressRefused); // the high word's address
    line->NakWrites = true;
    EXPECT_EQ(link.WriteReg16(9, 7).Error, LinkError::WriteRefused);
    EXPECT_EQ(line->Registers[9], 0x1C01);
    line->NakWrites = false;
    line->ClearEvents();
    line->DropReply(0);
    double ms = Timed([&] { EXPECT_EQ(link.ReadReg16(5).Error, LinkError::NoReply); });
    EXPECT_GT(ms, 200.0);
    EXPECT_LT(ms, 215.0);
    line->ClearEvents();
    line->DropReply(1);
    ms = Timed([&] { EXPECT_EQ(link.ReadReg16(5).Error, LinkError::NoReply); });
    EXPECT_GT(ms, 210.0);
}

// A byte more than the exchange asked for, at each moment it can come. The
// offsets count from the arrival of a host byte at the box or of a reply at
// the host (negative: before it).
struct StrayCase
{
    const char* Name;
    bool Write;
    Event On;
    int Index;
    std::int64_t OffsetUs;
    bool NakWrites;
    LinkError Expected;
};

void PrintTo(const StrayCase& c, std::ostream* os)
{
    *os << c.Name;
}

class StrayTiming : public BoxLinkTest, public ::testing::WithParamInterface<StrayCase>
{
};

TEST_P(StrayTiming, NoStrayByteBecomesAValue)
{
    const StrayCase& c = GetParam();
    line->NakWrites = c.NakWrites;
    line->ClearEvents();
    // 0x01 is an acknowledge and a plausible low byte alike.
    line->StrayAt(c.On, c.Index, c.OffsetUs, 0x01);
    if (c.Write) {
        EXPECT_EQ(link.WriteReg16(9, 0x4242).Error, c.Expected);
    } else {
        const LinkResult<std::uint16_t> r = link.ReadReg16(5);
        EXPECT_EQ(r.Error, c.Expected);
        EXPECT_EQ(r.Value, c.Expected == LinkError::None ? 38378 : 0);
    }
    EXPECT_EQ(line->StraysSent(), 1u);
    // Whatever happened, the next exchange, a moment later, is clean and right.
    line->NakWrites = false;
    line->Idle(100000);
    line->ClearEvents();
    const LinkResult<std::uint16_t> next = link.ReadReg16(9);
    EXPECT_TRUE(next.Ok()) << LinkErrorText(next.Error);
    EXPECT_EQ(next.Value, c.Write && !c.NakWrites ? 0x4242 : 0x1C01);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StrayTiming,
    ::testing::Values(
        // Read: host byte 0 is the request, 1 the 101; reply 0 the low byte, 1 the high.
        StrayCase{"ReadJustBeforeTheLowByte", false, Event::Reply, 0, -500, false, LinkError::Ambiguous},
        StrayCase{"ReadRightAfterTheLowByte", false, Event::Reply, 0, 1500, false, LinkError::Ambiguous},
        StrayCase{"ReadAtTheEndOfThePause", false, Event::Reply, 0, 9500, false, LinkError::Ambiguous},
        StrayCase{"ReadAsThe101GoesOut", false, Event::HostByte, 1, 0, false, LinkError::Ambiguous},
        StrayCase{"ReadJustBeforeTheHighByte", false, Event::Reply, 1, -500, false, LinkError::Ambiguous},
        StrayCase{"ReadRightAfterTheHighByte", false, Event::Reply, 1, 1000, false, LinkError::Ambiguous},
        StrayCase{"ReadInTheSettleTime", false, Event::Reply, 1, 1400, false, LinkError::Ambiguous},
        // After the exchange has settled: its value stands, the next one drains the stray.
        StrayCase{"ReadAfterTheSettleTime", false, Event::Reply, 1, 30000, false, LinkError::None},
        // Write: host bytes 0..3 are address, high, low, checksum; reply 0 the
        // acknowledge. An unclear acknowledge is settled by reading the
        // register back: stored, or refused, as the box really did.
        StrayCase{"WriteInTheFirstPause", true, Event::HostByte, 0, 3000, false, LinkError::None},
        StrayCase{"WriteInTheLastPause", true, Event::HostByte, 2, 9000, false, LinkError::None},
        StrayCase{"WriteJustBeforeTheAck", true, Event::Reply, 0, -500, false, LinkError::None},
        // A stray 1 before the box's refusal must not pass for "stored".
        StrayCase{"WriteBeforeARefusal", true, Event::Reply, 0, -500, true, LinkError::WriteRefused},
        StrayCase{"WriteInThePauseOfARefusal", true, Event::HostByte, 1, 4000, true, LinkError::WriteRefused},
        StrayCase{"WriteRightAfterTheAck", true, Event::Reply, 0, 1000, false, LinkError::None},
        StrayCase{"WriteAfterTheSettleTime", true, Event::Reply, 0, 30000, false, LinkError::None}),
    [](const auto& info) { return std::string(info.param.Name); });

// The byte timings that once turned into wrong values: a late reply with a
// stray in front of it, a late byte in the pause of a 32-bit read, an earlier
// program's late reply at the next open, a stray as a write's acknowledge.
// Each fails with no value, or is resolved to what the box really holds.
enum class Op
{
    Read16,
    ReadOnly16, // the measurement's read, confirmed
    Read32,
    Write16,
    ReadAfterReopen, // a read that gives up, a new program opens the line and reads at once
    // A read of register 9 whose low byte comes 300 ms late (host byte 0,
    // reply 0) first: the box has lately been late, so the link confirms.
    Read16AfterALateReply,
    Read32AfterALateReply,
};

struct WrongValueCase
{
    const char* Name;
    Op Operation;
    std::function<void(SimulatedLine&)> Arrange;
    LinkError Expected;
};

void PrintTo(const WrongValueCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OnceWrongValues : public BoxLinkTest, public ::testing::WithParamInterface<WrongValueCase>
{
};

TEST_P(OnceWrongValues, FailOrResolveToTheBoxsValue)
{
    const WrongValueCase& c = GetParam();
    line->Registers[3] = 0x3500;
    line->Registers[4] = 0x000C;
    line->ClearEvents();
    c.Arrange(*line);
    LinkError error = LinkError::None;
    if (c.Operation == Op::Read16AfterALateReply || c.Operation == Op::Read32AfterALateReply) {
        line->DelayReply(0, 300000);
        EXPECT_EQ(link.ReadReg16(9).Error, LinkError::NoReply);
    }
    switch (c.Operation) {
    case Op::Read16:
    case Op::Read16AfterALateReply:
    case Op::ReadOnly16: {
        const LinkResult<std::uint16_t> r =
            c.Operation == Op::ReadOnly16 ? link.ReadReadOnlyReg16(5, 0, 9) : link.ReadReg16(5);
        error = r.Error;
        EXPECT_EQ(r.Value, r.Ok() ? 38378 : 0);
        break;
    }
    case Op::Read32:
    case Op::Read32AfterALateReply: {
        const LinkResult<std::uint32_t> r = link.ReadReg32(3);
        error = r.Error;
        EXPECT_EQ(r.Value, r.Ok() ? 800000u : 0u);
        break;
    }
    case Op::Write16: {
        error = link.WriteReg16(9, 0x4242).Error;
        if (error == LinkError::None) {
            EXPECT_EQ(line->Registers[9], 0x4242);
        } else if (error == LinkError::WriteRefused) {
            EXPECT_EQ(line->Registers[9], 0x1C01);
        }
        break;
    }
    case Op::ReadAfterReopen: {
        EXPECT_FALSE(link.ReadReg16(9).Ok());
        link.Restart(); // the device opened anew, by another program
        const LinkResult<std::uint16_t> r = link.ReadReg16(5);
        error = r.Error;
        EXPECT_EQ(r.Value, r.Ok() ? 38378 : 0);
        break;
    }
    }
    EXPECT_EQ(error, c.Expected) << LinkErrorText(error);
    // The next exchange, at once, is clean and right: no late byte reaches it.
    line->ClearEvents();
    const LinkResult<std::uint16_t> next = link.ReadReg16(5);
    EXPECT_TRUE(next.Ok()) << LinkErrorText(next.Error);
    EXPECT_EQ(next.Value, 38378);
}

constexpr std::uint64_t kMs = 1000;

INSTANTIATE_TEST_SUITE_P(
    Timings, OnceWrongValues,
    ::testing::Values(
        // The stray comes first and is taken for the low byte; the real low
        // byte comes late, inside the old time-out or just past it.
        WrongValueCase{"StrayThenLowByteAt150", Op::Read16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 0, 1500, 0x99);
                           l.DelayReply(0, 150 * kMs);
                       },
                       LinkError::NoReply},
        WrongValueCase{"StrayThenLowByteAt250", Op::Read16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 0, 1500, 0x99);
                           l.DelayReply(0, 250 * kMs);
                       },
                       LinkError::NoReply},
        // The real low byte only just late: it comes in the pause.
        WrongValueCase{"StrayThenLowByteAt5", Op::Read16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 0, 1500, 0x99);
                           l.DelayReply(0, 5 * kMs);
                       },
                       LinkError::Ambiguous},
        // Late enough to fall where the high byte is awaited: the box's real
        // high byte follows it within the settle.
        WrongValueCase{"StrayThenLowByteAsTheHighByte", Op::Read16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 0, 1500, 0x99);
                           l.DelayReply(0, 11 * kMs);
                       },
                       LinkError::Ambiguous},
        // The high byte late with a stray in its place: the confirming read's
        // replies queue behind it.
        WrongValueCase{"StrayThenHighByteAt150Confirmed", Op::ReadOnly16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 1, 1500, 0x99);
                           l.DelayReply(1, 150 * kMs);
                       },
                       LinkError::NoReply},
        WrongValueCase{"HighByteSlightlyLateBehindAStray", Op::Read16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 1, 500, 0x99);
                           l.DelayReply(1, 1 * kMs);
                       },
                       LinkError::Ambiguous},
        // A late byte of the low word in the pause between the halves.
        WrongValueCase{"Read32LateByteBetweenTheHalves", Op::Read32,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 1, 1500, 0x99);
                           l.DelayReply(1, 8 * kMs);
                       },
                       LinkError::Ambiguous},
        // The last reply of a 32-bit read late, a stray in its place: the high
        // word read again at once finds its replies held back behind it.
        WrongValueCase{"Read32HighWordsHighByteLateBehindAStray", Op::Read32AfterALateReply,
                       [](SimulatedLine& l) {
                           // Host bytes 1..4: 3, 101, 4, 101; replies 1..4 likewise.
                           l.DelayReply(4, 150 * kMs);
                           l.StrayAt(Event::HostByte, 4, 1500, 0x99);
                       },
                       LinkError::NoReply},
        // The same for a single read, and strays in both windows of the
        // confirming read too: they would have to spell the first word.
        WrongValueCase{"ConfirmingReadSpeltByStrays", Op::Read16AfterALateReply,
                       [](SimulatedLine& l) {
                           // Host bytes 1..4: 5, 101, 5, 101; replies 1..4 likewise.
                           l.DelayReply(2, 150 * kMs);
                           l.StrayAt(Event::HostByte, 2, 1500, 0x99);
                           l.StrayAt(Event::HostByte, 3, 1500, 0x11);
                           l.StrayAt(Event::HostByte, 4, 1500, 0x22);
                       },
                       LinkError::Ambiguous},
        WrongValueCase{"Read32StrayBetweenTheHalves", Op::Read32,
                       [](SimulatedLine& l) { l.StrayAt(Event::Reply, 1, 6 * kMs, 0x00); },
                       LinkError::Ambiguous},
        // An earlier program's late reply and a stray at the next open.
        WrongValueCase{"EarlierProgramsLateReplyAtTheOpen", Op::ReadAfterReopen,
                       [](SimulatedLine& l) {
                           l.DropReply(0);
                           l.DelayReply(0, 250 * kMs);
                           l.StrayAt(Event::HostByte, 0, 230 * kMs, 0x99);
                       },
                       LinkError::None},
        WrongValueCase{"EarlierProgramsLateReplyAtTheOpenNotDropped", Op::ReadAfterReopen,
                       [](SimulatedLine& l) {
                           l.DelayReply(0, 250 * kMs);
                           l.StrayAt(Event::HostByte, 0, 230 * kMs, 0x99);
                       },
                       LinkError::None},
        // A stray 0 taken for the acknowledge in front of the box's 1: the
        // box stored the value, and the write says so.
        WrongValueCase{"StrayZeroAsTheAcknowledge", Op::Write16,
                       [](SimulatedLine& l) { l.StrayAt(Event::Reply, 0, -500, 0x00); }, LinkError::None},
        WrongValueCase{"StrayZeroAndALateAcknowledge", Op::Write16,
                       [](SimulatedLine& l) {
                           l.StrayAt(Event::HostByte, 3, 1500, 0x00);
                           l.DelayReply(0, 5 * kMs);
                       },
                       LinkError::None},
        WrongValueCase{"StrayOneBeforeARefusal", Op::Write16,
                       [](SimulatedLine& l) {
                           l.NakWrites = true;
                           l.StrayAt(Event::HostByte, 3, 1500, 0x01);
                       },
                       LinkError::WriteRefused},
        WrongValueCase{"AcknowledgeLost", Op::Write16, [](SimulatedLine& l) { l.DropReply(0); },
                       LinkError::None}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BoxLinkTest, BytesWaitingBeforeARequestAreDrainedNotTaken)
{
    line->StrayIn(0, 0x77);
    line->StrayIn(3000, 0x78); // still coming while the drain looks
    EXPECT_EQ(link.ReadReg16(5).Value, 38378);
    EXPECT_EQ(link.Counters().StrayBytes, 2u);
    EXPECT_EQ(link.Counters().Failures, 0u);
}

// A reply that comes after the time-out: the failed operation must not hand
// it to the next one.
struct LateCase
{
    const char* Name;
    bool Write;
    int Reply;
    std::uint64_t DelayMs;
    LinkError Expected;
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.Name;
}

class LateReply : public BoxLinkTest, public ::testing::WithParamInterface<LateCase>
{
};

TEST_P(LateReply, NeverReachesTheNextExchange)
{
    const LateCase& c = GetParam();
    line->ClearEvents();
    line->DelayReply(c.Reply, c.DelayMs * 1000);
    if (c.Write)
        EXPECT_EQ(link.WriteReg16(9, 0x4242).Error, c.Expected);
    else
        EXPECT_EQ(link.ReadReg16(9).Error, c.Expected);
    // At once: the next read comes while the late byte is still on its way.
    line->ClearEvents();
    const LinkResult<std::uint16_t> next = link.ReadReg16(5);
    EXPECT_TRUE(next.Ok()) << LinkErrorText(next.Error);
    EXPECT_EQ(next.Value, 38378);
}

INSTANTIATE_TEST_SUITE_P(Delays, LateReply,
                         ::testing::Values(LateCase{"LowByteAt250", false, 0, 250, LinkError::NoReply},
                                           LateCase{"LowByteAt400", false, 0, 400, LinkError::NoReply},
                                           LateCase{"HighByteAt300", false, 1, 300, LinkError::NoReply},
                                           // The write whose acknowledge came at 300 ms: the box
                                           // stored it, as reading the register back shows.
                                           LateCase{"AckAt300", true, 0, 300, LinkError::None},
                                           LateCase{"AckWithinTheTimeOut", true, 0, 150, LinkError::None}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BoxLinkTest, ALineThatNeverFallsQuietFailsAsFloodWithinItsBound)
{
    line->Babble();
    // The babble starts in the middle of the first exchange, which is spoilt;
    // every drain after it gives up within its bound.
    EXPECT_EQ(link.ReadReg16(5).Error, LinkError::Ambiguous);
    const std::uint32_t bound = link.Timing().FloodLimitMs + link.Timing().LateHorizonMs;
    for (int i = 0; i < 3; ++i) {
        const double ms = Timed([&] { EXPECT_EQ(link.ReadReg16(5).Error, LinkError::Flood); });
        EXPECT_GT(ms, static_cast<double>(link.Timing().FloodLimitMs));
        EXPECT_LT(ms, 1.1 * bound);
    }
    EXPECT_EQ(link.Flush().Error, LinkError::Flood);
}

// Boxes and lines that misbehave: every operation ends with a clear error
// and no value, within a bound, never a hang.
enum class Misbehaviour
{
    AnswersTwice,
    Echoes,
    RepliesToEveryByte,
    Floods,
    HangsUpBetweenTheHalves,
};

struct BadInputCase
{
    const char* Name;
    Misbehaviour Box;
    Op Operation; // Read16, Read32 or Write16; Write32 stands for itself below
    bool Write32 = false;
    LinkError Expected = LinkError::Ambiguous;
};

void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.Name;
}

class BadInput : public BoxLinkTest, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(BadInput, AClearErrorNoValueAndNoHang)
{
    const BadInputCase& c = GetParam();
    line->Registers[3] = 0x3500;
    line->Registers[4] = 0x000C;
    line->ClearEvents();
    switch (c.Box) {
    case Misbehaviour::AnswersTwice:
        line->AnswerTwice = true;
        break;
    case Misbehaviour::Echoes:
        line->Echo = true;
        break;
    case Misbehaviour::RepliesToEveryByte:
        line->ReplyToEveryByte = true;
        break;
    case Misbehaviour::Floods:
        line->Babble();
        break;
    case Misbehaviour::HangsUpBetweenTheHalves:
        // Reply 0 is the low word's acknowledge (a write) or low byte (a
        // read): 3 ms after it falls in the pause before the high word.
        line->UnplugAt(Event::Reply, c.Write32 ? 0 : 1, 3000);
        break;
    }
    LinkError error = LinkError::None;
    const double ms = Timed([&] {
        if (c.Write32) {
            error = link.WriteReg32(6, 0x00AB3501).Error;
        } else if (c.Operation == Op::Write16) {
            error = link.WriteReg16(9, 0x4242).Error;
        } else if (c.Operation == Op::Read32) {
            const LinkResult<std::uint32_t> r = link.ReadReg32(3);
            error = r.Error;
            EXPECT_EQ(r.Value, 0u);
        } else {
            const LinkResult<std::uint16_t> r = link.ReadReg16(5);
            error = r.Error;
            EXPECT_EQ(r.Value, 0);
        }
    });
    EXPECT_EQ(error, c.Expected) << LinkErrorText(error);
    const LinkTiming& t = link.Timing();
    // The longest an operation may take: a write resolved by reading back
    // waits out the horizon and drains a flood within its bound.
    EXPECT_LT(ms, 2.0 * (t.LateHorizonMs + t.FloodLimitMs + t.ReplyTimeoutMs));
    if (c.Box == Misbehaviour::HangsUpBetweenTheHalves) {
        EXPECT_TRUE(link.Disconnected());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BadInput,
    ::testing::Values(BadInputCase{"TwiceRead", Misbehaviour::AnswersTwice, Op::Read16},
                      BadInputCase{"TwiceRead32", Misbehaviour::AnswersTwice, Op::Read32},
                      // The box stored it, but its read-back is spoilt the same way: unclear.
                      BadInputCase{"TwiceWrite", Misbehaviour::AnswersTwice, Op::Write16},
                      BadInputCase{"EchoRead", Misbehaviour::Echoes, Op::Read16},
                      BadInputCase{"EchoWrite", Misbehaviour::Echoes, Op::Write16},
                      BadInputCase{"EchoWrite32", Misbehaviour::Echoes, Op::Write16, true},
                      // A reply to every byte answers the pauses of a write, which a box
                      // never does. (A read gets two replies as a true box gives them:
                      // there, bytes cannot tell.) Its read-back says 0x0101, not the value.
                      BadInputCase{"EveryByteWrite", Misbehaviour::RepliesToEveryByte, Op::Write16, false,
                                   LinkError::WriteRefused},
                      BadInputCase{"FloodRead", Misbehaviour::Floods, Op::Read16},
                      BadInputCase{"FloodRead32", Misbehaviour::Floods, Op::Read32},
                      // The write's pauses are spoilt; its read-back finds no quiet line.
                      BadInputCase{"FloodWrite", Misbehaviour::Floods, Op::Write16, false, LinkError::Flood},
                      BadInputCase{"HangUpInThePauseOfAWrite32", Misbehaviour::HangsUpBetweenTheHalves,
                                   Op::Write16, true, LinkError::Disconnected},
                      BadInputCase{"HangUpInThePauseOfARead32", Misbehaviour::HangsUpBetweenTheHalves,
                                   Op::Read32, false, LinkError::Disconnected}),
    [](const auto& info) { return std::string(info.param.Name); });

// The device goes away in the middle of an exchange: known at once, not
// after a time-out, and the link lets go of it until it is back.
struct UnplugCase
{
    const char* Name;
    bool Write;
    Event On;
    int Index;
    std::int64_t OffsetUs;
    bool AfterTheLastReply = false;
};

void PrintTo(const UnplugCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Unplug : public BoxLinkTest, public ::testing::WithParamInterface<UnplugCase>
{
};

TEST_P(Unplug, IsDisconnectedAtOnceAndReconnects)
{
    const UnplugCase& c = GetParam();
    line->ClearEvents();
    line->UnplugAt(c.On, c.Index, c.OffsetUs);
    const double ms = Timed([&] {
        const LinkError e = c.Write ? link.WriteReg16(9, 1).Error : link.ReadReg16(5).Error;
        // Gone after the last reply, nothing can stand behind it: the value stands.
        EXPECT_EQ(e, c.AfterTheLastReply ? LinkError::None : LinkError::Disconnected);
    });
    EXPECT_LT(ms, 60.0); // the whole exchange on a good line takes about 30 ms
    EXPECT_TRUE(link.Disconnected());
    EXPECT_FALSE(line->IsOpen());
    EXPECT_EQ(Timed([&] { EXPECT_EQ(link.ReadReg16(5).Error, LinkError::Disconnected); }), 0.0);
    EXPECT_FALSE(link.Reconnect());
    line->Idle(2000000); // an adapter is plugged in again after seconds, not milliseconds
    line->Replug();
    EXPECT_TRUE(link.Reconnect());
    EXPECT_FALSE(link.Disconnected());
    line->ClearEvents();
    EXPECT_EQ(link.ReadReg16(5).Value, 38378);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Unplug,
    ::testing::Values(UnplugCase{"WhileWaitingForTheLowByte", false, Event::HostByte, 0, 200},
                      UnplugCase{"InThePauseOfARead", false, Event::Reply, 0, 4000},
                      UnplugCase{"WhileWaitingForTheHighByte", false, Event::HostByte, 1, 200},
                      UnplugCase{"InTheSettleTime", false, Event::Reply, 1, 1000, true},
                      UnplugCase{"InThePausesOfAWrite", true, Event::HostByte, 1, 3000},
                      UnplugCase{"WhileWaitingForTheAck", true, Event::HostByte, 3, 200}),
    [](const auto& info) { return std::string(info.param.Name); });

// Long runs of random reads and writes with stray bytes at random moments
// and replies late by 250 to 400 ms. (A reply that never comes while a stray
// sits in its window is beyond any host: the line carries nothing to tell
// them apart.) A wrong value is a read
// reported good with a value the box does not hold, or a write reported
// stored that the box did not store, or refused that it did store.
struct RunCase
{
    const char* Name;
    double StraysPerSecond;
    double LateShare, DropShare;
    double LeastGoodShare; // what still gets through, so the run cannot pass by failing everything
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RandomFaults : public BoxLinkTest, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P(RandomFaults, TenThousandExchangesWithoutAWrongValue)
{
    const RunCase& c = GetParam();
    line->SetRandomFaults(c.StraysPerSecond, c.LateShare, c.DropShare, 42);
    line->Tracing = true;
    std::mt19937 rng(7);
    int good = 0, refused = 0, wrong = 0, ambiguous = 0;
    constexpr int kExchanges = 10000;
    for (int i = 0; i < kExchanges; ++i) {
        // A wrong value shows the bytes of its operation, as they came.
        const std::uint64_t began = line->NowUs();
        const int wrongBefore = wrong;
        const auto address = static_cast<std::uint8_t>(rng() % 100);
        if (rng() % 3 == 0) {
            const auto value = static_cast<std::uint16_t>(rng());
            const auto before = static_cast<std::uint16_t>(value ^ 0x5A5A);
            line->Registers[address] = before;
            line->NakWrites = rng() % 20 == 0;
            const LinkResult<void> r = link.WriteReg16(address, value);
            const bool stored = line->Registers[address] == value;
            if (r.Ok()) {
                ++good;
                wrong += !stored;
            }
            if (r.Error == LinkError::WriteRefused) {
                ++refused;
                wrong += stored;
            }
            ambiguous += r.Error == LinkError::Ambiguous;
        } else {
            line->Registers[address] = static_cast<std::uint16_t>(rng());
            const LinkResult<std::uint16_t> r = link.ReadReg16(address);
            if (r.Ok()) {
                ++good;
                wrong += r.Value != line->Registers[address];
            }
            ambiguous += r.Error == LinkError::Ambiguous;
        }
        if (wrong != wrongBefore)
            ADD_FAILURE() << "exchange " << i << " gave a wrong value; its bytes:\n" << line->Timeline(began);
    }
    std::printf("%s: %d exchanges, %d good, %d ambiguous, %d wrong, %llu stray bytes sent\n", c.Name,
                kExchanges, good, ambiguous, wrong, static_cast<unsigned long long>(line->StraysSent()));
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(good + refused, c.LeastGoodShare * kExchanges);
}

INSTANTIATE_TEST_SUITE_P(Runs, RandomFaults,
                         ::testing::Values(RunCase{"CleanLine", 0, 0, 0, 1.0},
                                           RunCase{"TwoStraysPerSecond", 2, 0, 0, 0.3},
                                           RunCase{"LateReplies", 0, 0.03, 0, 0.5},
                                           RunCase{"TwoStraysPerSecondAndLateReplies", 2, 0.03, 0, 0.2},
                                           RunCase{"ThirtyStraysPerSecondAndLateReplies", 30, 0.03, 0, 0.0}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace zyntra::testing
