/*
 * Maps link errors to exit statuses and writes messages to standard error. Keeps standard output's
 * first write failure so that FinishOutput can turn it into the exit status, and sends a job name
 * to its argument parser through one table. Print must carry every write to standard output for
 * its failures to be recorded. FinishOutput is meant as the last step, since it flushes what is
 * still buffered. WriteProblem checks a target path before a run by creating and removing a
 * scratch file in its directory, then checking the name's length and an existing read-only file.
 */
#include "zyntractl/jobs.h"

#include "platform/atomic_write.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace zyntra::ctl {

// NotOpen, PortError and any value not listed reach kExitOther after the switch; None counts as
// success.
int LinkFailureExit(LinkError error)
{
    switch (error) {
    case LinkError::NoReply:
        return kExitNoReply;
    case LinkError::WriteRefused:
        return kExitRefused;
    case LinkError::AddressRefused:
        return kExitUsage;
    case LinkError::Ambiguous:
        return kExitAmbiguous;
    case LinkError::Flood:
        return kExitFlood;
    case LinkError::Disconnected:
        return kExitMissing;
    case LinkError::None:
        return kExitOk;
    case LinkError::NotOpen:
    case LinkError::PortError:
        break;
    }
    return kExitOther;
}

int Fail(int status, const std::string& message)
{
    std::fflush(stdout); // what was done comes before why it ended
    std::fprintf(stderr, "zyntractl: %s\n", message.c_str());
    return status;
}

namespace {

// The first reason a write to standard output failed; 0 while none did.
int outputError = 0;

} // namespace

int Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    // Only the first failure is kept, and later ones do not overwrite it; when the stream failed
    // without setting errno, EIO is recorded.
    if ((n < 0 || std::ferror(stdout)) && outputError == 0) outputError = errno != 0 ? errno : EIO;
    return n;
}

bool OutputFailed()
{
    // The stream's error flag is checked as well, since a write made outside Print sets it without
    // touching outputError.
    return outputError != 0 || std::ferror(stdout);
}

int FinishOutput(int status)
{
    // Buffered data leaves only at this flush, so a failure here is recorded like one seen by
    // Print.
    if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
    if (!OutputFailed()) return status;
    const int cause = outputError != 0 ? outputError : EIO;
    std::fprintf(stderr, "zyntractl: standard output could not be written: %s%s\n", std::strerror(cause),
                 cause == EPIPE ? " (its reader went away)" : "; what was printed is incomplete");
    // A script cannot trust the output then, whatever the job did; a reader
    // that went away gets the status SIGPIPE would have given.
    if (status != kExitOk && status < kExitSignal) return status;
    // A job that succeeded but whose reader closed the pipe ends with 128 + SIGPIPE (141 on
    // Linux), and a full disk gives kExitOutput (11). A job's own failure below 128 is returned
    // unchanged.
    return cause == EPIPE ? kExitSignal + SIGPIPE : kExitOutput;
}

int Stopped(int signal, const std::string& what)
{
    // The status is 128 plus the signal number, for example 130 for SIGINT (2); strsignal gives
    // the system's name for it.
    return Fail(kExitSignal + signal,
                "stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + "); " + what);
}

const char* ExitStatusHelp()
{
    return "exit status: 0 success, 1 other failure, 2 bad arguments (nothing sent),\n"
           "  3 device missing or disconnected, 4 port busy, 5 permission denied,\n"
           "  6 no reply, 7 write refused or the box holds another value than written,\n"
           "  8 unexpected bytes on the line (no value trusted), 9 the device floods the line,\n"
           "  10 value out of range (nothing sent), 11 standard output could not be written,\n"
           "  12 measure: samples were missed (0 with --allow-missed),\n"
           "  13 measure: not one sample was read, 14 stats, plot: the file is no run,\n"
           "  15 measure: samples beyond --tolerance-us, 128+N stopped by signal N (after the\n"
           "  variable being written is complete; 141 when the output's reader went away)\n";
}

