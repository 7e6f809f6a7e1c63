// The simulated box as the host sees it: raw bytes over its pseudo-terminal,
// independent of the host's register protocol.
#include "platform/serial_port.h"
#include "sim/box_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zyntra {
namespace {

using namespace std::chrono_literals;
using boxsim::Direction;
using Bytes = std::vector<std::uint8_t>;

// The checksum is the XOR of the three frame bytes, so flipping any single bit of any of them
// changes it. This is how the refused write further down is built.
std::uint8_t Check(std::uint8_t a, std::uint8_t h, std::uint8_t l)
{
    return static_cast<std::uint8_t>(a ^ h ^ l);
}

// Builds a four-byte write frame: address byte, high byte, low byte, checksum. For example,
// WriteFrame(40, 0x1234) gives 0xA8, 0x12, 0x34 and 0xA8^0x12^0x34 = 0x8E.
Bytes WriteFrame(std::uint8_t address, std::uint16_t value)
{
    // Adding 128 sets the top bit of the address byte, which the box takes as a write. Reads send
    // the bare address.
    const auto a = static_cast<std::uint8_t>(address + 128);
    const auto h = static_cast<std::uint8_t>(value >> 8);
    const auto l = static_cast<std::uint8_t>(value & 0xFF);
    return {a, h, l, Check(a, h, l)};
}

// A box on a pseudo-terminal and the host's end of it.
class BoxSim : public ::testing::Test
{
  protected:
    void SetUp() override { StartWith({}); }

    // The host end is closed before the old box is destroyed and the new one is built with the
    // given options. The host then opens the fresh device path.
    void StartWith(boxsim::Options options)
    {
        host.Close();
        box.reset();
        box.emplace(options);
        std::string error;
        ASSERT_TRUE(box->Start(&error)) << error;
        ASSERT_TRUE(host.Open(box->DevicePath())) << host.ErrorText();
    }

