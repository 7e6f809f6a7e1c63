/*
 * Tests TSerialPortDriver's defaults, the rules its setters keep while closed, the line state it
 * derives from its settings, and, against a simulated device, connecting, polling and packet
 * assembly. A ManualTimer handed out through Services.Timers takes the place of the driver's
 * polling timer, so each test fires the poll itself and can read the timer's interval and restart
 * count. Connected tests start a BoxSimulator, map port number 3 to its device path, and push
 * bytes from the box, waiting until the host sees them before firing a poll. A Ticks function set
 * in Services lets the packet test move time forward exactly.
 */
#include "platform/port_map.h"
#include "platform/tick.h"
#include "platform/timer.h"
#include "serial/serialdrv.h"
#include "sim/box_simulator.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace zyntra {
namespace {

using namespace std::chrono_literals;

// A timer the test fires by hand.
class ManualTimer : public IntervalTimer
{
  public:
    // Keeps every value set, in order, next to the current one that Interval() reports.
    void SetInterval(std::uint32_t ms) override
    {
        interval_ = ms;
        intervals.push_back(ms);
    }
    std::uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool on) override
    {
        // Counts only a change from disabled to enabled, so enabling an already running timer is
        // not a start; a rise of one in starts therefore marks a stop and a restart.
        if (on && !enabled_) ++starts;
        enabled_ = on;
    }
    bool Enabled() const override { return enabled_; }
    // Calls the handler only while enabled and set, as a stopped timer would stay silent, so a
    // poll fired after the driver stops its timer does nothing.
    void Fire()
    {
        if (enabled_ && OnTimer) OnTimer();
    }
    std::vector<std::uint32_t> intervals;
    int starts = 0;

  private:
    std::uint32_t interval_ = 0;
    bool enabled_ = false;
};

class SerialDriverTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The driver keeps the unique_ptr while the fixture keeps a raw copy. The pointer is valid
        // only while that driver lives, and each new driver replaces it. Tests read timer right
        // after constructing a driver, so they expect the constructor to ask for its timer.
        services.Timers = [this] {
            auto t = std::make_unique<ManualTimer>();
            timer = t.get();
            return t;
        };
    }
    // Stays null until a driver asks the factory for a timer.
    ManualTimer* timer = nullptr;
    Services services;
};

TEST_F(SerialDriverTest, DefaultsAreThoseOfTheComponent)
{
    TSerialPortDriver d(services);
    EXPECT_EQ(d.Port(), pnCOM2);
    // The escaped literal is the device-namespace form \\.\COM2 that a numbered port produces.
    EXPECT_EQ(d.PortName(), "\\\\.\\COM2");
    EXPECT_EQ(d.BaudRate(), br9600);
    EXPECT_EQ(d.BaudRateValue(), 9600u);
    EXPECT_EQ(d.DataBits(), db8BITS);
    EXPECT_EQ(d.StopBits(), sb1BITS);
    EXPECT_EQ(d.Parity(), ptNONE);
    EXPECT_EQ(d.HwFlow(), hfNONERTSON);
    EXPECT_EQ(d.SwFlow(), sfNONE);
    EXPECT_EQ(d.InBufSize(), 2048u);
    EXPECT_EQ(d.OutBufSize(), 2048u);
    // -1 here stands for no packet size and no packet time-out, as the zero cases below show.
    EXPECT_EQ(d.PacketSize(), -1);
    EXPECT_EQ(d.PacketTimeout(), -1);
    EXPECT_EQ(d.PacketMode(), pmDiscard);
    EXPECT_EQ(d.PollingDelay(), 50);
    EXPECT_TRUE(d.EnableDTROnOpen());
    EXPECT_EQ(d.OutputTimeout(), 500);
    EXPECT_EQ(d.InputTimeout(), 200u);
    EXPECT_FALSE(d.CheckLineStatus());
    EXPECT_FALSE(d.Connected());
    // The timer already exists but only runs once connected.
    EXPECT_FALSE(timer->Enabled());
}

// One row of the parameterised table: Name labels the case, Act changes a fresh closed driver,
// Check asserts on it afterwards.
struct SetterCase
{
    const char* Name;
    std::function<void(TSerialPortDriver&)> Act;
    std::function<void(const TSerialPortDriver&)> Check;
};