bool WantsHelp(const std::vector<std::string>& args)
{
    // The flag is found anywhere in the arguments, even where it stands as another option's value.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

ParsedJob Help(const char* text)
{
    Print("%s%s", text, ExitStatusHelp());
    // No job and kExitOk: main ends with that status once output is flushed.
    return {nullptr, kExitOk};
}

ParsedJob UsageFailure(const std::string& message, const char* help)
{
    std::fprintf(stderr, "zyntractl: %s\n%s", message.c_str(), help);
    // The message and the help both go to standard error, so standard output stays empty on bad
    // arguments.
    return {nullptr, kExitUsage};
}

namespace {

struct JobEntry
{
    const char* Name;
    ParsedJob (*Parse)(const std::vector<std::string>&);
};

// IsJobName and ParseJob both search this table, so a job added here is known to both.
constexpr JobEntry kJobs[] = {
    {"vars", ParseVars},        {"get", ParseGet},       {"set", ParseSet},
    {"copy-e2prom", ParseCopy}, {"backup", ParseBackup}, {"restore", ParseRestore},
    {"measure", ParseMeasure},  {"stats", ParseStats},   {"plot", ParsePlot},
};

} // namespace

bool IsJobName(const std::string& word)
{
    for (const auto& j : kJobs)
        if (word == j.Name) return true;
    return false;
}

ParsedJob ParseJob(const std::string& name, const std::vector<std::string>& args)
{
    for (const auto& j : kJobs)
        if (name == j.Name) return j.Parse(args);
    // An unknown name yields no job and a usage status, with nothing printed here.
    return {nullptr, kExitUsage};
}

const char* JobsUsage()
{
    return "JOB (one per run; 'zyntractl JOB --help' tells more):\n"
           "  vars [--json]                 every configuration variable, read from the box\n"
           "  get KEY|ROW... [--json]       variables in the operator's units\n"
           "  set KEY|ROW VALUE [--yes] [--json]   write one variable by the window's rules\n"
           "  copy-e2prom                   make the box take its E2PROM values (\"E2PROM -> working\")\n"
           "  backup FILE                   all variables to a JSON file\n"
           "  restore FILE --yes [--tele-wide] [--json]   write back what differs, verified\n"
           "  measure [--interval-ms MS] [--samples N | --seconds S] [--dat FILE] [--picture FILE]\n"
           "          [--format tsv|json] [--allow-missed] [--tolerance-us N]\n"
           "                                the sync measurement without a window\n"
           "  stats RUN [--json]            the summary of a saved run (no port is opened)\n"
           "  plot RUN --picture FILE [--from N --to M] [--tolerance-us N]\n"
           "                                a saved run drawn as \"Save picture\" draws it\n";
}

std::string WriteProblem(const std::string& path)
{
    namespace fs = std::filesystem;
    if (path.empty()) return "no file name given";
    std::error_code ec;
    // A FIFO or a device would be swapped for a file by the rename.
    if (const std::string why = SaveTargetProblem(path); !why.empty())
        return "cannot write " + path + ": " + why;
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    // mkstemp replaces the six X's with a unique suffix and creates the file, which shows that the
    // directory exists and takes new files; the file is removed at once.
    std::string scratch = (dir / ".zyntractl-probe-XXXXXX").string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(scratch.c_str());
    // The file's own name may still be too long for the directory's file
    // system, which the write would find out only at the end of a run.
    const std::string name = fs::path(path).filename().string();
    const long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
    // When pathconf gives no limit or fails (a result of 0 or less), 255 is used; the absolute
    // path must also stay below PATH_MAX.
    if (name.size() > static_cast<std::size_t>(nameMax > 0 ? nameMax : 255) ||
        fs::absolute(path, ec).string().size() >= PATH_MAX)
        return "cannot write " + path + ": " + std::strerror(ENAMETOOLONG);
    // The file itself is replaced by a rename, but a file that is there and
    // read-only tells that its owner meant to keep it.
    if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace zyntra::ctl
