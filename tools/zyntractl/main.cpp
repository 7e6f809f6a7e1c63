// zyntractl: reads and writes the controller box's registers from a shell.
//
//   zyntractl [PORT] COMMAND...
//   PORT:    --port PATH | --com1 [PATH] | --com2 [PATH] | --simulate
//   COMMAND: read ADDR | write ADDR VALUE | read32 ADDR | write32 ADDR VALUE
//   or one JOB (jobs.h): vars, get, set, copy-e2prom, backup, restore, measure
//
// Several commands run in turn over one open port (so a write can be read
// back from the built-in simulated box). Every argument is checked before the
// port is opened: a bad one sends nothing. SIGINT, SIGTERM and SIGHUP stop
// the run between two commands (or between the variables of a job), never
// inside a write, and what was done is printed before the program ends.
#include "app/core/number_format.h"
#include "app/core/workflow.h"
#include "arguments.h"
#include "device/box_link.h"
#include "platform/standard_descriptors.h"
#include "sim/box_simulator.h"
#include "zyntractl/chart_sink.h"
#include "zyntractl/jobs.h"
#include "zyntractl/stop_signals.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifndef ZYNTRA_VERSION
#define ZYNTRA_VERSION "unknown"
#endif

namespace {

using namespace zyntra;
using namespace zyntra::ctl;

void Usage(FILE* out)
{
    std::fputs("usage: zyntractl [PORT] COMMAND...\n"
               "       zyntractl [PORT] JOB [ARGUMENTS]\n"
               "       zyntractl --version\n"
               "PORT (default --com1):\n"
               "  --port PATH      the serial device at PATH\n"
               "  --com1 [PATH]    COM1 (/dev/ttyS0, or PATH)\n"
               "  --com2 [PATH]    COM2 (/dev/ttyS1, or PATH)\n"
               "  --simulate       a simulated controller box, built in\n"
               "COMMAND (run in turn; numbers decimal, or hexadecimal after $, 0x or x):\n"
               "  read ADDR             16-bit register, ADDR 0..127\n"
               "  write ADDR VALUE      VALUE 0..65535 (or -32768..-1)\n"
               "  read32 ADDR           registers ADDR (low word) and ADDR+1, ADDR 0..126\n"
               "  write32 ADDR VALUE    VALUE 0..4294967295 (or -2147483648..-1)\n",
               out);
    std::fputs(JobsUsage(), out);
    std::fputs(ExitStatusHelp(), out);
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "zyntractl: %s\n", message.c_str());
    Usage(stderr);
    return kExitUsage;
}

std::string Hex(std::uint32_t v)
{
    return FormatHex(v, 1);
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
    return Fail(
        LinkFailureExit(error),
        std::string(what) + " of register " + std::to_string(c.Address) + " failed: " +
            (error == LinkError::Disconnected ? device + ": device disconnected" : LinkErrorText(error)));
}

int Run(BoxLink& link, const Command& c, const std::string& device)
{
    switch (c.Kind) {
    case Op::Read: {
        const LinkResult<std::uint16_t> r = link.ReadReg16(c.Address);
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        const std::uint16_t v = r.Value;
        Print("%u = %u (%s)", c.Address, v, Hex(v).c_str());
        if (v >= 0x8000) Print(", signed %d", static_cast<int>(static_cast<std::int16_t>(v)));
        Print("\n");
        return kExitOk;
    }
    case Op::Read32: {
        const LinkResult<std::uint32_t> r = link.ReadReg32(c.Address);
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        Print("%u = %lu (%s)\n", c.Address, static_cast<unsigned long>(r.Value), Hex(r.Value).c_str());
        return kExitOk;
    }
    case Op::Write: {
        const LinkResult<void> r = link.WriteReg16(c.Address, static_cast<std::uint16_t>(c.Value));
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        Print("%u := %u (%s) stored\n", c.Address, c.Value, Hex(c.Value).c_str());
        return kExitOk;
    }
    case Op::Write32: {
        const LinkResult<void> r = link.WriteReg32(c.Address, c.Value);
        if (!r.Ok()) return ExchangeFailureExit(c, r.Error, device);
        Print("%u := %lu (%s) stored\n", c.Address, static_cast<unsigned long>(c.Value),
              Hex(c.Value).c_str());
        return kExitOk;
    }
    }
    return kExitOther;
}

