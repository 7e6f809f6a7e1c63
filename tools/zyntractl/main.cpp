// zyntractl: reads and writes the controller box's registers from a shell.
//
//   zyntractl [PORT] COMMAND...
//   PORT:    --port PATH | --com1 [PATH] | --com2 [PATH] | --simulate
//   COMMAND: read ADDR | write ADDR VALUE | read32 ADDR | write32 ADDR VALUE
//   or one JOB (jobs.h): vars, get, set, copy-e2prom, backup, restore, measure
//
// Several commands run in turn over one open port (so a write can be read
// back from the built-in simulated box). Every argument is checked before the
// port is opened: a bad one sends nothing.
#include "boxsim/boxsim.h"
#include "zyntractl/jobs.h"
#include "device/box_link.h"
#include "device/serial_transport.h"
#include "platform/port_map.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zyntra;
using namespace zyntra::ctl;

enum class Op
{
    Read,
    Write,
    Read32,
    Write32
};

struct Command
{
    Op Kind;
    std::uint8_t Address;
    std::uint32_t Value;
};

void Usage(FILE* out)
{
    std::fputs("usage: zyntractl [PORT] COMMAND...\n"
               "       zyntractl [PORT] JOB [ARGUMENTS]\n"
               "PORT (default --com1):\n"
               "  --port PATH      the serial device at PATH\n"
               "  --com1 [PATH]    COM1 (/dev/ttyS0, or PATH)\n"
               "  --com2 [PATH]    COM2 (/dev/ttyS1, or PATH)\n"
               "  --simulate       a simulated controller box, built in\n"
               "COMMAND (run in turn; numbers decimal, 0x.. or $..):\n"
               "  read ADDR             16-bit register, ADDR 0..127\n"
               "  write ADDR VALUE      VALUE 0..65535 (or -32768..-1)\n"
               "  read32 ADDR           registers ADDR (low word) and ADDR+1, ADDR 0..126\n"
               "  write32 ADDR VALUE    VALUE 0..4294967295 (or -2147483648..-1)\n",
               out);
    std::fputs(JobsUsage(), out);
    std::fputs(
               "exit status: 0 success, 2 bad arguments, 3 device missing or disconnected,\n"
               "  4 port busy, 5 permission denied, 6 no reply, 7 write refused,\n"
               "  8 unexpected bytes on the line (no value trusted), 9 the device floods the line,\n"
               "  10 value out of range (nothing sent), 1 other failure\n",
               out);
}

bool IsCommand(const std::string& word)
{
    return word == "read" || word == "read32" || word == "write" || word == "write32";
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "zyntractl: %s\n", message.c_str());
    Usage(stderr);
    return kExitUsage;
}

bool ParseAddress(const std::string& text, std::uint64_t max, std::uint8_t& address)
{
    std::uint64_t v = 0;
    if (!boxsim::ParseNumber(text, max, v)) return false;
    address = static_cast<std::uint8_t>(v);
    return true;
}

