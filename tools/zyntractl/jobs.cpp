#include "zyntractl/jobs.h"

#include "platform/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace zyntra::ctl {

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
    std::fprintf(stderr, "zyntractl: %s\n", message.c_str());
    return status;
}

bool WantsHelp(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

ParsedJob Help(const char* text)
{
    std::fputs(text, stdout);
    return {nullptr, kExitOk};
}

ParsedJob UsageFailure(const std::string& message, const char* help)
{
    std::fprintf(stderr, "zyntractl: %s\n%s", message.c_str(), help);
    return {nullptr, kExitUsage};
}

namespace {

struct JobEntry
{
    const char* Name;
    ParsedJob (*Parse)(const std::vector<std::string>&);
};

constexpr JobEntry kJobs[] = {
    {"vars", ParseVars},     {"get", ParseGet},         {"set", ParseSet},         {"copy-e2prom", ParseCopy},
    {"backup", ParseBackup}, {"restore", ParseRestore}, {"measure", ParseMeasure},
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
    return {nullptr, kExitUsage};
}

const char* JobsUsage()
{
    return "JOB (one per run; 'zyntractl JOB --help' tells more):\n"
           "  vars [--json]                 every configuration variable, read from the box\n"
           "  get KEY|ROW                   one variable in the operator's units\n"
           "  set KEY|ROW VALUE [--yes]     write one variable by the window's rules\n"
           "  copy-e2prom                   make the box take its E2PROM values (\"E2PROM -> working\")\n"
           "  backup FILE                   all variables to a JSON file\n"
           "  restore FILE --yes [--tele-wide]     write back what differs, verified\n"
           "  measure [--interval-ms MS] [--samples N | --seconds S] [--dat FILE] [--picture FILE]\n"
           "                                the sync measurement without a window\n";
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
    std::string scratch = (dir / ".zyntractl-probe-XXXXXX").string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(scratch.c_str());
    // The file itself is replaced by a rename, but a file that is there and
    // read-only tells that its owner meant to keep it.
    if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace zyntra::ctl
