// The box link over real pseudo-terminals against the simulated box: long
// runs with garbage and late replies, unplug and return, stale locks.
#include "device/box_link.h"
#include "device/serial_transport.h"
#include "platform/serial_port.h"
#include "sim/box_simulator.h"
#include "support/late_reply_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <ostream>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zyntra::testing {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<SerialTransport> OpenSerial(const std::string& path)
{
    auto serial = std::make_unique<SerialTransport>();
    EXPECT_TRUE(serial->Open(path)) << serial->Port().ErrorText();
    return serial;
}

struct NoiseCase
{
    const char* Name;
    double GarbagePerSecond;
    double LateShare;
    int Exchanges;
    double LeastGoodShare;
};

void PrintTo(const NoiseCase& c, std::ostream* os)
{
    *os << c.Name;
}

class NoisyLine : public ::testing::TestWithParam<NoiseCase>
{
};

// Reads and writes of random registers; a wrong value is a read reported
// good that differs from the box's register, or a write reported stored that
// the box did not store.
TEST_P(NoisyLine, NoWrongValue)
{
    const NoiseCase& c = GetParam();
    boxsim::BoxSimulator box({.ByteTime = true});
    std::string error;
    ASSERT_TRUE(box.Start(&error)) << error;
    box.SetFaults({.GarbageRate = c.GarbagePerSecond, .LateShare = c.LateShare, .FaultSeed = 5});
    BoxLink link(OpenSerial(box.DevicePath()));
    std::mt19937 rng(3);
    int good = 0, wrong = 0;
    for (int i = 0; i < c.Exchanges; ++i) {
        const auto address = static_cast<std::uint8_t>(20 + rng() % 60);
        if (rng() % 3 == 0) {
            const auto value = static_cast<std::uint16_t>(rng());
            box.SetRegister(address, static_cast<std::uint16_t>(value ^ 0x5A5A));
            const LinkResult<void> r = link.WriteReg16(address, value);
            good += r.Ok();
            wrong += r.Ok() && box.Register(address) != value;
        } else {
            box.SetRegister(address, static_cast<std::uint16_t>(rng()));
            const LinkResult<std::uint16_t> r = link.ReadReg16(address);
            good += r.Ok();
            wrong += r.Ok() && r.Value != box.Register(address);
        }
    }
    std::printf("%s: %d exchanges, %d good, %d wrong, %llu stray bytes seen\n", c.Name, c.Exchanges, good,
                wrong, static_cast<unsigned long long>(link.Counters().StrayBytes));
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(good, c.LeastGoodShare * c.Exchanges);
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, NoisyLine,
    ::testing::Values(NoiseCase{"CleanLine", 0, 0, 100, 1.0},
                      NoiseCase{"TwoGarbageBytesPerSecondAndLateReplies", 2, 0.1, 30, 0.0},
                      NoiseCase{"ThirtyGarbageBytesPerSecondAndLateReplies", 30, 0.1, 30, 0.0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A device that writes without pause (64 KB at a time) must not hold the
// host: each operation gives up within the drain's bound. The device is the
// master side of a pseudo-terminal of our own, written as fast as it takes.
TEST(FloodingDevice, OperationsFailAsFloodWithinTheirBound)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    BoxLink link(OpenSerial(device));
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const std::vector<std::uint8_t> chunk(65536, 0x55);
        while (flooding) {
            pollfd p{master, POLLOUT, 0};
            if (poll(&p, 1, 20) > 0 && write(master, chunk.data(), chunk.size()) < 0 && errno != EAGAIN)
                break;
        }
    });
    const auto bound = std::chrono::milliseconds(link.Timing().FloodLimitMs + link.Timing().LateHorizonMs);
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const LinkError e = link.ReadReg16(103).Error;
        EXPECT_TRUE(e == LinkError::Flood || e == LinkError::Ambiguous) << LinkErrorText(e);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 3 * bound); // generous: a busy machine
    }
    // The flood is only as steady as its thread is scheduled: on a loaded
    // machine (or under a thread checker) it may pause for the few byte
    // times that make the line quiet, and a flush then rightly succeeds.
    // Over several flushes the flood must still be seen.
    int floods = 0;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const LinkError e = link.Flush().Error;
        EXPECT_TRUE(e == LinkError::Flood || e == LinkError::None) << LinkErrorText(e);
        floods += e == LinkError::Flood;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 3 * bound);
    }
    EXPECT_GE(floods, 1);
    flooding = false;
    flood.join();
    link.Close();
    close(master);
}