    // Sends the bytes and collects replies until Want of them came or Within passed.
    Bytes Send(const Bytes& bytes, std::size_t want, std::chrono::milliseconds within = 1000ms)
    {
        // Only up to want - got.size() bytes are read per call, so extra bytes stay queued for the
        // next Send. With an empty byte list nothing is written, and the call only waits for bytes
        // that are still coming.
        host.Write(bytes.data(), bytes.size());
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (got.size() < want) {
            // The wait shrinks with the time left, so the whole loop never runs past the deadline,
            // even across several partial reads.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            host.WaitReadable(static_cast<std::uint32_t>(left.count()));
            std::uint8_t buf[64];
            const std::size_t n = host.Read(buf, std::min(sizeof buf, want - got.size()));
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    // Sends the bytes and expects no answer for a while.
    Bytes SendUnanswered(const Bytes& bytes) { return Send(bytes, 1, 60ms); }

    // Asks for the low byte with the address, then for the high byte with 101. For example, 0xEF
    // then 0xBE gives 0xBEEF. A missing byte is recorded as a failure and yields 0.
    std::uint16_t ReadRegister(std::uint8_t address)
    {
        const Bytes low = Send({address}, 1);
        const Bytes high = Send({101}, 1);
        EXPECT_EQ(low.size(), 1u);
        EXPECT_EQ(high.size(), 1u);
        if (low.size() != 1 || high.size() != 1) return 0;
        return static_cast<std::uint16_t>(high[0] * 256 + low[0]);
    }

    // Held in an optional so that StartWith can destroy the box and rebuild it with other options
    // inside one test.
    std::optional<boxsim::BoxSimulator> box;
    SerialPort host;
};

TEST_F(BoxSim, AnswersReadsLowByteFirstAndStoresCheckedWrites)
{
    box->SetRegister(40, 0xBEEF);
    // A read is answered low byte first, and the high byte is sent only when 101 asks for it.
    EXPECT_EQ(Send({40}, 1), Bytes{0xEF});
    EXPECT_EQ(Send({101}, 1), Bytes{0xBE});

    // A stored write is acknowledged with 1, a refused one with 0.
    EXPECT_EQ(Send(WriteFrame(40, 0x1234), 1), Bytes{1});
    EXPECT_EQ(box->Register(40), 0x1234);
    EXPECT_EQ(ReadRegister(40), 0x1234);

    // A wrong checksum is refused and nothing is stored.
    Bytes bad = WriteFrame(40, 0x5678);
    // Flipping the lowest checksum bit leaves the address and value intact, so only the check can
    // cause the refusal.
    bad[3] ^= 0x01;
    EXPECT_EQ(Send(bad, 1), Bytes{0});
    EXPECT_EQ(box->Register(40), 0x1234);

    // The tele/wide command written at 98 is reported at 102.
    EXPECT_EQ(Send(WriteFrame(98, 0x0033), 1), Bytes{1});
    EXPECT_EQ(ReadRegister(102), 0x0033);

    // A read the host gave up on: the next byte that is not 101 starts anew.
    box->SetRegister(6, 0x0607);
    // Register 5's low byte is asked for but never its high byte.
    EXPECT_EQ(Send({5}, 1).size(), 1u);
    EXPECT_EQ(ReadRegister(6), 0x0607);
    // A read's two requests count as one exchange, and so does the abandoned read. That gives read
    // 40, write, read 40, bad write, write 98, read 102, read 5 and read 6: 8 exchanges.
    EXPECT_EQ(box->Exchanges(), 8);
}

TEST_F(BoxSim, LogsEveryByteInOrderWithItsTime)
{
    box->SetRegister(7, 0x0102);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadRegister(7), 0x0102);
    // The host may hold the last reply before the box has logged it, so the test waits for all
    // four entries.
    ASSERT_TRUE(box->WaitForLog(4, 500ms));
    const auto log = box->Log();
    ASSERT_EQ(log.size(), 4u);
    const Direction dirs[] = {Direction::FromHost, Direction::ToHost, Direction::FromHost, Direction::ToHost};
    const std::uint8_t bytes[] = {7, 0x02, 101, 0x01};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log[i].Dir, dirs[i]) << i;
        EXPECT_EQ(log[i].Byte, bytes[i]) << i;
        // Times must not go backwards, and the first one is no earlier than the moment before the
        // read began.
        EXPECT_GE(log[i].At, i ? log[i - 1].At : before) << i;
    }
    box->ClearLog();
    EXPECT_TRUE(box->Log().empty());
}

// Faults that change what the box answers. Each step sends bytes and expects
// the given reply (empty: no reply at all).
struct Step
{
    Bytes Sent;
    Bytes Reply;
};
struct FaultCase
{
    const char* Name;
    boxsim::Faults Faults;
    std::vector<Step> Steps;
    // Shows whether the case's writes were stored or refused.
    std::uint16_t Register5After; // register 5 starts at 0x0A0B
};

// Gives the test runner the case's name for its messages instead of a dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

class BoxSimFaults : public BoxSim, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(BoxSimFaults, AnswersAsTheFaultSays)
{
    const FaultCase& c = GetParam();
    box->SetRegister(5, 0x0A0B);
    box->SetFaults(c.Faults);
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        const Step& s = c.Steps[i];
        const Bytes got = s.Reply.empty() ? SendUnanswered(s.Sent) : Send(s.Sent, s.Reply.size());
        EXPECT_EQ(got, s.Reply) << "step " << i;
    }
    EXPECT_EQ(box->Register(5), c.Register5After);
}

