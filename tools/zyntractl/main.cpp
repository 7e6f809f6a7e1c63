// zyntractl: reads and writes the controller box's registers from a shell.
//
//   zyntractl [PORT] COMMAND...
//   PORT:    --port PATH | --com1 [PATH] | --com2 [PATH] | --simulate
//   COMMAND: read ADDR | write ADDR VALUE | read32 ADDR | write32 ADDR VALUE
//
// Several commands run in turn over one open port (so a write can be read
// back from the built-in simulated box). Every argument is checked before the
// port is opened: a bad one sends nothing.
#include "arguments.h"
#include "boxsim/boxsim.h"
#include "device/register_protocol.h"
#include "device/serial_line.h"
#include "platform/port_map.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace zyntra;
using namespace zyntra::ctl;

// Exit statuses, so that scripts can tell the causes apart.
enum Exit : int
{
    kExitOk = 0,
    kExitOther = 1,
    kExitUsage = 2,
    kExitMissing = 3,
    kExitBusy = 4,
    kExitPermission = 5,
    kExitNoReply = 6,
    kExitRefused = 7,
};

void Usage(FILE* out)
{
    std::fputs("usage: zyntractl [PORT] COMMAND...\n"
               "PORT (default --com1):\n"
               "  --port PATH      the serial device at PATH\n"
               "  --com1 [PATH]    COM1 (/dev/ttyS0, or PATH)\n"
               "  --com2 [PATH]    COM2 (/dev/ttyS1, or PATH)\n"
               "  --simulate       a simulated controller box, built in\n"
               "COMMAND (run in turn; numbers decimal, 0x.. or $..):\n"
               "  read ADDR             16-bit register, ADDR 0..127\n"
               "  write ADDR VALUE      VALUE 0..65535 (or -32768..-1)\n"
               "  read32 ADDR           registers ADDR (low word) and ADDR+1, ADDR 0..126\n"
               "  write32 ADDR VALUE    VALUE 0..4294967295 (or -2147483648..-1)\n"
               "exit status: 0 success, 2 bad arguments, 3 device missing, 4 port busy,\n"
               "  5 permission denied, 6 no reply, 7 write refused, 1 other failure\n",
               out);
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "zyntractl: %s\n", message.c_str());
    Usage(stderr);
    return kExitUsage;
}

std::string Hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%X", static_cast<unsigned>(v));
    return buf;
}

int OpenFailureExit(SerialError error)
{
    switch (error) {
    case SerialError::Missing:
        return kExitMissing;
    case SerialError::Busy:
        return kExitBusy;
    case SerialError::PermissionDenied:
        return kExitPermission;
    default:
        return kExitOther;
    }
}

int ExchangeFailureExit(const Command& c)
{
    const char* what = c.Kind == Op::Read || c.Kind == Op::Read32 ? "read" : "write";
    switch (LastExchangeFailure()) {
    case ExchangeFailure::NoReply:
        std::fprintf(
            stderr,
            "zyntractl: %s of register %u failed: no reply from the box (is it connected and powered?)\n",
            what, c.Address);
        return kExitNoReply;
    case ExchangeFailure::WriteRefused:
        std::fprintf(stderr, "zyntractl: write of register %u failed: the box refused the write\n",
                     c.Address);
        return kExitRefused;
    case ExchangeFailure::AddressRefused:
        std::fprintf(stderr, "zyntractl: %s of register %u failed: address out of range\n", what, c.Address);
        return kExitUsage;
    case ExchangeFailure::None:
        break;
    }
    std::fprintf(stderr, "zyntractl: %s of register %u failed\n", what, c.Address);
    return kExitOther;
}

int Run(const Command& c)
{
    bool ok = false;
    switch (c.Kind) {
    case Op::Read: {
        const std::uint16_t v = ReadReg16(c.Address, ok);
        if (!ok) return ExchangeFailureExit(c);
        std::printf("%u = %u (%s)", c.Address, v, Hex(v).c_str());
        if (v >= 0x8000) std::printf(", signed %d", static_cast<int>(static_cast<std::int16_t>(v)));
        std::printf("\n");
        return kExitOk;
    }
    case Op::Read32: {
        const std::uint32_t v = ReadReg32(c.Address, ok);
        if (!ok) return ExchangeFailureExit(c);
        std::printf("%u = %lu (%s)\n", c.Address, static_cast<unsigned long>(v), Hex(v).c_str());
        return kExitOk;
    }
    case Op::Write:
        WriteReg16(c.Address, static_cast<std::uint16_t>(c.Value), ok);
        if (!ok) return ExchangeFailureExit(c);
        std::printf("%u := %u (%s) stored\n", c.Address, c.Value, Hex(c.Value).c_str());
        return kExitOk;
    case Op::Write32:
        WriteReg32(c.Address, c.Value, ok);
        if (!ok) return ExchangeFailureExit(c);
        std::printf("%u := %lu (%s) stored\n", c.Address, static_cast<unsigned long>(c.Value),
                    Hex(c.Value).c_str());
        return kExitOk;
    }
    return kExitOther;
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments args = ParseArguments(argc, argv);
    if (args.Help) {
        Usage(stdout);
        return kExitOk;
    }
    if (!args.Error.empty()) return UsageError(args.Error);
    const PortChoice choice = args.Port;
    const std::string& path = args.Path;
    const std::vector<Command>& commands = args.Commands;

    boxsim::BoxSimulator box;
    int index = 0;
    switch (choice) {
    case PortChoice::Simulate: {
        std::string error;
        if (!box.Start(&error)) {
            std::fprintf(stderr, "zyntractl: cannot start the simulated box: %s\n", error.c_str());
            return kExitOther;
        }
        SetPortPath(1, box.DevicePath());
        break;
    }
    case PortChoice::Path:
        SetPortPath(1, path);
        break;
    case PortChoice::Com1:
        if (!path.empty()) SetPortPath(1, path);
        break;
    case PortChoice::Com2:
        index = 1;
        if (!path.empty()) SetPortPath(2, path);
        break;
    }

    if (!StartupOpen(index, {})) {
        std::fprintf(stderr, "zyntractl: %s\n", LastOpenErrorText().c_str());
        return OpenFailureExit(LastOpenError());
    }
    int status = kExitOk;
    for (const Command& c : commands) {
        status = Run(c);
        if (status != kExitOk) break;
    }
    CloseLine();
    return status;
}
