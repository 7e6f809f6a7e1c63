// The serial component's packet assembly over a real pseudo-terminal: bytes
// arrive in any amounts, time passes, the packet settings change, and a
// packet handler may reconnect with other sizes. Every packet handed over
// fits the receive buffer and has the packet size of the moment (shorter
// only when a timed-out rest is passed on).
#include "app/manual_timer.h"
#include "fuzz_input.h"
#include "platform/port_map.h"
#include "platform/tick.h"
#include "platform/timer.h"
#include "serial/serialdrv.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace zyntra;

// The far end of the line, open for the whole run; the driver opens the
// other end as COM3 for every input.
struct Line
{
    int master = -1;
    int hold = -1; // keeps the master usable while the driver reconnects
    Line()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ZYNTRA_FUZZ_CHECK(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        char name[128];
        ZYNTRA_FUZZ_CHECK(ptsname_r(master, name, sizeof name) == 0);
        hold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        ZYNTRA_FUZZ_CHECK(hold >= 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        SetPortPath(3, name);
    }
};

Line& TheLine()
{
    static Line line;
    return line;
}

// Sends N bytes to the driver's end and waits until it can read them.
void Send(TSerialPortDriver& d, std::size_t n)
{
    if (!d.Connected()) return;
    const std::size_t before = d.ComPort().BytesWaiting();
    n = std::min<std::size_t>(n, 3000 - std::min<std::size_t>(before, 3000));
    std::string bytes(n, '\x5A');
    const ssize_t sent = ::write(TheLine().master, bytes.data(), bytes.size());
    if (sent <= 0) return;
    for (int i = 0; i < 2000 && d.ComPort().BytesWaiting() < before + static_cast<std::size_t>(sent); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

struct Reconnect
{
    bool armed = false;
    std::int16_t packet = 0;
    std::uint32_t buffer = 0;
    std::size_t send = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static test::ManualTimers timers; // the harness polls by hand
    TheLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every value is read in a statement of its own (see fuzz_input.h).
    fuzz::Input in(data, size);
    fuzz::CallList& log = fuzz::Calls();
    std::uint32_t now = 1000;
    SetTickSource([&now] { return now; });
    TSerialPortDriver d;
    d.SetPort(pnCOM3);
    const int packet = in.Int(-2, 9000);
    const int timeout = in.Int(-1, 300);
    const bool pass = in.Byte() & 1;
    log.Note("SetPacketSize", packet);
    log.Note("SetPacketTimeout", timeout);
    log.Note("SetPacketMode", pass);
    d.SetPacketSize(static_cast<std::int16_t>(packet));
    d.SetPacketTimeout(timeout);
    d.SetPacketMode(pass ? pmPass : pmDiscard);
    Reconnect reconnect;
    const auto check = [&](std::uint32_t n) {
        ZYNTRA_FUZZ_CHECK(n > 0 && n <= d.InBufSize());
        if (d.PacketSize() > 0) {
            ZYNTRA_FUZZ_CHECK(n <= static_cast<std::uint32_t>(d.PacketSize()));
            if (d.PacketMode() == pmDiscard)
                ZYNTRA_FUZZ_CHECK(n == static_cast<std::uint32_t>(d.PacketSize()));
        }
    };
    d.OnReceiveData = [&](TSerialPortDriver*, const void*, std::uint32_t n) { check(n); };
    d.OnReceivePacket = [&](TSerialPortDriver* sender, const void*, std::uint32_t n) {
        check(n);
        if (!reconnect.armed) return;
        reconnect.armed = false;
        sender->Disconnect();
        sender->SetPacketSize(reconnect.packet);
        sender->SetInBufSize(reconnect.buffer);
        ZYNTRA_FUZZ_CHECK(sender->Connect());
        Send(*sender, reconnect.send);
    };
    ZYNTRA_FUZZ_CHECK(d.Connect());

    for (int step = 0; step < 48 && !in.Empty(); ++step) {
        switch (in.Byte() % 6) {
        case 0: {
            const int bytes = in.Int(0, 2500);
            log.Note("Send", bytes);
            Send(d, static_cast<std::size_t>(bytes));
            break;
        }
        case 1: {
            const int ms = in.Int(0, 400);
            log.Note("Wait", ms);
            now += static_cast<std::uint32_t>(ms);
            break;
        }
        case 2:
            log.Note("Poll");
            if (d.PollTimer().OnTimer) d.PollTimer().OnTimer();
            break;
        case 3: {
            const int packetSize = in.Int(-2, 9000);
            log.Note("SetPacketSize", packetSize);
            d.SetPacketSize(static_cast<std::int16_t>(packetSize));
            break;
        }
        case 4: {
            const int packetTimeout = in.Int(-1, 300);
            const bool packetPass = in.Byte() & 1;
            log.Note("SetPacketTimeout", packetTimeout);
            log.Note("SetPacketMode", packetPass);
            d.SetPacketTimeout(packetTimeout);
            d.SetPacketMode(packetPass ? pmPass : pmDiscard);
            break;
        }
        case 5: {
            const int packetSize = in.Int(-2, 9000);
            const int buffer = in.Int(0, 9000);
            const int send = in.Int(0, 2500);
            log.Note("ReconnectOnPacket", packetSize, buffer, send);
            reconnect = {true, static_cast<std::int16_t>(packetSize), static_cast<std::uint32_t>(buffer),
                         static_cast<std::size_t>(send)};
            break;
        }
        }
        if (!d.Connected()) break;
    }
    d.Disconnect();
    SetTickSource({});
    return 0;
}
