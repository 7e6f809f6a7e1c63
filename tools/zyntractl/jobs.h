#pragma once
// zyntractl's jobs beyond raw registers: the configuration variables by name,
// the box's backup and restore, and the unattended measurement. Each job's
// arguments are checked by its Parse before the port is opened, so bad input
// sends nothing; Run then works over the open link.
#include "app/core/workflow.h"
#include "device/box_link.h"
#include "zyntractl/stop_signals.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zyntra::ctl {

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
    kExitAmbiguous = 8,
    kExitFlood = 9,
    kExitOutOfRange = 10,
    kExitOutput = 11,           // standard output could not be written (141 when its reader went away)
    kExitMissed = 12,           // measure: samples were missed (accepted with --allow-missed)
    kExitNothing = 13,          // measure: not one sample was read
    kExitBadRun = 14,           // stats, plot: the file is no run
    kExitOutsideTolerance = 15, // measure: samples beyond --tolerance-us
    kExitSignal = 128,          // + the signal that stopped the job
};

// The exit statuses, for every help text.
const char* ExitStatusHelp();

// The exit status of a failed exchange.
int LinkFailureExit(LinkError error);
// "zyntractl: " + message on standard error; returns Status.
int Fail(int status, const std::string& message);

// The outcome of one workflow operation. This program's workflow has no
// poster: it runs each exchange on the program's own thread and gives the
// outcome before the call returns.
//
//   const VariableReading r = Now<VariableReading>([&](auto done) { flow.ReadVariable(row, done); });
template <class T, class Operation> T Now(Operation&& operation)
{
    std::optional<T> outcome;
    operation(Workflow::Done<T>([&outcome](const T& given) { outcome = given; }));
    if (!outcome) throw std::logic_error("the workflow gave no outcome");
    return *outcome;
}

// Standard output goes through Print, which remembers why a write failed
// (a reader that went away, a full disk); OutputFailed tells whether one
// did, and FinishOutput flushes, reports it and gives the status to end with.
int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool OutputFailed();
int FinishOutput(int status);

// The report of a job stopped by a signal; returns 128 + Signal.
int Stopped(int signal, const std::string& what);

struct JobContext
{
    // The workflow that opened the port, and its link.
    Workflow& Flow;
    BoxLink& Link;
    std::string Device; // the port's path, for messages and backups
    StopSignals& Stop;
};

class Job
{
  public:
    virtual ~Job() = default;
    virtual int Run(JobContext& context) = 0;
    // A job that works on files alone runs without a port: RunAlone.
    virtual bool UsesPort() const { return true; }
    virtual int RunAlone() { return kExitOther; }
};

struct ParsedJob
{
    std::unique_ptr<Job> Work;
    int Exit = kExitOk; // without a job: the status to end with (help shown, or bad arguments)
};

// Whether Word names one of these jobs.
bool IsJobName(const std::string& word);
// Parses the job's arguments (after its name). Help and errors are printed here.
ParsedJob ParseJob(const std::string& name, const std::vector<std::string>& args);
// One line per job for the program's usage text.
const char* JobsUsage();

// The individual parsers (variables.cpp, backup.cpp, measure.cpp).
ParsedJob ParseVars(const std::vector<std::string>& args);
ParsedJob ParseGet(const std::vector<std::string>& args);
ParsedJob ParseSet(const std::vector<std::string>& args);
ParsedJob ParseCopy(const std::vector<std::string>& args);
ParsedJob ParseBackup(const std::vector<std::string>& args);
ParsedJob ParseRestore(const std::vector<std::string>& args);
ParsedJob ParseMeasure(const std::vector<std::string>& args);
// A saved run: its summary, and its picture (review.cpp).
ParsedJob ParseStats(const std::vector<std::string>& args);
ParsedJob ParsePlot(const std::vector<std::string>& args);

// Whether Args asks for help (--help or -h anywhere).
bool WantsHelp(const std::vector<std::string>& args);
// Prints Text to standard output and gives the job-less result of help.
ParsedJob Help(const char* text);
ParsedJob UsageFailure(const std::string& message, const char* help);

// Why a file cannot be written at Path (a missing or unwritable directory, a
// directory in its place), found by making a scratch file beside it; empty
// when it can.
std::string WriteProblem(const std::string& path);

} // namespace zyntra::ctl