// Unsigned up to Bits wide, or negative down to -2^(Bits-1) (two's complement).
bool ParseValue(const std::string& text, int bits, std::uint32_t& value)
{
    const std::uint64_t full = (std::uint64_t{1} << bits) - 1;
    if (!text.empty() && text[0] == '-') {
        std::uint64_t magnitude = 0;
        if (!boxsim::ParseNumber(text.substr(1), std::uint64_t{1} << (bits - 1), magnitude)) return false;
        value = static_cast<std::uint32_t>((full + 1 - magnitude) & full);
        return true;
    }
    std::uint64_t v = 0;
    if (!boxsim::ParseNumber(text, full, v)) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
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

int ExchangeFailureExit(const Command& c, LinkError error, const std::string& device)
{
    const char* what = c.Kind == Op::Read || c.Kind == Op::Read32 ? "read" : "write";
    std::fprintf(stderr, "zyntractl: %s of register %u failed: %s\n", what, c.Address,
                 error == LinkError::Disconnected ? (device + ": device disconnected").c_str()
                                                  : LinkErrorText(error));
    return LinkFailureExit(error);
}

int Run(BoxLink& link, const Command& c, const std::string& device)
{
    switch (c.Kind) {
    case Op::Read: {
        const LinkResult<std::uint16_t> r = link.ReadReg16(c.Address);
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        const std::uint16_t v = r.Value;
        std::printf("%u = %u (%s)", c.Address, v, Hex(v).c_str());
        if (v >= 0x8000) std::printf(", signed %d", static_cast<int>(static_cast<std::int16_t>(v)));
        std::printf("\n");
        return kExitOk;
    }
    case Op::Read32: {
        const LinkResult<std::uint32_t> r = link.ReadReg32(c.Address);
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        std::printf("%u = %lu (%s)\n", c.Address, static_cast<unsigned long>(r.Value), Hex(r.Value).c_str());
        return kExitOk;
    }
    case Op::Write: {
        const LinkResult<void> r = link.WriteReg16(c.Address, static_cast<std::uint16_t>(c.Value));
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        std::printf("%u := %u (%s) stored\n", c.Address, c.Value, Hex(c.Value).c_str());
        return kExitOk;
    }
    case Op::Write32: {
        const LinkResult<void> r = link.WriteReg32(c.Address, c.Value);
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        std::printf("%u := %lu (%s) stored\n", c.Address, static_cast<unsigned long>(c.Value),
                    Hex(c.Value).c_str());
        return kExitOk;
    }
    }
    return kExitOther;
}

// The open port's descriptor, for the signal handler.
volatile std::sig_atomic_t openPortFd = -1;

// A signal ends the program with the port closed and its exclusive flag
// cleared: left set on a pseudo-terminal, it would keep out every later user.
void CloseOnSignal(int sig)
{
    const int fd = openPortFd;
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    _exit(128 + sig);
}

void InstallSignalHandlers()
{
    struct sigaction sa
    {
    };
    sa.sa_handler = CloseOnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    enum class PortChoice
    {
        Com1,
        Com2,
        Path,
        Simulate
    } choice = PortChoice::Com1;
    bool portGiven = false;
    std::string path;
    std::vector<Command> commands;
    std::unique_ptr<Job> job;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return kExitOk;
        }
        if (a == "--port" || a == "--com1" || a == "--com2" || a == "--simulate" ||
            a.rfind("--com1=", 0) == 0 || a.rfind("--com2=", 0) == 0 || a.rfind("--port=", 0) == 0) {
            if (portGiven) return UsageError("give one port only");
            portGiven = true;
            const auto eq = a.find('=');
            const std::string name = a.substr(0, eq);
            std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
            if (name == "--simulate") {
                choice = PortChoice::Simulate;
            } else if (name == "--port") {
                if (eq == std::string::npos && !next(value)) return UsageError("--port needs a device path");
                if (value.empty()) return UsageError("--port needs a device path");
                choice = PortChoice::Path;
                path = value;
            } else {
                choice = name == "--com1" ? PortChoice::Com1 : PortChoice::Com2;
                // A following argument that is neither an option nor a command is the port's path.
                if (eq == std::string::npos && i + 1 < argc && argv[i + 1][0] != '-' &&
                    !IsCommand(argv[i + 1]) && !IsJobName(argv[i + 1]))
                    next(value);
                path = value;
            }
            continue;
        }
        if (IsJobName(a) && commands.empty()) {
            // A job takes the rest of the arguments.
            ParsedJob parsed = ParseJob(a, std::vector<std::string>(argv + i + 1, argv + argc));
            if (!parsed.Work) return parsed.Exit;
            job = std::move(parsed.Work);
            break;
        }
        if (IsCommand(a)) {
            Command c{};
            const bool wide = a.size() > 5 && a.back() == '2';
            c.Kind = a == "read"     ? Op::Read
                     : a == "read32" ? Op::Read32
                     : a == "write"  ? Op::Write
                                     : Op::Write32;
            std::string addr;
            if (!next(addr)) return UsageError(a + " needs an address");
            if (!ParseAddress(addr, wide ? 126 : 127, c.Address))
                return UsageError("'" + addr + "' is no register address for " + a + " (0.." +
                                  (wide ? "126: the high word lies at ADDR+1" : "127") + ")");
            if (c.Kind == Op::Write || c.Kind == Op::Write32) {
                std::string value;
                if (!next(value)) return UsageError(a + " needs a value");
                if (!ParseValue(value, wide ? 32 : 16, c.Value))
                    return UsageError("'" + value + "' is no " + (wide ? "32" : "16") + "-bit value");
            }
            commands.push_back(c);
            continue;
        }
        return UsageError("unknown argument '" + a + "'");
    }
    if (commands.empty() && !job) return UsageError("no command given");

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

    const std::string device = MapPortName(index == 0 ? "Com1" : "Com2");
    auto serial = std::make_unique<SerialTransport>();
    InstallSignalHandlers();
    if (!serial->Open(device)) {
        std::fprintf(stderr, "zyntractl: %s\n", serial->Port().ErrorText().c_str());
        return OpenFailureExit(serial->Port().LastError());
    }
    openPortFd = serial->Port().Fd();
    BoxLink link(std::move(serial));
    int status = kExitOk;
    if (job) {
        JobContext context{link, device};
        status = job->Run(context);
    }
    for (const Command& c : commands) {
        status = Run(link, c, device);
        if (status != kExitOk) break;
    }
    openPortFd = -1;
    link.Close();
    return status;
}