// Without this, gtest would print the row's raw bytes in failure messages rather than its name.
void PrintTo(const SetterCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SetterRules : public SerialDriverTest, public ::testing::WithParamInterface<SetterCase>
{
};

TEST_P(SetterRules, WhileClosed)
{
    TSerialPortDriver d(services);
    GetParam().Act(d);
    GetParam().Check(d);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetterRules,
    ::testing::Values(SetterCase{"PortNamesTheDevice", [](auto& d) { d.SetPort(pnCOM5); },
                                 [](const auto& d) {
                                     EXPECT_EQ(d.Port(), pnCOM5);
                                     EXPECT_EQ(d.PortName(), "\\\\.\\COM5");
                                 }},
                      SetterCase{"PortNameMakesPortCustom",
                                 [](auto& d) {
                                     d.SetPort(pnCOM5);
                                     // Giving a name after choosing a numbered port turns Port
                                     // into pnCustom and keeps the given name.
                                     d.SetPortName("/dev/ttyUSB0");
                                 },
                                 [](const auto& d) {
                                     EXPECT_EQ(d.Port(), pnCustom);
                                     EXPECT_EQ(d.PortName(), "/dev/ttyUSB0");
                                 }},
                      SetterCase{"PortCustomKeepsTheName",
                                 [](auto& d) {
                                     d.SetPortName("/dev/x");
                                     // Choosing pnCustom keeps the name already set rather than
                                     // building one from a number.
                                     d.SetPort(pnCustom);
                                 },
                                 [](const auto& d) { EXPECT_EQ(d.PortName(), "/dev/x"); }},
                      SetterCase{"BaudRateSetsItsValue", [](auto& d) { d.SetBaudRate(br115200); },
                                 [](const auto& d) { EXPECT_EQ(d.BaudRateValue(), 115200u); }},
                      SetterCase{"BaudRateCustomKeepsTheValue",
                                 [](auto& d) {
                                     d.SetBaudRate(br300);
                                     // brCustom keeps the numeric value of the rate chosen before
                                     // it, here 300.
                                     d.SetBaudRate(brCustom);
                                 },
                                 [](const auto& d) { EXPECT_EQ(d.BaudRateValue(), 300u); }},
                      SetterCase{"BaudRateValueMakesRateCustom", [](auto& d) { d.SetBaudRateValue(31250); },
                                 [](const auto& d) {
                                     EXPECT_EQ(d.BaudRate(), brCustom);
                                     EXPECT_EQ(d.BaudRateValue(), 31250u);
                                 }},
                      SetterCase{"InBufSizeClampedLow", [](auto& d) { d.SetInBufSize(50); },
                                 [](const auto& d) { EXPECT_EQ(d.InBufSize(), 128u); }},
                      SetterCase{"InBufSizeClampedHigh", [](auto& d) { d.SetInBufSize(20000); },
                                 [](const auto& d) { EXPECT_EQ(d.InBufSize(), 8192u); }},
                      SetterCase{"OutBufSizeClamped",
                                 [](auto& d) {
                                     // Buffer sizes are held to 128 to 8192, so 1 becomes 128 and
                                     // 9000 becomes 8192.
                                     d.SetOutBufSize(1);
                                     EXPECT_EQ(d.OutBufSize(), 128u);
                                     d.SetOutBufSize(9000);
                                 },
                                 [](const auto& d) { EXPECT_EQ(d.OutBufSize(), 8192u); }},
                      SetterCase{"PacketSizeAboveBufferEnlargesIt", [](auto& d) { d.SetPacketSize(4096); },
                                 [](const auto& d) {
                                     // A packet larger than the 2048 input buffer grows the buffer
                                     // to the packet's size.
                                     EXPECT_EQ(d.PacketSize(), 4096);
                                     EXPECT_EQ(d.InBufSize(), 4096u);
                                 }},
                      SetterCase{"PacketSizeBeyondLargestBufferIsHeldToIt",
                                 [](auto& d) { d.SetPacketSize(20000); },
                                 [](const auto& d) {
                                     // 20000 exceeds the 8192 ceiling, so the packet size and the
                                     // buffer both stop at 8192.
                                     EXPECT_EQ(d.PacketSize(), 8192);
                                     EXPECT_EQ(d.InBufSize(), 8192u);
                                 }},
                      SetterCase{"PacketSizeZeroMeansNone",
                                 [](auto& d) {
                                     d.SetPacketSize(16);
                                     // Zero clears an earlier packet size rather than storing 0.
                                     d.SetPacketSize(0);
                                 },
                                 [](const auto& d) { EXPECT_EQ(d.PacketSize(), -1); }},
                      SetterCase{"PacketSizeSurvivesSmallerBuffer",
                                 [](auto& d) {
                                     d.SetPacketSize(300);
                                     d.SetInBufSize(200); // the packet size is set again and enlarges it back
                                 },
                                 [](const auto& d) {
                                     // 200 lies above the 128 floor, so the 300 comes from the
                                     // packet size and not from clamping.
                                     EXPECT_EQ(d.PacketSize(), 300);
                                     EXPECT_EQ(d.InBufSize(), 300u);
                                 }},
                      SetterCase{"PacketTimeoutBelowPollingDelay", [](auto& d) { d.SetPacketTimeout(10); },
                                 [](const auto& d) { EXPECT_EQ(d.PacketTimeout(), 70); }},
                      SetterCase{"PacketTimeoutZeroMeansNone",
                                 [](auto& d) {
                                     // Zero clears the 500 set before, leaving -1.
                                     d.SetPacketTimeout(500);
                                     d.SetPacketTimeout(0);
                                 },
                                 [](const auto& d) { EXPECT_EQ(d.PacketTimeout(), -1); }},
                      SetterCase{"PacketTimeoutStored", [](auto& d) { d.SetPacketTimeout(50); },
                                 [](const auto& d) { EXPECT_EQ(d.PacketTimeout(), 50); }},
                      SetterCase{"PollingDelayAtLeastFive", [](auto& d) { d.SetPollingDelay(2); },
                                 [](const auto& d) { EXPECT_EQ(d.PollingDelay(), 5); }},
                      SetterCase{"PollingDelaySetsPacketTimeoutAgain",
                                 [](auto& d) {
                                     // The numbers fit this rule: a time-out below the polling
                                     // delay becomes 1.4 times that delay. Here 100 is under the
                                     // new 200 and becomes 280, and 10 under the default 50
                                     // becomes 70. A time-out equal to the delay, as 50, is kept.
                                     d.SetPacketTimeout(100);
                                     d.SetPollingDelay(200);
                                 },
                                 [](const auto& d) { EXPECT_EQ(d.PacketTimeout(), 280); }},
                      SetterCase{"PollingDelayLeavesNoTimeoutAlone", [](auto& d) { d.SetPollingDelay(200); },
                                 [](const auto& d) { EXPECT_EQ(d.PacketTimeout(), -1); }},
                      SetterCase{"PlainStores",
                                 [](auto& d) {
                                     // These setters store their values without changing any other
                                     // setting.
                                     d.SetDataBits(db7BITS);
                                     d.SetStopBits(sb2BITS);
                                     d.SetParity(ptMARK);
                                     d.SetHwFlow(hfRTSCTS);
                                     d.SetSwFlow(sfXONXOFF);
                                     d.SetPacketMode(pmPass);
                                     d.SetEnableDTROnOpen(false);
                                     d.SetOutputTimeout(7);
                                     d.SetInputTimeout(9);
                                     d.SetCheckLineStatus(true);
                                 },
                                 [](const auto& d) {
                                     EXPECT_EQ(d.DataBits(), db7BITS);
                                     EXPECT_EQ(d.StopBits(), sb2BITS);
                                     EXPECT_EQ(d.Parity(), ptMARK);
                                     EXPECT_EQ(d.HwFlow(), hfRTSCTS);
                                     EXPECT_EQ(d.SwFlow(), sfXONXOFF);
                                     EXPECT_EQ(d.PacketMode(), pmPass);
                                     EXPECT_FALSE(d.EnableDTROnOpen());
                                     EXPECT_EQ(d.OutputTimeout(), 7);
                                     EXPECT_EQ(d.InputTimeout(), 9u);
                                     EXPECT_TRUE(d.CheckLineStatus());
                                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SerialDriverTest, StoredSettingsOfTheWindowGiveOnlyBinaryMode)
{
    TSerialPortDriver d(services);
    // No flow control and no DTR, so every handshake flag and enable flag should be clear.
    d.SetHwFlow(hfNONE);
    d.SetEnableDTROnOpen(false);
    const TLineState s = d.LineState();
    EXPECT_TRUE(s.fBinary);
    EXPECT_FALSE(s.DtrEnable || s.RtsEnable || s.RtsHandshake || s.fOutxCtsFlow || s.fOutX || s.fInX ||
                 s.fParity);
    EXPECT_EQ(s.BaudRate, 9600u);
    EXPECT_EQ(s.ByteSize, 8);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.StopBits, 0);
    // Both limits come out at 512 for the default settings.
    EXPECT_EQ(s.XonLim, 512u);
    EXPECT_EQ(s.XoffLim, 512u);
    // 17 and 19 are the standard XON and XOFF control characters.
    EXPECT_EQ(s.XonChar, 17);
    EXPECT_EQ(s.XoffChar, 19);

    d.SetHwFlow(hfRTSCTS);
    d.SetSwFlow(sfXONXOFF);
    d.SetParity(ptEVEN); // parity checking stays off whatever Parity says
    d.SetDataBits(db5BITS);
    d.SetStopBits(sb1HALFBITS);
    const TLineState f = d.LineState();
    EXPECT_TRUE(f.RtsHandshake && f.fOutxCtsFlow && f.fOutX && f.fInX);
    // RtsEnable stays off even when RTS handshaking is on.
    EXPECT_FALSE(f.RtsEnable || f.fParity);
    // Enumerations map to numeric codes: ptEVEN gives 2, sb1HALFBITS gives 1 and sb1BITS gives 0.
    EXPECT_EQ(f.Parity, 2);
    EXPECT_EQ(f.ByteSize, 5);
    EXPECT_EQ(f.StopBits, 1);
}

TEST_F(SerialDriverTest, PacketTimeFollowsTheRate)
{
    TSerialPortDriver d(services);
    d.SetPacketSize(96);
    EXPECT_EQ(d.PacketTime(), 100u); // 96 bytes at 960 bytes per second
    d.SetBaudRate(br115200);
    EXPECT_EQ(d.PacketTime(), 8u); // 8.33 rounded
    // At 4800 baud, 10 bits per byte give 480 bytes per second, so 96 bytes take 200 ms.
    d.SetBaudRateValue(4800);
    EXPECT_EQ(d.PacketTime(), 200u);
    // A zero rate yields 0 rather than a time.
    d.SetBaudRateValue(0);
    EXPECT_EQ(d.PacketTime(), 0u);
}

class ConnectedDriver : public SerialDriverTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp must run first so that the timer factory is in place before any driver
        // exists.
        SerialDriverTest::SetUp();
        std::string error;
        // ASSERT inside SetUp ends the test if the simulator cannot start, and the error text
        // explains why.
        ASSERT_TRUE(box.Start(&error)) << error;
        // Maps port number 3 to the simulator, so pnCOM3 opens the box's device.
        services.Ports.SetPath(3, box.DevicePath());
    }
    // Sends bytes from the box and waits until the host can read them all.
    void Send(const std::vector<std::uint8_t>& bytes, TSerialPortDriver& d)
    {
        // Counts from the bytes already waiting, so data left unread earlier does not end the wait
        // too soon. The wait lasts at most about 200 ms, checking each millisecond.
        const std::size_t before = d.ComPort().BytesWaiting();
        box.SendUnsolicited(bytes);
        for (int i = 0; i < 200 && d.ComPort().BytesWaiting() < before + bytes.size(); ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(d.ComPort().BytesWaiting(), before + bytes.size());
    }
    boxsim::BoxSimulator box;
};

TEST_F(ConnectedDriver, ConnectOpensConfiguresAndPolls)
{
    TSerialPortDriver d(services);
    d.SetPort(pnCOM3);
    d.SetPollingDelay(20);
    ASSERT_TRUE(d.Connect());
    EXPECT_TRUE(d.Connected());
    // A second Connect while connected still reports success.
    EXPECT_TRUE(d.Connect()); // already connected
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 20u);

    // Settings that cannot change while connected are ignored.
    d.SetPort(pnCOM7);
    d.SetPortName("/dev/other");
    d.SetInBufSize(4096);
    d.SetOutBufSize(4096);
    EXPECT_EQ(d.Port(), pnCOM3);
    EXPECT_EQ(d.InBufSize(), 2048u);
    EXPECT_EQ(d.OutBufSize(), 2048u);
    d.SetPacketSize(4000); // the buffer cannot grow now
    // While connected, the packet size is held to the 2048 buffer that is already allocated.
    EXPECT_EQ(d.PacketSize(), 2048);

    // Line settings are applied at once.
    d.SetBaudRate(br19200);
    d.SetStopBits(sb2BITS);
    SerialLineSettings line;
    // Reading the line back from the port shows the new rate and stop bits reached the device, not
    // just the stored fields.
    ASSERT_TRUE(d.ComPort().GetLine(line));
    EXPECT_EQ(line.BaudRate, 19200u);
    EXPECT_EQ(line.StopBits, SerialStopBits::Two);

    // A new polling delay restarts the timer with the new period.
    const int starts = timer->starts;
    // A new delay sets the interval and starts the timer once more.
    d.SetPollingDelay(30);
    EXPECT_EQ(timer->Interval(), 30u);
    EXPECT_EQ(timer->starts, starts + 1);

    // The port is ours alone.
    SerialPort other;
    // A second opener is refused while the driver holds the device.
    EXPECT_FALSE(other.Open(box.DevicePath()));

    d.Disconnect();
    EXPECT_FALSE(d.Connected());
    EXPECT_FALSE(timer->Enabled());
    // Once closed, applying settings and flushing report failure.
    EXPECT_FALSE(d.ApplySettings());
    EXPECT_FALSE(d.FlushBuffers(true, true));
    // Disconnect has released the device.
    EXPECT_TRUE(other.Open(box.DevicePath()));
}

TEST_F(ConnectedDriver, ConnectFailsOnMissingOrHeldPort)
{
    TSerialPortDriver d(services);
    d.SetPortName("/dev/zyntra-no-such-port");
    EXPECT_FALSE(d.Connect());
    // A path that does not exist gives Missing, while a device held elsewhere gives Busy.
    EXPECT_EQ(d.ComPort().LastError(), SerialError::Missing);
    EXPECT_FALSE(timer->Enabled());

    SerialPort holder;
    ASSERT_TRUE(holder.Open(box.DevicePath()));
    d.SetPortName(box.DevicePath());
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(d.ComPort().LastError(), SerialError::Busy);

    // A rate the device refuses closes the port again.
    holder.Close();
    d.SetBaudRateValue(0);
    EXPECT_FALSE(d.Connect());
    EXPECT_FALSE(d.Connected());
}

TEST_F(ConnectedDriver, DataIsHandedOverAsItComes)
{
    TSerialPortDriver d(services);
    d.SetPort(pnCOM3);
    std::vector<std::uint8_t> got;
    // The handler gets the driver as sender and a pointer that holds size bytes.
    d.OnReceiveData = [&](TSerialPortDriver* sender, const void* data, std::uint32_t size) {
        EXPECT_EQ(sender, &d);
        const auto* p = static_cast<const std::uint8_t*>(data);
        got.insert(got.end(), p, p + size);
    };
    ASSERT_TRUE(d.Connect());
    timer->Fire();
    // A poll with nothing waiting calls no handler.
    EXPECT_TRUE(got.empty());
    Send({1, 2, 3, 4, 5}, d);
    timer->Fire();
    EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(ConnectedDriver, PacketsAreAssembledAndShortOnesTimedOut)
{
    for (const TPacketMode mode : {pmPass, pmDiscard}) {
        std::uint32_t now = 1000;
        // A new driver, and with it a new timer, is made in each pass, while now is read by
        // reference at every call.
        services.Ticks = [&now] { return now; };
        TSerialPortDriver d(services);
        d.SetPort(pnCOM3);
        d.SetPollingDelay(10);
        d.SetPacketSize(4);
        // 100 is above the polling delay of 10, so it is stored unchanged.
        d.SetPacketTimeout(100);
        d.SetPacketMode(mode);
        std::vector<std::vector<std::uint8_t>> packets;
        d.OnReceivePacket = [&](TSerialPortDriver*, const void* data, std::uint32_t size) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            packets.emplace_back(p, p + size);
        };
        ASSERT_TRUE(d.Connect());

        Send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, d);
        // One poll cuts the ten bytes into two whole packets of 4, and bytes 9 and 10 stay
        // pending.
        timer->Fire();
        ASSERT_EQ(packets.size(), 2u);
        EXPECT_EQ(packets[0], (std::vector<std::uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(packets[1], (std::vector<std::uint8_t>{5, 6, 7, 8}));

        // The rest waits for its packet to fill ...
        timer->Fire(); // the incomplete packet's start is noted
        // Exactly 100 ms after the start equals the time-out, and it must be exceeded before the
        // short packet is ended.
        now += 100;
        timer->Fire(); // not more than the time-out yet
        EXPECT_EQ(packets.size(), 2u);
        Send({11, 12}, d);
        // The two pending bytes and the two new ones fill a packet of 4.
        timer->Fire();
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_EQ(packets[2], (std::vector<std::uint8_t>{9, 10, 11, 12}));

        // ... or, past the time-out, goes as a short packet (pmPass) or is dropped.
        Send({13}, d);
        timer->Fire();
        // 101 ms is past the 100 ms time-out, so the next poll ends the one-byte packet.
        now += 101;
        timer->Fire();
        if (mode == pmPass) {
            ASSERT_EQ(packets.size(), 4u);
            EXPECT_EQ(packets[3], std::vector<std::uint8_t>{13});
        } else {
            EXPECT_EQ(packets.size(), 3u);
        }
        // In both modes the byte has been read from the port, whether it was passed on or dropped.
        EXPECT_EQ(d.ComPort().BytesWaiting(), 0u);
        // Closes the port so the next pass can open it again.
        d.Disconnect();
    }
}

TEST_F(ConnectedDriver, PollingAfterDisconnectInsideAHandlerStops)
{
    TSerialPortDriver d(services);
    d.SetPort(pnCOM3);
    d.SetPacketSize(2);
    int calls = 0;
    d.OnReceivePacket = [&](TSerialPortDriver* sender, const void*, std::uint32_t) {
        ++calls;
        sender->Disconnect();
    };
    ASSERT_TRUE(d.Connect());
    Send({1, 2, 3, 4, 5, 6}, d);
    timer->Fire();
    // After the handler disconnects, the two further packets that were waiting are not delivered
    // in the same poll.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(d.Connected());
}

// A handler that reconnects with a smaller packet and buffer: what follows is
// cut to the new size, never read with the old one into the smaller buffer.
TEST_F(ConnectedDriver, HandlerThatShrinksThePacketGetsTheNewSizeAtOnce)
{
    TSerialPortDriver d(services);
    d.SetPort(pnCOM3);
    // At 1000 bytes the packet fits within the default 2048 buffer.
    d.SetPacketSize(1000);
    std::vector<std::uint32_t> sizes;
    d.OnReceivePacket = [&](TSerialPortDriver* sender, const void*, std::uint32_t size) {
        sizes.push_back(size);
        // Only the first packet reconnects; later calls just record their size, so the handler
        // does not re-enter Connect.
        if (sizes.size() > 1) return;
        sender->Disconnect();
        sender->SetPacketSize(100);
        // kMinBufSize is smaller than the old 1000-byte packet, so reading with the old size into
        // this buffer would overrun it.
        sender->SetInBufSize(TSerialPortDriver::kMinBufSize);
        ASSERT_TRUE(sender->Connect());
        // The box sends 1000 bytes after the reconnect, which should arrive as ten packets of 100.
        Send(std::vector<std::uint8_t>(1000, 7), *sender);
    };
    ASSERT_TRUE(d.Connect());
    Send(std::vector<std::uint8_t>(2000, 1), d);
    // One poll delivers all eleven packets, so polling goes on in the same pass with the size the
    // handler set.
    timer->Fire();
    std::vector<std::uint32_t> expected(11, 100);
    expected[0] = 1000;
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(d.InBufSize(), TSerialPortDriver::kMinBufSize);
}

} // namespace
} // namespace zyntra