// In SilentAfterTwoExchanges the write is the first exchange and the read of 0x2222 the second.
// FirstByteOnly leaves 101 unanswered, yet the next 5 starts a fresh read and writes still
// succeed. NakWrites refuses every write but answers reads.
INSTANTIATE_TEST_SUITE_P(
    Faults, BoxSimFaults,
    ::testing::Values(
        FaultCase{"WellBehaved", {}, {{{5}, {0x0B}}, {{101}, {0x0A}}, {WriteFrame(5, 0x1111), {1}}}, 0x1111},
        FaultCase{"Silent", {.Silent = true}, {{{5}, {}}, {{101}, {}}, {WriteFrame(5, 0x1111), {}}}, 0x0A0B},
        FaultCase{"SilentAfterOneExchange",
                  {.SilentAfter = 1},
                  {{{5}, {0x0B}}, {{101}, {0x0A}}, {{5}, {}}, {{101}, {}}, {WriteFrame(5, 0x1111), {}}},
                  0x0A0B},
        FaultCase{"SilentAfterTwoExchanges",
                  {.SilentAfter = 2},
                  {{WriteFrame(5, 0x2222), {1}}, {{5}, {0x22}}, {{101}, {0x22}}, {{5}, {}}},
                  0x2222},
        FaultCase{"FirstByteOnly",
                  {.FirstByteOnly = true},
                  {{{5}, {0x0B}}, {{101}, {}}, {{5}, {0x0B}}, {WriteFrame(5, 0x1111), {1}}},
                  0x1111},
        FaultCase{"NakWrites",
                  {.NakWrites = true},
                  {{WriteFrame(5, 0x1111), {0}}, {{5}, {0x0B}}, {{101}, {0x0A}}},
                  0x0A0B}),
    [](const auto& info) { return std::string(info.param.Name); });

// The result is in milliseconds as a fraction, and it is positive when b was logged after a.
double MsBetween(const boxsim::LoggedByte& a, const boxsim::LoggedByte& b)
{
    return std::chrono::duration<double, std::milli>(b.At - a.At).count();
}

TEST_F(BoxSim, DelayedRepliesLeaveLate)
{
    // The reply to a request leaves only 300 ms after it arrived.
    box->SetFaults({.ReplyDelayMs = 300});
    EXPECT_TRUE(SendUnanswered({5}).empty()); // not within 60 ms ...
    // Nothing is written here; the call only collects the late reply within the default second.
    EXPECT_EQ(Send({}, 1).size(), 1u);        // ... but later
    const auto log = box->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_GE(MsBetween(log[0], log[1]), 300.0);
}

TEST_F(BoxSim, GarbageFollowsEveryExchangeAfterItsReply)
{
    box->SetRegister(5, 0x0A0B);
    // After each completed exchange the two garbage bytes follow the reply 30 ms later. A read's
    // low byte alone does not complete an exchange, so no garbage follows it.
    box->SetFaults({.Garbage = {0xAA, 0xBB}, .GarbageDelayMs = 30});
    EXPECT_EQ(Send({5}, 1), Bytes{0x0B});
    EXPECT_EQ(Send({101}, 3), (Bytes{0x0A, 0xAA, 0xBB}));
    EXPECT_EQ(Send(WriteFrame(5, 0x1111), 3), (Bytes{1, 0xAA, 0xBB}));
    // The reply first, then the garbage after its delay.
    const auto log = box->Log();
    // The log holds 5, 0x0B, 101, 0x0A, 0xAA, 0xBB, then the four write bytes, 1, 0xAA, 0xBB.
    // Indices 3→4 and 10→11 are each reply and the garbage after it.
    ASSERT_EQ(log.size(), 13u);
    EXPECT_GE(MsBetween(log[3], log[4]), 30.0);
    EXPECT_GE(MsBetween(log[10], log[11]), 30.0);

    // Sent unasked, at any time.
    box->SetFaults({});
    // The faults are cleared first, so the only byte that can arrive is the unsolicited one.
    box->SendUnsolicited({0x55});
    EXPECT_EQ(Send({}, 1), Bytes{0x55});
}

