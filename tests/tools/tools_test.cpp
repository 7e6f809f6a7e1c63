// The command-line programs, run as a user would run them.
#include "boxsim/boxsim.h"
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zyntra {
namespace {

using namespace std::chrono_literals;

struct Outcome
{
    int Exit = -1;
    std::string Out, Err;
};

// Runs a program to its end; as "nobody" when DropToNobody and we are root.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   bool dropToNobody = false)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (dropToNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(120);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Outcome o;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, 20000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? o.Out : o.Err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    o.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

const std::string kCtl = ZYNTRACTL_PATH;
const std::string kBoxSim = BOXSIM_PATH;

std::size_t HostBytes(const boxsim::BoxSimulator& box)
{
    std::size_t n = 0;
    for (const auto& e : box.Log())
        n += e.Dir == boxsim::Direction::FromHost;
    return n;
}

TEST(Zyntractl, SimulatedBoxReadsAndWritesBack)
{
    Outcome o = RunProgram(kCtl, {"--simulate", "read", "103"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_TRUE(o.Out.rfind("103 = ", 0) == 0) << o.Out;
    EXPECT_NE(o.Out.find("($"), std::string::npos) << o.Out;

    o = RunProgram(
        kCtl, {"--simulate", "write", "5", "0x1234", "read", "5", "write32", "3", "800000", "read32", "3"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(
        o.Out,
        "5 := 4660 ($1234) stored\n5 = 4660 ($1234)\n3 := 800000 ($C3500) stored\n3 = 800000 ($C3500)\n");

    o = RunProgram(kCtl, {"--simulate", "write", "17", "-2", "read", "17"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_NE(o.Out.find("17 = 65534 ($FFFE), signed -2"), std::string::npos) << o.Out;
}

struct CtlCase
{
    const char* Name;
    std::vector<std::string> Args; // after "--port DEVICE"
    boxsim::Faults Faults;
    int Exit;
    const char* Message; // in stderr
    bool NothingSent;
};

void PrintTo(const CtlCase& c, std::ostream* os)
{
    *os << c.Name;
}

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

boxsim::Faults Silent()
{
    boxsim::Faults f;
    f.Silent = true;
    return f;
}
boxsim::Faults Nak()
{
    boxsim::Faults f;
    f.NakWrites = true;
    return f;
}

TEST_P(ZyntractlAgainstBox, ExitStatusAndMessageNameTheCause)
{
    const CtlCase& c = GetParam();
    box.SetFaults(c.Faults);
    std::vector<std::string> args{"--port", box.DevicePath()};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const Outcome o = RunProgram(kCtl, args);
    EXPECT_EQ(o.Exit, c.Exit) << o.Out << o.Err;
    EXPECT_NE(o.Err.find(c.Message), std::string::npos) << o.Err;
    if (c.NothingSent) {
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(HostBytes(box), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ZyntractlAgainstBox,
    ::testing::Values(
        CtlCase{"NoReply", {"read", "1"}, Silent(), 6, "no reply", false},
        CtlCase{"NoReplyToWrite", {"write", "1", "2"}, Silent(), 6, "no reply", false},
        CtlCase{"RefusedWrite", {"write", "1", "2"}, Nak(), 7, "refused", false},
        CtlCase{"RefusedWrite32", {"write32", "3", "1"}, Nak(), 7, "refused", false},
        CtlCase{"AddressTooLarge", {"read", "128"}, {}, 2, "no register address", true},
        CtlCase{"Address32TooLarge", {"read32", "127"}, {}, 2, "no register address", true},
        CtlCase{"ValueTooWide", {"write", "5", "65536"}, {}, 2, "no 16-bit value", true},
        CtlCase{"NegativeTooWide", {"write", "5", "-32769"}, {}, 2, "no 16-bit value", true},
        CtlCase{"Value32TooWide", {"write32", "5", "4294967296"}, {}, 2, "no 32-bit value", true},
        CtlCase{"NotANumber", {"read", "abc"}, {}, 2, "no register address", true},
        CtlCase{"HexNotANumber", {"write", "5", "$12G4"}, {}, 2, "no 16-bit value", true},
        // A bad later command sends nothing for the good earlier one either.
        CtlCase{"BadLaterCommand", {"write", "5", "1", "read", "300"}, {}, 2, "no register address", true},
        CtlCase{"MissingValue", {"write", "5"}, {}, 2, "needs a value", true},
        CtlCase{"UnknownCommand", {"peek", "5"}, {}, 2, "unknown argument", true},
        CtlCase{"TwoPorts", {"--com2", "read", "5"}, {}, 2, "one port only", true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ZyntractlOpen, MissingDevice)
{
    const Outcome o = RunProgram(kCtl, {"--port", "/dev/zyntra-no-such-port", "read", "1"});
    EXPECT_EQ(o.Exit, 3);
    EXPECT_NE(o.Err.find("/dev/zyntra-no-such-port: device missing"), std::string::npos) << o.Err;
    const Outcome com2 = RunProgram(kCtl, {"--com2", "/dev/zyntra-no-such-port-2", "read", "1"});
    EXPECT_EQ(com2.Exit, 3);
    EXPECT_NE(com2.Err.find("zyntra-no-such-port-2"), std::string::npos) << com2.Err;
}

TEST(ZyntractlOpen, NoCommandIsAUsageError)
{
    const Outcome o = RunProgram(kCtl, {"--simulate"});
    EXPECT_EQ(o.Exit, 2);
    EXPECT_NE(o.Err.find("usage:"), std::string::npos);
}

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
    const bool root = geteuid() == 0;
    if (!root) chmod(device.c_str(), 0);
    const Outcome o = RunProgram(kCtl, {"--port", device, "read", "1"}, root);
    if (!root) chmod(device.c_str(), st.st_mode & 07777);
    EXPECT_EQ(o.Exit, 5) << o.Err;
    const group* g = getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(o.Err.find("permission denied"), std::string::npos) << o.Err;
    EXPECT_NE(o.Err.find(std::string("group '") + g->gr_name + "'"), std::string::npos) << o.Err;
    EXPECT_NE(o.Err.find("log in again"), std::string::npos) << o.Err;
}

TEST(BoxSimProgram, ServesThroughItsLinkUntilTerminated)
{
    const std::string link = "/tmp/zyntra-boxsim-test-" + std::to_string(getpid());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(kBoxSim.c_str(), kBoxSim.c_str(), "--link", link.c_str(), "--signal-constant", "-12", "--set",
              "40=$BEEF", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string first;
    char c;
    while (first.find("link:") == std::string::npos && read(out[0], &c, 1) == 1)
        first += c;
    EXPECT_NE(first.find("device: /dev/pts/"), std::string::npos) << first;

    const Outcome o = RunProgram(kCtl, {"--port", link, "read", "103", "read", "40"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(o.Out, "103 = 65524 ($FFF4), signed -12\n40 = 48879 ($BEEF), signed -16657\n");

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st
    {
    };
    EXPECT_NE(lstat(link.c_str(), &st), 0); // the link went with it
}

TEST(BoxSimProgram, BadOptionsAreRefused)
{
    EXPECT_EQ(RunProgram(kBoxSim, {"--set", "128=1"}).Exit, 2);
    EXPECT_EQ(RunProgram(kBoxSim, {"--signal-constant", "40000"}).Exit, 2);
    EXPECT_EQ(RunProgram(kBoxSim, {"--bogus"}).Exit, 2);
    EXPECT_EQ(RunProgram(kBoxSim, {"--registers", "/nonexistent/regs"}).Exit, 1);
}

} // namespace
} // namespace zyntra