std::string CommandText(const Command& c)
{
    switch (c.Kind) {
    case Op::Read:
        return "read " + std::to_string(c.Address);
    case Op::Read32:
        return "read32 " + std::to_string(c.Address);
    case Op::Write:
        return "write " + std::to_string(c.Address) + " " + std::to_string(c.Value);
    case Op::Write32:
        return "write32 " + std::to_string(c.Address) + " " + std::to_string(c.Value);
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: a closed standard descriptor must not be
    // taken by the port.
    if (!OpenStandardDescriptors()) return kExitOther;
    // A reader that goes away is noticed as a failed write, so that the job
    // can end in order instead of being killed mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    // Each line leaves as it is printed: a run that is stopped, or whose
    // output is a file, keeps the record of what it did.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Output is for scripts and files: numbers with a full stop, whatever the
    // locale (Qt's application object, made for pictures, adopts it).
    SetDecimalSeparator(".");

    if (argc == 2 && std::string(argv[1]) == "--version") {
        Print("zyntractl %s\n", ZYNTRA_VERSION);
        return FinishOutput(kExitOk);
    }
    const Arguments args = ParseArguments(argc, argv, IsJobName);
    if (args.Help) {
        Usage(stdout);
        return FinishOutput(kExitOk);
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
        if (!parsed.Work) return FinishOutput(parsed.Exit);
        job = std::move(parsed.Work);
        if (!job->UsesPort()) return FinishOutput(job->RunAlone());
    }

    // Held back from here on, also in the simulated box's thread.
    StopSignals stop;
    boxsim::BoxSimulator box;
    if (choice == PortChoice::Simulate) {
        std::string error;
        if (!box.Start(&error)) return Fail(kExitOther, "cannot start the simulated box: " + error);
        path = box.DevicePath();
    }

    // The port is chosen and opened as the window does it, through the
    // workflow that owns the link; the jobs work over that link.
    ChartSink sink;
    // No poster: the exchanges run on this thread, each outcome given at once.
    Workflow flow(sink.View(), Workflow::Poster{}, std::make_unique<LoopTimer>());
    const zyntra::PortStatus opened = Now<zyntra::PortStatus>([&](auto done) {
        if (path.empty())
            flow.OpenPort(choice == PortChoice::Com2 ? 1 : 0, PortOpening::Startup, done);
        else
            flow.OpenPath(path, PortOpening::Startup, done);
    });
    if (!opened.Ok) return FinishOutput(Fail(OpenFailureExit(opened.Error), opened.Cause));
    const std::string device = opened.Device;
    BoxLink& link = flow.Link();
    int status = kExitOk;
    if (job) {
        JobContext context{flow, link, device, stop};
        status = job->Run(context);
    }
    // The wait after the open (for an earlier program's late reply) comes
    // before the first command, so that a signal during it stops the run
    // with nothing sent. A line that will not fall quiet fails the first
    // command, which waits for it again.
    if (!commands.empty()) static_cast<void>(link.Flush());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (const int sig = stop.Requested()) {
            std::string rest;
            for (std::size_t j = i; j < commands.size(); ++j)
                rest += (rest.empty() ? "" : ", ") + CommandText(commands[j]);
            status = Stopped(sig, std::to_string(i) + " of " + std::to_string(commands.size()) +
                                      " commands done; not run: " + rest);
            break;
        }
        status = Run(link, commands[i], device);
        if (status != kExitOk) break;
    }
    // A signal during the last step still ends the run as a signal.
    if (status == kExitOk && stop.Requested())
        status = Stopped(stop.Requested(), job ? "it came after the job's last step, which was done"
                                               : "all " + std::to_string(commands.size()) + " commands done");
    flow.ClosePort();
    return FinishOutput(status);
}