// The box vanishes in the middle of a measurement and comes back as a new
// pseudo-terminal: under the same path (a link that the new box takes over),
// or under another name that keeps its by-id name.
class Replug : public ::testing::TestWithParam<bool>
{
  protected:
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir = "/tmp/zyntra-replug-" + std::to_string(getpid());
};

TEST_P(Replug, HangUpIsDisconnectedAtOnceAndTheLinkReopens)
{
    const bool byIdentity = GetParam();
    std::filesystem::create_directories(dir + "/by-id");
    const std::string linkPath = dir + "/box";
    const std::string idPath = dir + "/by-id/usb-Zyntra_Box_0042-if00-port0";

    auto first =
        std::make_unique<boxsim::BoxSimulator>(boxsim::Options{.LinkPath = byIdentity ? "" : linkPath});
    std::string error;
    ASSERT_TRUE(first->Start(&error)) << error;
    first->SetSignalConstant(-12);
    std::filesystem::create_symlink(first->DevicePath(), idPath);
    auto serial = std::make_unique<SerialTransport>();
    serial->SetIdentityDir(dir + "/by-id");
    ASSERT_TRUE(serial->Open(byIdentity ? first->DevicePath() : linkPath)) << serial->Port().ErrorText();
    if (byIdentity) {
        EXPECT_EQ(serial->Identity(), idPath);
    }
    BoxLink link(std::move(serial));
    EXPECT_EQ(link.ReadReg16(103).Value, 0xFFF4);

    first->Stop();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReadReg16(103).Error, LinkError::Disconnected);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 150ms); // no reply time-out waited out
    EXPECT_TRUE(link.Disconnected());
    EXPECT_FALSE(link.Reconnect()); // not back yet

    // The new box takes another pseudo-terminal; the old name stays gone.
    boxsim::BoxSimulator blocker; // holds the old number, so the new box cannot reuse it
    ASSERT_TRUE(blocker.Start(&error)) << error;
    boxsim::BoxSimulator second({.LinkPath = byIdentity ? "" : linkPath});
    ASSERT_TRUE(second.Start(&error)) << error;
    second.SetSignalConstant(7);
    std::filesystem::remove(idPath);
    std::filesystem::create_symlink(second.DevicePath(), idPath);
    EXPECT_TRUE(link.Reconnect());
    EXPECT_FALSE(link.Disconnected());
    const LinkResult<std::uint16_t> r = link.ReadReg16(103);
    EXPECT_TRUE(r.Ok()) << LinkErrorText(r.Error);
    EXPECT_EQ(r.Value, 7);
}

INSTANTIATE_TEST_SUITE_P(Return, Replug, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByIdentity" : "SamePath"; });

// Two programs in a row on one port: the first gives up on a reply that comes
// late, past its time-out, and ends; the second opens the port at once. The
// late byte must have come and gone before the second program's first
// request, so it can never be taken for that request's reply.
TEST(TwoOpenersInARow, TheEarlierOnesLateReplyNeverReachesTheNext)
{
    boxsim::BoxSimulator box;
    std::string error;
    ASSERT_TRUE(box.Start(&error)) << error;
    box.SetRegister(20, 0x3412);
    box.SetRegister(21, 0x7856);
    box.SetFaults({.ReplyDelayMs = 260});
    {
        BoxLink first(OpenSerial(box.DevicePath()));
        EXPECT_EQ(first.ReadReg16(20).Error, LinkError::NoReply);
    } // the program ends: its port is closed, its lock gone
    box.SetFaults({});
    BoxLink second(OpenSerial(box.DevicePath()));
    const LinkResult<std::uint16_t> r = second.ReadReg16(21);
    ASSERT_TRUE(r.Ok()) << LinkErrorText(r.Error);
    EXPECT_EQ(r.Value, 0x7856);
    // On the wire: the late reply (0x12) left before the second program asked.
    ExpectLateReplyLeftBeforeAsked(box.Log(), 0x12, 21);
}

} // namespace
} // namespace zyntra::testing
