// The command-line programs, run as a user would run them.
#include "platform/serial_port.h"
#include "run_program.h"
#include "sim/box_simulator.h"
#include "support/exclusive_flag.h"
#include "support/late_reply_log.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zyntra {
namespace {

using namespace std::chrono_literals;
using namespace zyntra::test;

// Paths of the two programs under test, taken from the ZYNTRACTL_PATH and BOXSIM_PATH macros, so
// each test starts the real executables as a user would.
const std::string kCtl = ZYNTRACTL_PATH;
const std::string kBoxSim = BOXSIM_PATH;

// Counts the bytes the box has received from the host. Each log entry adds 1 when its direction is
// FromHost and 0 otherwise, so a test can show that a refused command put nothing on the line.
std::size_t HostBytes(const boxsim::BoxSimulator& box)
{
    std::size_t n = 0;
    for (const auto& e : box.Log())
        n += e.Dir == boxsim::Direction::FromHost;
    return n;
}

// Runs zyntractl against its built-in simulated box, with no device. One command line may hold
// several commands, run in order. Each prints one line: a read gives decimal and hex, and a write
// gives its value followed by "stored".
TEST(Zyntractl, SimulatedBoxReadsAndWritesBack)
{
    Outcome o = RunProgram(kCtl, {"--simulate", "read", "103"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_TRUE(o.Out.rfind("103 = ", 0) == 0) << o.Out;
    EXPECT_NE(o.Out.find("($"), std::string::npos) << o.Out;

    // Worked: 0x1234 is 4660 and prints as $1234. write32 3 800000 stores a 32-bit value starting
    // at register 3, and read32 reads it back as $C3500.
    o = RunProgram(
        kCtl, {"--simulate", "write", "5", "0x1234", "read", "5", "write32", "3", "800000", "read32", "3"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(
        o.Out,
        "5 := 4660 ($1234) stored\n5 = 4660 ($1234)\n3 := 800000 ($C3500) stored\n3 = 800000 ($C3500)\n");

    // A negative 16-bit value is stored in two's complement, so -2 becomes 65534, $FFFE. The read
    // adds the signed reading because the top bit is set, which 4660 above lacks.
    o = RunProgram(kCtl, {"--simulate", "write", "17", "-2", "read", "17"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_NE(o.Out.find("17 = 65534 ($FFFE), signed -2"), std::string::npos) << o.Out;
}

// One failure case for zyntractl. It holds the commands that follow the port, the faults the
// simulated box is given, the exit status expected, and a piece of the expected stderr text.
struct CtlCase
{
    const char* Name;
    std::vector<std::string> Args; // after "--port DEVICE"
    boxsim::Faults Faults;
    int Exit;
    const char* Message; // in stderr
    // NothingSent: the case must be refused before any byte reaches the box, as the box's log
    // shows.
    bool NothingSent;
};

// Shows the case by its Name alone in test output, instead of gtest's byte dump of the whole
// struct.
void PrintTo(const CtlCase& c, std::ostream* os)
{
    *os << c.Name;
}

// gtest builds a new fixture for each case, so each gets a fresh simulated box started in SetUp. A
// start failure ends the case with the simulator's error text.
class ZyntractlAgainstBox : public ::testing::TestWithParam<CtlCase>
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
    }
    boxsim::BoxSimulator box;
};

TEST_P(ZyntractlAgainstBox, ExitStatusAndMessageNameTheCause)
{
    const CtlCase& c = GetParam();
    // Faults are set before zyntractl starts, so its first exchange already meets them.
    box.SetFaults(c.Faults);
    std::vector<std::string> args{"--port", box.DevicePath()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const Outcome o = RunProgram(kCtl, args);
    EXPECT_EQ(o.Exit, c.Exit) << o.Out << o.Err;
    EXPECT_NE(o.Err.find(c.Message), std::string::npos) << o.Err;
    if (c.NothingSent) {
        // The pause gives any byte zyntractl might have written time to reach the box's log before
        // the count is taken. A late byte therefore still fails the case.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(HostBytes(box), 0u);
    }
}

// Exit statuses: 2 for a command line refused before the port is used, 6 for no reply, 7 for a
// refused write. read is refused at 128 and read32 already at 127, since read32 also uses the
// register above its address. 65536 and -32769 lie just outside 16 bits, and 4294967296 is 2 to
// the 32nd.
INSTANTIATE_TEST_SUITE_P(
    Causes, ZyntractlAgainstBox,
    ::testing::Values(
        CtlCase{"NoReply", {"read", "1"}, {.Silent = true}, 6, "no reply", false},
        CtlCase{"NoReplyToWrite", {"write", "1", "2"}, {.Silent = true}, 6, "no reply", false},
        CtlCase{"RefusedWrite", {"write", "1", "2"}, {.NakWrites = true}, 7, "refused", false},
        CtlCase{"RefusedWrite32", {"write32", "3", "1"}, {.NakWrites = true}, 7, "refused", false},
        CtlCase{"AddressTooLarge", {"read", "128"}, {}, 2, "no register address", true},
        CtlCase{"Address32TooLarge", {"read32", "127"}, {}, 2, "no register address", true},
        CtlCase{"ValueTooWide", {"write", "5", "65536"}, {}, 2, "no 16-bit value", true},
        CtlCase{"NegativeTooWide", {"write", "5", "-32769"}, {}, 2, "no 16-bit value", true},
        CtlCase{"Value32TooWide", {"write32", "5", "4294967296"}, {}, 2, "no 32-bit value", true},
        CtlCase{"NotANumber", {"read", "abc"}, {}, 2, "no register address", true},
        CtlCase{"HexNotANumber", {"write", "5", "$12G4"}, {}, 2, "no 16-bit value", true},
        CtlCase{"BlankAfterSign", {"write", "5", "- 1"}, {}, 2, "no 16-bit value", true},
        CtlCase{"BlankAfterSign32", {"write32", "5", "-\t1"}, {}, 2, "no 32-bit value", true},
        // A bad later command sends nothing for the good earlier one either.
        CtlCase{"BadLaterCommand", {"write", "5", "1", "read", "300"}, {}, 2, "no register address", true},
        CtlCase{"MissingValue", {"write", "5"}, {}, 2, "needs a value", true},
        CtlCase{"UnknownCommand", {"peek", "5"}, {}, 2, "unknown argument", true},
        CtlCase{"TwoPorts", {"--com2", "read", "5"}, {}, 2, "one port only", true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ZyntractlOpen, MissingDevice)
{
    // Exit 3 means the device is missing. The message names the path given, whether it came
    // through --port, --com2 or --com1.
    const Outcome o = RunProgram(kCtl, {"--port", "/dev/zyntra-no-such-port", "read", "1"});
    EXPECT_EQ(o.Exit, 3);
    EXPECT_NE(o.Err.find("/dev/zyntra-no-such-port: device missing"), std::string::npos) << o.Err;
    const Outcome com2 = RunProgram(kCtl, {"--com2", "/dev/zyntra-no-such-port-2", "read", "1"});
    EXPECT_EQ(com2.Exit, 3);
    EXPECT_NE(com2.Err.find("zyntra-no-such-port-2"), std::string::npos) << com2.Err;
    const Outcome relative = RunProgram(kCtl, {"--com1", "zyntra-no-such-relative-port", "read", "1"});
    EXPECT_EQ(relative.Exit, 3);
    EXPECT_NE(relative.Err.find("zyntra-no-such-relative-port: device missing"), std::string::npos)
        << relative.Err;
}

TEST(ZyntractlOpen, NoCommandIsAUsageError)
{
    // --simulate with no command is a usage error: exit 2, with the usage text on stderr.
    const Outcome o = RunProgram(kCtl, {"--simulate"});
    EXPECT_EQ(o.Exit, 2);
    EXPECT_NE(o.Err.find("usage:"), std::string::npos);
}

// While another SerialPort holds the device open, zyntractl must fail with exit 4 and "port busy",
// and send nothing. The holder stays open until the test ends.
TEST(ZyntractlOpen, BusyPort)
{
    boxsim::BoxSimulator box;
    ASSERT_TRUE(box.Start());
    SerialPort holder;
    ASSERT_TRUE(holder.Open(box.DevicePath()));
    const Outcome o = RunProgram(kCtl, {"--com1", box.DevicePath(), "read", "1"});
    EXPECT_EQ(o.Exit, 4);
    EXPECT_NE(o.Err.find("port busy"), std::string::npos) << o.Err;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(HostBytes(box), 0u);
}

TEST(ZyntractlOpen, PermissionDeniedNamesTheGroupAndWhatToDo)
{
    boxsim::BoxSimulator box;
    ASSERT_TRUE(box.Start());
    const std::string device = box.DevicePath();
    struct stat st
    {
    };
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    // Mode 0 keeps a normal user from opening the device. Root would open it anyway, so as root
    // the mode is left alone and root is passed on to RunProgram.
    const bool root = geteuid() == 0;
    if (!root) chmod(device.c_str(), 0);
    const Outcome o = RunProgram(kCtl, {"--port", device, "read", "1"}, root);
    // The device's own permission bits are put back straight after the run. This happens before
    // any assertion can end the test early and leave the device unreadable.
    if (!root) chmod(device.c_str(), st.st_mode & 07777);
    EXPECT_EQ(o.Exit, 5) << o.Err;
    // The advice must name the device's group as the group database gives it.
    const group* g = getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(o.Err.find("permission denied"), std::string::npos) << o.Err;
    // Joining root's group is no advice to give.
    const std::string group = st.st_gid == 0 ? "dialout" : g->gr_name;
    EXPECT_NE(o.Err.find(std::string("group '") + group + "'"), std::string::npos) << o.Err;
    EXPECT_NE(o.Err.find("log in again"), std::string::npos) << o.Err;
}

// A stop signal during an exchange ends zyntractl with the port closed and
// its exclusive flag cleared, so the next program is not turned away as busy.
TEST(ZyntractlSignals, StopSignalsClearThePortsFlag)
{
    // Each stop signal gets its own box and its own run, so one signal's result cannot hide
    // another's.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        boxsim::BoxSimulator box;
        ASSERT_TRUE(box.Start());
        std::vector<std::string> args{"--port", box.DevicePath()};
        for (int i = 0; i < 200; ++i) // seconds of reads: the signal comes in the middle
            args.insert(args.end(), {"read", "1"});
        // fork and Exec are used directly rather than RunProgram, so the test holds the child's
        // pid and can signal it while it runs.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Standard output goes to /dev/null, because the 200 reads print 200 lines that nobody
            // reads.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            Exec(kCtl, args);
        }
        // The signal waits until the box has logged a byte, so it lands while zyntractl holds the
        // port mid-exchange. It is sent even after a time-out, so the child is always reaped
        // before the assertions.
        const bool asked = box.WaitForLog(1, std::chrono::milliseconds(5000));
        kill(child, sig);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(asked) << sig;
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        // zyntractl must exit by itself with 128 plus the signal number, for example 130 for
        // SIGINT. It must not simply be killed: WIFEXITED has to hold.
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        // ExclusiveFlag reads the port's exclusive flag by device path. 0 means the flag was
        // cleared when zyntractl let the port go.
        EXPECT_EQ(test::ExclusiveFlag(box.DevicePath()), 0) << sig;
    }
}

// zyntra-boxsim in the background, from its "device:" line to its end.
class BoxSimProcess
{
  public:
    // Runs zyntra-boxsim with Args in a child whose standard output is a pipe, then reads the pipe
    // until the wanted line is complete. With --link, the link line follows the device line, so
    // reading goes on to it. Device holds the text after "device: " up to the newline. It stays
    // empty if that line never came, for example when the program failed at start.
    explicit BoxSimProcess(const std::vector<std::string>& args)
    {
        int out[2];
        // If pipe fails, pid_ and fd_ stay -1 and Device stays empty. Callers check Device before
        // using it.
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            Exec(kBoxSim, args);
        }
        close(out[1]);
        fd_ = out[0];
        // Everything up to the line that names the device (and the link after it).
        const std::string last =
            std::find(args.begin(), args.end(), "--link") != args.end() ? "link:" : "device:";
        char c;
        // One byte per read, so reading stops exactly at the newline that ends the wanted line.
        // Anything printed after it stays in the pipe for Reap. The loop also ends at end of file.
        while ((Output.find(last) == std::string::npos || Output.back() != '\n') && read(fd_, &c, 1) == 1)
            Output += c;
        const auto at = Output.find("device: ");
        // 8 is the length of "device: ".
        if (at != std::string::npos) Device = Output.substr(at + 8, Output.find('\n', at) - at - 8);
    }
    // The destructor stops the program, so no simulator outlives the object that started it.
    ~BoxSimProcess() { Stop(); }

    // Waits up to Ms for the program to end by itself; its exit status, or -1.
    int WaitForExit(int ms)
    {
        // ms / 10 polls, 10 ms apart: 3000 gives 300 polls. The loop also stops as soon as pid_
        // shows the child reaped.
        for (int i = 0; i < ms / 10 && pid_ > 0; ++i) {
            if (Reap(WNOHANG)) return status_;
            std::this_thread::sleep_for(10ms);
        }
        // Returns -1 while the program still runs. Once it is reaped, returns the stored status,
        // which is also -1 if a signal ended it.
        return pid_ > 0 ? -1 : status_;
    }
    // Ends the program as Ctrl-C or a service manager would; its exit status.
    int Stop()
    {
        // Sends SIGTERM, then waits without a time limit. If the child was already reaped, only
        // the stored status is returned, so Stop and the destructor may both run.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            Reap(0);
        }
        return status_;
    }

    // Device is the pseudo-terminal path from the "device:" line. Output is everything read from
    // the program's stdout so far.
    std::string Device, Output;

  private:
    // Reaps the child if waitpid reports it; with WNOHANG it returns false while the child still
    // runs. After reaping, it drains the rest of the pipe into Output. The child's write end
    // closed with its exit, and this process closed its own copy, so the read stops at end of
    // file.
    bool Reap(int flags)
    {
        int status = 0;
        if (waitpid(pid_, &status, flags) != pid_) return false;
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0)
            Output.append(buf, static_cast<std::size_t>(n));
        close(fd_);
        fd_ = -1;
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -1;
};

TEST(BoxSimProgram, ServesThroughItsLinkUntilTerminated)
{
    // The pid in the link name keeps concurrent runs of this test from sharing a link.
    const std::string link = "/tmp/zyntra-boxsim-test-" + std::to_string(getpid());
    BoxSimProcess sim({"--link", link, "--signal-constant", "-12", "--set", "40=$BEEF"});
    // The simulator serves a pseudo-terminal under /dev/pts, which zyntractl reaches through the
    // link. -12 reads as 65524 ($FFF4), and $BEEF is 48879, signed -16657.
    EXPECT_EQ(sim.Device.rfind("/dev/pts/", 0), 0u) << sim.Output;
    EXPECT_NE(sim.Output.find("link: " + link), std::string::npos) << sim.Output;

    const Outcome o = RunProgram(kCtl, {"--port", link, "read", "103", "read", "40"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(o.Out, "103 = 65524 ($FFF4), signed -12\n40 = 48879 ($BEEF), signed -16657\n");

    // SIGTERM must end the program with exit 0, and the program removes its link as it goes.
    EXPECT_EQ(sim.Stop(), 0);
    struct stat st
    {
    };
    EXPECT_NE(lstat(link.c_str(), &st), 0); // the link went with it
}

// Started with standard output closed, the simulator must not print its byte
// log into its own pseudo-terminal, where the host takes it for replies.
TEST(BoxSimProgram, AClosedStandardOutputStaysOffTheLine)
{
    const std::string link = "/tmp/zyntra-boxsim-closed-" + std::to_string(getpid());
    const pid_t child = fork();
    if (child == 0) {
        // Closing fd 1 before exec leaves it free. An open returns the lowest free descriptor, so
        // the pseudo-terminal the simulator opens can become fd 1, and anything printed to stdout
        // would reach the line.
        close(1);
        Exec(kBoxSim, {"--link", link, "--log", "--signal-constant", "-12"});
    }
    ASSERT_GT(child, 0);
    struct stat st
    {
    };
    // Waits up to 500 x 10 ms, 5 s, for the link that shows the simulator is ready.
    for (int i = 0; i < 500 && lstat(link.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(10ms);
    // Three rounds of two reads each. A stray logged byte on the line would spoil a reply in one
    // of them.
    for (int round = 0; round < 3; ++round) {
        const Outcome o = RunProgram(kCtl, {"--port", link, "read", "103", "read", "103"});
        EXPECT_EQ(o.Exit, 0) << o.Err;
        EXPECT_EQ(o.Out, "103 = 65524 ($FFF4), signed -12\n103 = 65524 ($FFF4), signed -12\n");
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each option of the program, seen through zyntractl talking to it.
struct SimOptionCase
{
    // One option case: the simulator's arguments, zyntractl's commands, zyntractl's exit status
    // and whole stdout, text expected in the simulator's output, and whether the simulator ends
    // without being stopped.
    const char* Name;
    std::vector<std::string> SimArgs, CtlArgs;
    int Exit;
    const char* CtlOut; // zyntractl's standard output, whole
    const char* SimOut; // in the simulator's output (empty: anything)
    bool EndsByItself;
};

void PrintTo(const SimOptionCase& c, std::ostream* os)
{
    *os << c.Name;
}

class BoxSimOptions : public ::testing::TestWithParam<SimOptionCase>
{
};

TEST_P(BoxSimOptions, TakeEffect)
{
    const SimOptionCase& c = GetParam();
    BoxSimProcess sim(c.SimArgs);
    // Without a device, zyntractl would have nowhere to go, so the case ends here and shows what
    // the simulator printed.
    ASSERT_FALSE(sim.Device.empty()) << sim.Output;
    std::vector<std::string> args{"--port", sim.Device};
    args.insert(args.end(), c.CtlArgs.begin(), c.CtlArgs.end());
    const Outcome o = RunProgram(kCtl, args);
    EXPECT_EQ(o.Exit, c.Exit) << o.Out << o.Err;
    EXPECT_EQ(o.Out, c.CtlOut);
    // Only the hang-up case ends the simulator by itself. The others are stopped with SIGTERM and
    // must still exit 0.
    if (c.EndsByItself) {
        EXPECT_EQ(sim.WaitForExit(3000), 0) << sim.Output;
    } else {
        std::this_thread::sleep_for(100ms); // the byte log is printed every 50 ms
        EXPECT_EQ(sim.Stop(), 0) << sim.Output;
    }
    // find of an empty SimOut returns 0, so a case with "" passes this check whatever was printed.
    EXPECT_NE(sim.Output.find(c.SimOut), std::string::npos) << sim.Output;
}

// Register 1 reads 32 ($20) by default. "0x28=$BEEF" sets register 40. Failures map to exits: 6
// where no usable reply comes, 7 for a refused write, 3 for a hang-up, 8 for babble inside the
// settle time. "--garbage 1,$02,0x7E" gives three bytes in three notations. In the last case, 0x65
// is 101, a byte each read sends besides its address.
INSTANTIATE_TEST_SUITE_P(
    Program, BoxSimOptions,
    ::testing::Values(
        SimOptionCase{"Defaults",
                      {},
                      {"read", "1", "write", "1", "7"},
                      0,
                      "1 = 32 ($20)\n1 := 7 ($7) stored\n",
                      "",
                      false},
        SimOptionCase{"Set",
                      {"--set", "0x28=$BEEF"},
                      {"read", "40"},
                      0,
                      "40 = 48879 ($BEEF), signed -16657\n",
                      "",
                      false},
        SimOptionCase{"SignalConstant",
                      {"--signal-constant", "-32768"},
                      {"read", "103"},
                      0,
                      "103 = 32768 ($8000), signed -32768\n",
                      "",
                      false},
        SimOptionCase{"Silent", {"--silent"}, {"read", "1"}, 6, "", "", false},
        SimOptionCase{"SilentAfter",
                      {"--silent-after", "1"},
                      {"read", "1", "read", "2"},
                      6,
                      "1 = 32 ($20)\n",
                      "",
                      false},
        SimOptionCase{"FirstByteOnly", {"--first-byte-only"}, {"read", "1"}, 6, "", "", false},
        SimOptionCase{"NakWrites", {"--nak-writes"}, {"write", "1", "2"}, 7, "", "", false},
        SimOptionCase{"ReplyDelay", {"--reply-delay", "400"}, {"read", "1"}, 6, "", "", false},
        // A disconnect is told as the device gone, at once.
        SimOptionCase{"HangUpAfter",
                      {"--hang-up-after", "1"},
                      {"read", "1", "read", "2"},
                      3,
                      "1 = 32 ($20)\n",
                      "hung up",
                      true},
        // Babble once the exchange has settled leaves its value standing; the log shows it came.
        SimOptionCase{"GarbageLogged",
                      {"--log", "--garbage", "1,$02,0x7E", "--garbage-delay", "50"},
                      {"read", "1"},
                      0,
                      "1 = 32 ($20)\n",
                      "box->host  0x7E",
                      false},
        // Babble right after the reply could as well have come before it: no value.
        SimOptionCase{"GarbageInsideTheSettleTime",
                      {"--garbage", "$7E", "--garbage-delay", "1"},
                      {"read", "1"},
                      8,
                      "",
                      "",
                      false},
        // Gaps of about 1e12 s between stray bytes: none comes, and none
        // is computed past what the clock holds.
        SimOptionCase{
            "RareGarbage", {"--garbage-rate", "1e-12"}, {"read", "1"}, 0, "1 = 32 ($20)\n", "", false},
        SimOptionCase{"LogAndByteTime",
                      {"--log", "--byte-time"},
                      {"read", "1"},
                      0,
                      "1 = 32 ($20)\n",
                      "host->box  0x65",
                      false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Two simulators started with seed 7 must give the same three readings of register 103. The first
// check only shows that the run printed a reading at all; substr is guarded for empty output.
TEST(BoxSimProgram, SeedRepeatsTheWalk)
{
    auto walk = [](const char* seed) {
        BoxSimProcess sim({"--seed", seed});
        return RunProgram(kCtl, {"--port", sim.Device, "read", "103", "read", "103", "read", "103"}).Out;
    };
    const std::string a = walk("7");
    EXPECT_EQ(a.size() > 0 ? a.substr(0, 4) : "", "103 ");
    EXPECT_EQ(walk("7"), a);
}

// The registers file holds "address value" lines, with # comments and $ hex. The signal file gives
// one reading per line, served in turn. read32 10 joins register 11 above register 10: $FFFF03E8
// is 4294902760.
TEST(BoxSimProgram, RegisterAndSignalFiles)
{
    char name[] = "/tmp/zyntra-boxsim-files-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name, regs = dir + "/regs", signal = dir + "/signal";
    std::ofstream(regs) << "# box\n10 1000\n11 $FFFF\n";
    std::ofstream(signal) << "5\n-5\n";
    {
        // The block ends the simulator before the signal file is rewritten.
        BoxSimProcess sim({"--registers", regs, "--signal-file", signal});
        const Outcome o = RunProgram(
            kCtl, {"--port", sim.Device, "read", "10", "read32", "10", "read", "103", "read", "103"});
        EXPECT_EQ(o.Exit, 0) << o.Err;
        EXPECT_EQ(o.Out, "10 = 1000 ($3E8)\n10 = 4294902760 ($FFFF03E8)\n103 = 5 ($5)\n"
                         "103 = 65531 ($FFFB), signed -5\n");
    }
    std::ofstream(signal) << "5\n70000\n";
    const Outcome bad = RunProgram(kBoxSim, {"--signal-file", signal});
    EXPECT_EQ(bad.Exit, 1);
    EXPECT_NE(bad.Err.find(signal + ":2:"), std::string::npos) << bad.Err;
    unlink(regs.c_str());
    unlink(signal.c_str());
    rmdir(dir.c_str());
}

TEST(BoxSimProgram, BadOptionsAreRefused)
{
    // Mistakes on the command line exit 2; files that cannot be read exit 1. The signal constants
    // tried are out of range, not whole, empty, or have a blank after the sign.
    EXPECT_EQ(RunProgram(kBoxSim, {"--set", "128=1"}).Exit, 2);
    const Outcome noEquals = RunProgram(kBoxSim, {"--set", "5"});
    EXPECT_EQ(noEquals.Exit, 2);
    EXPECT_NE(noEquals.Err.find("'5' is not ADDR=VALUE"), std::string::npos) << noEquals.Err;
    for (const char* v : {"40000", "-32769", "1.5", "", "- 5"}) {
        const Outcome o = RunProgram(kBoxSim, {"--signal-constant", v});
        EXPECT_EQ(o.Exit, 2) << v;
        EXPECT_NE(o.Err.find("from -32768 to 32767"), std::string::npos) << o.Err;
    }
    EXPECT_EQ(RunProgram(kBoxSim, {"--bogus"}).Exit, 2);
    EXPECT_EQ(RunProgram(kBoxSim, {"--registers", "/nonexistent/regs"}).Exit, 1);
    const Outcome directory = RunProgram(kBoxSim, {"--registers", "/tmp"});
    EXPECT_EQ(directory.Exit, 1);
    EXPECT_NE(directory.Err.find("/tmp: is a directory"), std::string::npos) << directory.Err;
}

// A FIFO would block a plain open() until a writer came, with no signal
// to end the wait; a device would be read without end.
TEST(BoxSimProgram, FilesThatAreNotRegularAreRefusedAtOnce)
{
    // mkdtemp gives a new directory, so the FIFO's name cannot clash with another run.
    char name[] = "/tmp/zyntra-boxsim-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string fifo = std::string(name) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        const char* option;
        std::string path;
        const char* says;
    } cases[] = {
        {"--registers", fifo, "is a FIFO, not a file"},
        {"--signal-file", fifo, "is a FIFO, not a file"},
        {"--registers", "/dev/zero", "is a device or socket, not a file"},
        {"--signal-file", "/dev/null", "is a device or socket, not a file"},
    };
    for (const auto& c : cases) {
        // The time bound catches an open that blocks or a read that never ends: each case must
        // finish within 10 s.
        const auto start = std::chrono::steady_clock::now();
        const Outcome o = RunProgram(kBoxSim, {c.option, c.path});
        EXPECT_EQ(o.Exit, 1) << c.option << " " << c.path;
        EXPECT_NE(o.Err.find(c.path + ": " + c.says), std::string::npos) << o.Err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    unlink(fifo.c_str());
    rmdir(name);
}

TEST(BoxSimProgram, DroppedRepliesAreNoted)
{
    // 2000 request bytes of 5 are written at once, more than the program answers in time. When
    // stopped, it must report that reply bytes were dropped.
    BoxSimProcess sim({"--byte-time"});
    SerialPort host;
    ASSERT_TRUE(host.Open(sim.Device)) << host.ErrorText();
    const std::vector<std::uint8_t> flood(2000, 5);
    host.Write(flood.data(), flood.size());
    std::this_thread::sleep_for(300ms); // several looks of the program at its counter
    host.Close();
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_NE(sim.Output.find("reply bytes dropped"), std::string::npos) << sim.Output;
}

// Runs one after another on one port: the first gives up on a reply that
// comes late, past its time-out, and ends; a stray byte follows; the next run
// starts at once. Its first request waits until the late reply has come and
// gone, so neither byte can be taken for a reply to it.
TEST(ZyntractlOneAfterAnother, AnEarlierRunsLateReplyNeverReachesTheNext)
{
    // Registers 20 and 21 hold different values. The late reply to "read 20" carries 0x12, the low
    // byte of 0x3412, and the right answer to "read 21" is $7856, 30806.
    boxsim::BoxSimulator box;
    std::string error;
    ASSERT_TRUE(box.Start(&error)) << error;
    box.SetRegister(20, 0x3412);
    box.SetRegister(21, 0x7856);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The log is cleared each round, so the wire check sees only this round's bytes.
        box.ClearLog();
        // Twice the time-out: the next run has opened the port by then.
        box.SetFaults({.ReplyDelayMs = 400});
        const Outcome first = RunProgram(kCtl, {"--port", box.DevicePath(), "read", "20"});
        // Exit 6: the 400 ms delay outlasts zyntractl's time-out.
        EXPECT_EQ(first.Exit, 6) << first.Err;
        box.SetFaults({});
        // A stray 0x01 is put on the line after the first run ends and before the next one starts.
        box.SendUnsolicited({0x01});
        const Outcome next = RunProgram(kCtl, {"--port", box.DevicePath(), "read", "21"});
        EXPECT_EQ(next.Exit, 0) << next.Err;
        EXPECT_EQ(next.Out, "21 = 30806 ($7856)\n");
        // On the wire: the late reply (0x12) left before the next run asked.
        zyntra::testing::ExpectLateReplyLeftBeforeAsked(box.Log(), 0x12, 21);
    }
}

} // namespace
} // namespace zyntra