TEST_F(BoxSim, HangsUpAfterTheLastServedExchange)
{
    // The box serves one exchange, then hangs up.
    box->SetFaults({.HangUpAfter = 1});
    EXPECT_TRUE(box->Running());
    box->SetRegister(5, 0x0A0B);
    EXPECT_EQ(ReadRegister(5), 0x0A0B);
    // The hang-up is polled for up to about a second rather than expected at once.
    for (int i = 0; i < 200 && box->Running(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(box->Running());
    // The device is gone for the host: nothing comes, and waiting does not spin.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(host.WaitReadable(30));
    // WaitReadable must actually wait on a hung-up device instead of returning at once.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 25ms);
    EXPECT_TRUE(SendUnanswered({5}).empty());
}

TEST_F(BoxSim, ByteTimeDelaysEveryReplyByte)
{
    // Each reply byte leaves only after the transmission time of one byte.
    StartWith({.ByteTime = true});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadRegister(1), 0x20);
    const auto log = box->Log();
    ASSERT_EQ(log.size(), 12u);
    // Even entries are host requests, and each is followed by its delayed reply.
    for (std::size_t i = 0; i < log.size(); i += 2) {
        ASSERT_EQ(log[i].Dir, Direction::FromHost);
        EXPECT_GE(MsBetween(log[i], log[i + 1]), 1.0) << i; // 1.04 ms at 9600 baud
    }
}

TEST_F(BoxSim, LogKeepsTheNewestBytesInARing)
{
    // The log ring holds only the newest 8 bytes.
    StartWith({.LogCapacity = 8});
    for (std::uint8_t address = 1; address <= 6; ++address)
        ReadRegister(address); // 4 bytes each: request, low byte, 101, high byte
    // The host may read the last reply a moment before the box logs it.
    for (int i = 0; i < 100 && box->LogFrom(0).Next < 24; ++i)
        std::this_thread::sleep_for(5ms);
    // Six reads of 4 bytes make 24. The ring keeps the reads of 5 and 6, so index 0 is request 5
    // and index 4 is request 6.
    const auto log = box->Log();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].Byte, 5);
    EXPECT_EQ(log[4].Byte, 6);

    const auto all = box->LogFrom(0);
    // Skipped counts the 16 bytes older than the ring. Next is the running number of the following
    // byte, 24.
    EXPECT_EQ(all.Skipped, 16u);
    EXPECT_EQ(all.Bytes.size(), 8u);
    EXPECT_EQ(all.Next, 24u);
    // From 22 the ring gives entries 22 and 23: the last read's 101 and its high byte.
    const auto tail = box->LogFrom(22);
    EXPECT_EQ(tail.Skipped, 0u);
    ASSERT_EQ(tail.Bytes.size(), 2u);
    EXPECT_EQ(tail.Bytes[0].Byte, 101);

    box->ClearLog();
    // Clearing empties the ring but keeps the numbering, so a new read's bytes are numbered 24 to
    // 27.
    EXPECT_TRUE(box->LogFrom(24).Bytes.empty());
    ReadRegister(1);
    ASSERT_TRUE(box->WaitForLog(4, 500ms));
    const auto after = box->LogFrom(24);
    ASSERT_EQ(after.Bytes.size(), 4u);
    EXPECT_EQ(after.Bytes[0].Byte, 1);
    EXPECT_EQ(after.Next, 28u);
}

