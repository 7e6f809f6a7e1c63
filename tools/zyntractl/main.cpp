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
#include "app/core/workflow.h"
#include "arguments.h"
#include "device/box_link.h"
#include "sim/box_simulator.h"
#include "zyntractl/chart_sink.h"
#include "zyntractl/jobs.h"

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
    std::fputs("exit status: 0 success, 2 bad arguments, 3 device missing or disconnected,\n"
               "  4 port busy, 5 permission denied, 6 no reply, 7 write refused,\n"
               "  8 unexpected bytes on the line (no value trusted), 9 the device floods the line,\n"
               "  10 value out of range (nothing sent), 1 other failure\n",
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
    const Arguments args = ParseArguments(argc, argv, IsJobName);
    if (args.Help) {
        Usage(stdout);
        return kExitOk;
    }
    if (!args.Error.empty()) return UsageError(args.Error);
    const PortChoice choice = args.Port;
    std::string path = args.Path;
    const std::vector<Command>& commands = args.Commands;
    std::unique_ptr<Job> job;
    if (args.JobAt > 0) {
        // A job takes the rest of the arguments.
        ParsedJob parsed =
            ParseJob(argv[args.JobAt], std::vector<std::string>(argv + args.JobAt + 1, argv + argc));
        if (!parsed.Work) return parsed.Exit;
        job = std::move(parsed.Work);
    }

    boxsim::BoxSimulator box;
    if (choice == PortChoice::Simulate) {
        std::string error;
        if (!box.Start(&error)) {
            std::fprintf(stderr, "zyntractl: cannot start the simulated box: %s\n", error.c_str());
            return kExitOther;
        }
        path = box.DevicePath();
    }

    // The port is chosen and opened as the window does it, through the
    // workflow that owns the link; the jobs work over that link.
    ChartSink sink;
    Workflow flow(sink.View(), std::make_unique<LoopTimer>());
    InstallSignalHandlers();
    const zyntra::PortStatus opened =
        path.empty() ? flow.OpenPort(choice == PortChoice::Com2 ? 1 : 0) : flow.OpenPath(path);
    if (!opened.Ok) {
        std::fprintf(stderr, "zyntractl: %s\n", opened.Cause.c_str());
        return OpenFailureExit(opened.Error);
    }
    const std::string device = opened.Device;
    openPortFd = flow.Port()->Fd();
    BoxLink& link = flow.Link();
    int status = kExitOk;
    if (job) {
        JobContext context{flow, link, device};
        status = job->Run(context);
    }
    for (const Command& c : commands) {
        status = Run(link, c, device);
        if (status != kExitOk) break;
    }
    openPortFd = -1;
    flow.ClosePort();
    return status;
}
