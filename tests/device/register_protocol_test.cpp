#include "device/box_fixture.h"
#include "device/box_link.h"
#include "device/register_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <thread>

namespace zyntra::testing {
namespace {

using namespace std::chrono_literals;

using RegisterProtocol = BoxFixture;

// The shortest pause between two bytes of the host, as the box saw them.
double ShortestHostGap(const std::vector<LoggedByte>& log)
{
    double shortest = std::numeric_limits<double>::infinity();
    const LoggedByte* previous = nullptr;
    for (const auto& e : log) {
        if (e.Dir != Direction::FromHost) continue;
        if (previous) shortest = std::min(shortest, MsBetween(*previous, e));
        previous = &e;
    }
    return shortest;
}

// Runs an exchange (which returns the box's log of it) until the box sees
// every pause of the host above 10 ms, three times at most, and returns the
// shortest pause of the best attempt. On a busy machine the kernel may hand a
// byte to the box late, which shortens the pause the box sees after it; a host
// that pauses too briefly does so in every attempt.
double ShortestHostGapOfBestAttempt(const std::function<std::vector<LoggedByte>()>& exchange)
{
    double best = 0;
    for (int attempt = 0; attempt < 3 && best <= 10.0; ++attempt)
        best = std::max(best, ShortestHostGap(exchange()));
    return best;
}

TEST_F(RegisterProtocol, WriteSendsHighByteFirstWithChecksumAndPauses)
{
    struct Case
    {
        std::uint8_t Address;
        std::uint16_t Value;
        std::vector<std::uint8_t> Wire;
    };
    const Case cases[] = {
        {5, 0x1234, {0x85, 0x12, 0x34, 0xA3}},
        {101, 0x0000, {0xE5, 0x00, 0x00, 0xE5}}, // the copy command
        {127, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        const double gap = ShortestHostGapOfBestAttempt([&] {
            box.ClearLog();
            bool ok = false;
            WriteReg16(c.Address, c.Value, ok);
            EXPECT_TRUE(ok) << int(c.Address);
            const auto log = SettledLog(5);
            for (const auto& e : log)
                std::printf("%s %02X %.3f\n", e.Dir == Direction::FromHost ? "H" : "B", e.Byte,
                            MsBetween(log[0], e));
            EXPECT_EQ(BytesFrom(log, Direction::FromHost), c.Wire);
            EXPECT_EQ(BytesFrom(log, Direction::ToHost), std::vector<std::uint8_t>{1});
            EXPECT_EQ(box.Register(c.Address), c.Value);
            return log;
        });
        EXPECT_GT(gap, 10.0) << int(c.Address);
    }
}

TEST_F(RegisterProtocol, ReadTakesLowByteThenAsksForHighByte)
{
    box.SetSignalConstant(-12);
    bool ok = false;
    EXPECT_EQ(ReadReg16(103, ok), 0xFFF4);
    EXPECT_TRUE(ok);
    const auto log = SettledLog(4);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(BytesFrom(log, Direction::FromHost), (std::vector<std::uint8_t>{103, NextByteRequest}));
    EXPECT_EQ(BytesFrom(log, Direction::ToHost), (std::vector<std::uint8_t>{0xF4, 0xFF}));
    // The pause runs from the low byte's arrival to the request for the high one.
    EXPECT_GT(MsBetween(log[1], log[2]), 10.0);
}

TEST_F(RegisterProtocol, ThirtyTwoBitValuesSpanTwoRegistersLowWordFirst)
{
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    const double readGap = ShortestHostGapOfBestAttempt([&] {
        box.ClearLog();
        bool ok = false;
        EXPECT_EQ(ReadReg32(3, ok), 800000u);
        EXPECT_TRUE(ok);
        const auto log = SettledLog(8);
        EXPECT_EQ(BytesFrom(log, Direction::FromHost), (std::vector<std::uint8_t>{3, 101, 4, 101}));
        return log;
    });
    EXPECT_GT(readGap, 10.0);

    const double writeGap = ShortestHostGapOfBestAttempt([&] {
        box.ClearLog();
        bool ok = false;
        WriteReg32(6, 0x00AB3501, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(box.Register(6), 0x3501);
        EXPECT_EQ(box.Register(7), 0x00AB);
        const auto log = SettledLog(10);
        EXPECT_EQ(BytesFrom(log, Direction::FromHost).size(), 8u);
        return log;
    });
    EXPECT_GT(writeGap, 10.0);
}

TEST_F(RegisterProtocol, WriteReg32AtLastAddressWritesLowWordThenFails)
{
    bool ok = true;
    WriteReg32(127, 0xABCD1234, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(box.Register(127), 0x1234);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(BytesFrom(box.Log(), Direction::FromHost).size(), 4u);
    EXPECT_EQ(LineLink().WriteReg32(127, 0xABCD1234).Error, LinkError::AddressRefused);
}

TEST_F(RegisterProtocol, AddressesFrom128AreRefusedWithNothingSent)
{
    bool ok = true;
    EXPECT_EQ(ReadReg16(200, ok), 0);
    EXPECT_FALSE(ok);
    ok = true;
    WriteReg16(128, 0x1234, ok);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(ReadReg32(128, ok), 0u);
    EXPECT_FALSE(ok);
    ok = true;
    WriteReg32(255, 1, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(LineLink().WriteReg32(255, 1).Error, LinkError::AddressRefused);
    EXPECT_EQ(LineLink().ReadReg16(128).Error, LinkError::AddressRefused);
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(box.Log().empty());
}

// Faults of the box: each must fail the operation, report 0 from reads, and
// give up after the waits the protocol guarantees. The upper bounds only
// catch a host that keeps waiting (several time-outs over, or for ever): a
// loaded machine may hold the host up by a hundred milliseconds and more.
struct FaultCase
{
    const char* Name;
    boxsim::Faults Faults;
    bool Write;
    double MinMs, MaxMs;
    LinkError Cause;
    std::size_t HostBytes;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RegisterFaults : public BoxFixture, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(RegisterFaults, OperationFailsWithinItsTimeBounds)
{
    const FaultCase& c = GetParam();
    box.SetRegister(9, 0x1C01);
    box.SetFaults(c.Faults);
    ASSERT_TRUE(LineLink().Flush().Ok()); // a fresh line is made sure of first; not timed
    LinkError cause = LinkError::None;
    std::uint16_t value = 0xDEAD;
    CpuStopwatch watch;
    if (c.Write) {
        cause = LineLink().WriteReg16(9, 0x4242).Error;
    } else {
        const LinkResult<std::uint16_t> r = LineLink().ReadReg16(9);
        value = r.Value;
        cause = r.Error;
    }
    const double wall = watch.WallMs();
    if (!c.Write)
        EXPECT_EQ(value, 0);
    else
        EXPECT_EQ(box.Register(9), 0x1C01); // not stored
    EXPECT_EQ(cause, c.Cause);
    EXPECT_GT(wall, c.MinMs);
    EXPECT_LT(wall, c.MaxMs);
    // The waits sleep: a fraction of the wall time at most.
    EXPECT_LT(watch.CpuMs(), 0.25 * wall);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(BytesFrom(box.Log(), Direction::FromHost).size(), c.HostBytes);
}

// Later than the reply time-out by far, so that a host held up on a busy
// machine still gives up before the reply comes.
constexpr std::uint32_t kLateMs = 400;

INSTANTIATE_TEST_SUITE_P(
    Box, RegisterFaults,
    ::testing::Values(
        // Silent: more than 200 ms; a failed first half sends no 101.
        FaultCase{"SilentRead", {.Silent = true}, false, 200.0, 800.0, LinkError::NoReply, 1},
        // Three pauses of more than 10 ms, then more than 200 ms of waiting;
        // the register is then read back, once a late acknowledge could no
        // longer come, and that request goes unanswered too.
        FaultCase{"SilentWrite", {.Silent = true}, true, 230.0, 1500.0, LinkError::NoReply, 5},
        // More than 10 ms plus more than 200 ms.
        FaultCase{"FirstByteOnly", {.FirstByteOnly = true}, false, 210.0, 850.0, LinkError::NoReply, 2},
        FaultCase{"NakWrite", {.NakWrites = true}, true, 30.0, 600.0, LinkError::WriteRefused, 4},
        FaultCase{"ReplyPastTimeout", {.ReplyDelayMs = kLateMs}, false, 200.0, 800.0, LinkError::NoReply, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RegisterProtocol, LateAcknowledgeIsNotTakenForTheNextWrite)
{
    box.SetFaults({.ReplyDelayMs = kLateMs});
    bool ok = true;
    WriteReg16(20, 7, ok);
    EXPECT_FALSE(ok);
    // The box's acknowledge of 1 arrives after the host gave up ...
    ASSERT_TRUE(box.WaitForLog(5, 2000ms));
    std::this_thread::sleep_for(20ms);
    // ... and must not pass for the answer of a write the box ignores.
    box.SetFaults({.Silent = true});
    EXPECT_EQ(LineLink().WriteReg16(21, 8).Error, LinkError::NoReply);
}

TEST_F(RegisterProtocol, StaleBytesDoNotCorruptTheNextMeasurement)
{
    box.SetSignalConstant(-300); // 0xFED4
    box.SendUnsolicited({0x55, 0x66});
    ASSERT_TRUE(box.WaitForLog(2, 500ms));
    std::this_thread::sleep_for(10ms);
    bool ok = false;
    EXPECT_EQ(ReadReg16(103, ok), 0xFED4);
    EXPECT_TRUE(ok);

    // A box that babbles after every exchange: the babble spoils the reads it
    // falls into; none reports a wrong value, and the babble never reaches
    // the next one.
    box.SetFaults({.Garbage = {0x01, 0xFE}, .GarbageDelayMs = 40});
    for (int i = 0; i < 3; ++i) {
        const LinkResult<std::uint16_t> r = LineLink().ReadReg16(103);
        if (r.Ok())
            EXPECT_EQ(r.Value, 0xFED4);
        else
            EXPECT_EQ(r.Error, LinkError::Ambiguous);
    }
    EXPECT_GT(LineLink().Counters().StrayBytes, 0u);
}

// A stray byte that arrives inside an exchange, during its pauses, is no
// reply either. The tick counter the host's waits read sends it at the right
// moment: at the first reading for which Ready holds.
class StrayByteInsideExchange : public BoxFixture
{
  protected:
    void InjectWhen(std::function<bool()> ready, std::uint8_t stray)
    {
        SetTickSource([this, ready = std::move(ready), stray, done = injected] {
            if (!*done && ready()) {
                *done = true;
                const std::size_t before = Line().PortHandle.BytesWaiting();
                box.SendUnsolicited({stray});
                for (int i = 0; i < 500 && Line().PortHandle.BytesWaiting() <= before; ++i)
                    std::this_thread::sleep_for(1ms);
            }
            return SystemTickCount();
        });
    }
    std::shared_ptr<bool> injected = std::make_shared<bool>(false);
};

// A host kept from the processor past a reply's window (a loaded machine)
// fails the read as NoReply, which tells nothing about strays: such an
// attempt is made again, three in all at most. No attempt gives a value.
LinkResult<std::uint16_t> ReadUnlessHeldUp(const std::function<void()>& before = {})
{
    LinkResult<std::uint16_t> r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (before) before();
        r = LineLink().ReadReg16(103);
        if (r.Error != LinkError::NoReply) break;
    }
    return r;
}

TEST_F(StrayByteInsideExchange, BetweenTheHalvesOfAReadNoValueIsTrusted)
{
    box.SetSignalConstant(-300); // 0xFED4
    // The box itself sends the stray 3 ms after the low byte and ahead of
    // the high byte, whatever the speed of the host (or of a thread checker).
    box.SetFaults({.AfterLowByte = {0x01}, .AfterLowByteDelayMs = 3});
    const LinkResult<std::uint16_t> r = ReadUnlessHeldUp([this] {
        box.ClearLog();
        EXPECT_EQ(LineLink().Flush().Error, LinkError::None); // what an attempt before left is gone
        box.ClearLog();
    });
    EXPECT_EQ(r.Error, LinkError::Ambiguous) << LinkErrorText(r.Error);
    EXPECT_EQ(r.Value, 0);
    box.SetFaults({});
    // On the wire: low byte, the stray, high byte; and the host asked for
    // the high byte, so the read really went on past the stray.
    const auto log = SettledLog(5);
    EXPECT_EQ(BytesFrom(log, Direction::ToHost), (std::vector<std::uint8_t>{0xD4, 0x01, 0xFE}));
    EXPECT_EQ(BytesFrom(log, Direction::FromHost), (std::vector<std::uint8_t>{103, NextByteRequest}));
    // The stray is gone with the failed read; the next one is clean.
    const LinkResult<std::uint16_t> next = ReadUnlessHeldUp();
    EXPECT_TRUE(next.Ok()) << LinkErrorText(next.Error);
    EXPECT_EQ(next.Value, 0xFED4);
}

TEST_F(StrayByteInsideExchange, DuringThePausesOfAWrite)
{
    // A box that ignores the write, and a 0x01 that comes in the first pause:
    // the write's first look at the counter, after its first byte.
    box.SetFaults({.Silent = true});
    // The open's wait for a quiet line is over before the write begins.
    ASSERT_TRUE(LineLink().Flush().Ok());
    InjectWhen([] { return true; }, kAcknowledge);
    EXPECT_EQ(LineLink().WriteReg16(20, 7).Error, LinkError::NoReply);
    EXPECT_TRUE(*injected);
}

TEST_F(RegisterProtocol, GetByteTimedReturnsAtOnceWhenAByteWaits)
{
    const std::vector<std::uint8_t> sent{0x42, 0x43, 0x44};
    box.SendUnsolicited(sent);
    ASSERT_TRUE(box.WaitForLog(sent.size(), 500ms));
    std::this_thread::sleep_for(5ms);
    // The best of a few attempts, so that a moment without the processor on a
    // busy machine does not count.
    std::uint32_t fastest = UINT32_MAX;
    for (std::uint8_t want : sent) {
        std::uint8_t b = 0;
        std::uint32_t count = 0;
        fastest = std::min(fastest, GetByteTimed(b, count, 200));
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(b, want);
    }
    EXPECT_LT(fastest, 5u);

    // Nothing waiting: one attempt, then the time-out.
    std::uint8_t b = 0x99;
    std::uint32_t count = 7;
    const std::uint32_t waited = GetByteTimed(b, count, 30);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(b, 0x99); // written only when a byte came
    EXPECT_GT(waited, 30u);
}

TEST_F(RegisterProtocol, HungUpBoxFailsAtOnceAsDisconnected)
{
    box.SetFaults({.HangUpAfter = 1});
    bool ok = false;
    EXPECT_EQ(ReadReg16(1, ok), 0x20);
    EXPECT_TRUE(ok);
    for (int i = 0; i < 50 && box.Running(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(box.Running());
    // The hang-up is known at once: no reply time-out is waited out.
    CpuStopwatch watch;
    EXPECT_EQ(LineLink().ReadReg16(1).Error, LinkError::Disconnected);
    EXPECT_LT(watch.WallMs(), 150.0);
    EXPECT_TRUE(LineLink().Disconnected());
    EXPECT_FALSE(Line().PortHandle.IsOpen()); // let go, so the device can come back
    // Later operations fail the same way, without touching a device.
    EXPECT_EQ(LineLink().WriteReg16(1, 2).Error, LinkError::Disconnected);
    EXPECT_FALSE(LineLink().Reconnect());
}

TEST_F(RegisterProtocol, WaitsHoldAcrossTheTickCounterWrap)
{
    // The counter wraps 50 ms from now.
    const std::uint32_t base = SystemTickCount();
    SetTickSource(
        [base] { return static_cast<std::uint32_t>(SystemTickCount() - base + 0xFFFFFFFFu - 50u); });

    CpuStopwatch watch;
    for (int i = 0; i < 8; ++i) // 8 pauses of more than 10 ms straddle the wrap
        BusyWait(10);
    EXPECT_GT(watch.WallMs(), 80.0);
    EXPECT_LT(watch.WallMs(), 300.0);
    EXPECT_LT(GetTickCount(), 1000u); // past the wrap

    // A reply wait that begins just before the wrap lasts its full time.
    ASSERT_TRUE(LineLink().Flush().Ok()); // the open's wait for a quiet line is not timed
    SetTickSource([base2 = SystemTickCount()] {
        return static_cast<std::uint32_t>(SystemTickCount() - base2 + 0xFFFFFFFFu - 20u);
    });
    box.SetFaults({.Silent = true});
    CpuStopwatch silent;
    bool ok = true;
    ReadReg16(1, ok);
    EXPECT_FALSE(ok);
    EXPECT_GT(silent.WallMs(), 200.0);
    EXPECT_LT(silent.WallMs(), 300.0);
}

} // namespace
} // namespace zyntra::testing