// A host that floods the box faster than replies can leave at 9600 baud:
// what waits is bounded, the rest dropped and counted, and once the queue has
// drained the box answers the next request with its own reply.
TEST_F(BoxSim, RepliesToAFloodAreBoundedAndCounted)
{
    StartWith({.ByteTime = true, .MaxQueuedReplies = 16});
    // 500 is not 101, so each byte abandons the previous read and asks for register 5 again.
    const Bytes flood(500, 5); // each one a new read of register 5
    host.Write(flood.data(), flood.size());
    // Every request ends either as a reply in the log or as a counted drop, so the sum must reach
    // 500.
    const auto accounted = [&] {
        std::size_t sent = 0;
        for (const auto& e : box->Log())
            sent += e.Dir == Direction::ToHost;
        return sent + box->DroppedReplies();
    };
    for (int i = 0; i < 300 && accounted() < flood.size(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(accounted(), flood.size());
    // Replies paced at byte time cannot keep up, and the queue holds 16, so at least half are
    // dropped.
    EXPECT_GE(box->DroppedReplies(), flood.size() / 2);
    std::uint8_t buf[600];
    // Whatever the queue still held is drained until 50 ms pass in silence. That way the next
    // reply can only answer the next request.
    while (host.WaitReadable(50))
        host.Read(buf, sizeof buf);
    EXPECT_EQ(Send({3}, 1), Bytes{0x00}) << "register 3's low byte, no stale reply";
}

TEST_F(BoxSim, SignalAtRegister103)
{
    box->SetSignalConstant(-12);
    // The constant is sent as a 16-bit two's complement: -12 is 0xFFF4, on every read.
    EXPECT_EQ(ReadRegister(103), 0xFFF4);
    EXPECT_EQ(ReadRegister(103), 0xFFF4);

    box->SetSignalValues({1, -2, 300});
    std::vector<std::uint16_t> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(ReadRegister(103));
    // The value list is served in order and starts over: 1, -2 as 0xFFFE, 300, then 1 again.
    EXPECT_EQ(got, (std::vector<std::uint16_t>{1, 0xFFFE, 300, 1}));
}

TEST_F(BoxSim, RandomWalkIsSeededAndStepsSmall)
{
    // Reseeding restarts the walk, so each call gives the walk from its seed.
    auto walk = [this](std::uint64_t seed) {
        box->SetSignalRandomWalk(seed);
        std::vector<int> v;
        for (int i = 0; i < 20; ++i)
            v.push_back(static_cast<std::int16_t>(ReadRegister(103)));
        return v;
    };
    const auto a = walk(7);
    EXPECT_EQ(walk(7), a);
    EXPECT_NE(walk(8), a);
    int previous = 0;
    for (int v : a) {
        // The walk starts from 0, so even the first value stays within 25 of it.
        EXPECT_LE(std::abs(v - previous), 25);
        previous = v;
    }
}

// The box here is never started, except in one test, and only loads files. Each text goes to its
// own numbered file in a fresh temporary folder.
class BoxSimFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char name[] = "/tmp/zyntra-boxsim-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        // Each file is removed first, so that rmdir finds the folder empty.
        for (const auto& f : files)
            unlink(f.c_str());
        rmdir(dir.c_str());
    }
    std::string Write(const std::string& text)
    {
        const std::string path = dir + "/f" + std::to_string(files.size());
        std::ofstream(path) << text;
        files.push_back(path);
        return path;
    }
    std::string dir;
    std::vector<std::string> files;
    boxsim::BoxSimulator box;
};

TEST_F(BoxSimFiles, RegistersLoadFromLines)
{
    std::string error;
    // The text has comments with #, a blank line, leading spaces, 0x hex and $ hex: 0x10 is 16,
    // $7F is 127.
    ASSERT_TRUE(box.LoadRegisters(Write("# factory\n"
                                        "1 100\n"
                                        "\n"
                                        "  0x10   0xBEEF  # hex\n"
                                        "$7F $FFFF\n"),
                                  &error))
        << error;
    EXPECT_EQ(box.Register(1), 100);
    EXPECT_EQ(box.Register(16), 0xBEEF);
    EXPECT_EQ(box.Register(127), 0xFFFF);

    const char* bad[] = {"2 5\n128 1\n", "2 5\n3 65536\n", "2 5\n3\n", "2 5\n3 4 5\n", "2 5\nx 1\n"};
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(box.LoadRegisters(Write(text), &error)) << text;
        EXPECT_NE(error.find(":2:"), std::string::npos) << error; // names the line
        EXPECT_NE(box.Register(2), 5) << "a bad file loads nothing: " << text;
    }
    EXPECT_FALSE(box.LoadRegisters(dir + "/missing", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST_F(BoxSimFiles, SignalValuesLoadFromLines)
{
    std::string error;
    // -32768 becomes 0x8000, +5 is 5 and 0x10 is 16; the fifth read starts the list over.
    ASSERT_TRUE(box.LoadSignalFile(Write("-32768\n# comment\n32767\n+5 # plus\n0x10\n"), &error)) << error;
    ASSERT_TRUE(box.Start(&error)) << error;
    SerialPort host;
    ASSERT_TRUE(host.Open(box.DevicePath()));
    std::vector<std::uint16_t> got;
    for (int i = 0; i < 5; ++i) {
        std::uint8_t b[2] = {};
        for (std::uint8_t request : {std::uint8_t{103}, std::uint8_t{101}}) {
            host.Write(&request, 1);
            ASSERT_TRUE(host.WaitReadable(1000));
            // The index puts the reply to 103 in b[0] and the reply to 101 in b[1].
            ASSERT_EQ(host.Read(&b[request == 101], 1), 1u);
        }
        got.push_back(static_cast<std::uint16_t>(b[1] * 256 + b[0]));
    }
    EXPECT_EQ(got, (std::vector<std::uint16_t>{0x8000, 0x7FFF, 5, 16, 0x8000}));

    // 40000 and -32769 lie outside the signed 16-bit range.
    const char* bad[] = {"1\n40000\n", "1\n-32769\n", "1\nabc\n", "1\n2 3\n"};
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(box.LoadSignalFile(Write(text), &error)) << text;
        EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    }
    EXPECT_FALSE(box.LoadSignalFile(Write("# nothing\n\n"), &error));
    EXPECT_NE(error.find("no values"), std::string::npos) << error;
}

// What no data file is: refused at once with the reason, whichever file
// kind is asked for, rather than read without limit.
TEST_F(BoxSimFiles, DataFilesOutsideTheLimitsAreRefused)
{
    std::string longLine(boxsim::kMaxDataLineLength + 1, '1');
    std::string huge;
    // The loop stops just past kMaxDataFileSize.
    while (huge.size() <= boxsim::kMaxDataFileSize)
        huge += "# a comment line of a file far larger than any data file\n";
    const struct
    {
        std::string path, reason;
    } cases[] = {
        {dir, "is a directory"},
        {"/dev/zero", "not a file"},
        {Write("# a comment\n" + longLine + "\n"), ":2: line longer than"},
        {Write(huge), "larger than"},
    };
    for (const auto& c : cases) {
        // Both loaders must refuse each case with the same reason.
        for (const bool registers : {true, false}) {
            std::string error;
            EXPECT_FALSE(registers ? box.LoadRegisters(c.path, &error) : box.LoadSignalFile(c.path, &error))
                << c.path;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    // A last line without a line break is still read.
    EXPECT_TRUE(box.LoadRegisters(Write("4 44"), nullptr));
    EXPECT_EQ(box.Register(4), 44);
}

TEST(BoxSimLink, ReplacesAnOldLinkButNoFile)
{
    char name[] = "/tmp/zyntra-boxsim-link-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    const std::string link = dir + "/box";
    // A dangling link stands where the box's link goes.
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0);
    {
        boxsim::BoxSimulator box({.LinkPath = link});
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        EXPECT_EQ(box.PublicPath(), link);
        char target[256] = {};
        // The buffer is zeroed and one byte is held back, so the target that readlink writes
        // without a terminator still ends in one.
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(box.DevicePath(), target);
        SerialPort host;
        EXPECT_TRUE(host.Open(link)) << host.ErrorText();
    }
    // Destroying the box removed its link.
    EXPECT_NE(access(link.c_str(), F_OK), 0); // gone with the box

    std::ofstream(link) << "keep me";
    {
        boxsim::BoxSimulator box({.LinkPath = link});
        std::string error;
        // A regular file at the link path is refused, and its content must survive.
        EXPECT_FALSE(box.Start(&error));
        EXPECT_NE(error.find("no symbolic link"), std::string::npos) << error;
    }
    std::ifstream in(link);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    unlink(link.c_str());
    rmdir(dir.c_str());
}

} // namespace
} // namespace zyntra
