#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "sim/box_simulator.h"
#include "support/exclusive_flag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zyntra {
namespace {

using namespace std::chrono_literals;

// A process that opens the device and sets its exclusive flag (and, with
// Lock, takes the advisory lock as the program does), then waits to be
// killed. It keeps none of the parent's descriptors: the simulator's handles
// would make it look like the device's own side.
class HolderProcess
{
  public:
    HolderProcess(const std::string& device, bool lock)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready[1]) ::close(fd);
            char ok = 'n';
            if (lock) {
                static SerialPort port; // never closed: the process is killed
                if (port.Open(device)) ok = 'y';
            } else {
                const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd >= 0 && ioctl(fd, TIOCEXCL) == 0) ok = 'y';
            }
            [[maybe_unused]] auto w = write(ready[1], &ok, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char ok = 0;
        holding_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~HolderProcess() { Kill(); }
    bool Holding() const { return holding_; }
    // SIGKILL: no chance to close the port or clear its flag.
    bool Kill()
    {
        if (pid_ <= 0) return false;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status);
    }

  private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

class SerialPortTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
    }
    boxsim::BoxSimulator box;
};

TEST_F(SerialPortTest, SecondOpenerFailsEvenInTheSameProcess)
{
    SerialPort first, second;
    ASSERT_TRUE(first.Open(box.DevicePath()));
    EXPECT_FALSE(second.Open(box.DevicePath()));
    EXPECT_EQ(second.LastError(), SerialError::Busy);
    EXPECT_NE(second.ErrorText().find("busy"), std::string::npos);
    first.Close();
    EXPECT_TRUE(second.Open(box.DevicePath()));
}

// A program that only sets the terminal's exclusive flag, without the lock:
// root passes the flag, yet the port is still taken. The program is a child
// of its own, without the simulator's handles, as another program would be.
TEST_F(SerialPortTest, PortHeldExclusivelyWithoutLockIsBusy)
{
    const HolderProcess holder(box.DevicePath(), false);
    ASSERT_TRUE(holder.Holding());
    SerialPort port;
    EXPECT_FALSE(port.Open(box.DevicePath()));
    EXPECT_EQ(port.LastError(), SerialError::Busy);
}

// A program killed while it holds the port leaves no exclusive flag on a
// pseudo-terminal (whose flag would outlive it and keep out everybody but
// root): the lock it held died with it, and the next open succeeds.
TEST_F(SerialPortTest, KilledHolderLeavesNoBusyPort)
{
    HolderProcess holder(box.DevicePath(), true);
    ASSERT_TRUE(holder.Holding());
    SerialPort port;
    EXPECT_FALSE(port.Open(box.DevicePath())); // held by a live program
    EXPECT_EQ(port.LastError(), SerialError::Busy);
    ASSERT_TRUE(holder.Kill());
    // Without root an open fails on the flag alone, before anything can look
    // at it: none may be left.
    EXPECT_EQ(test::ExclusiveFlag(box.DevicePath()), 0);
    EXPECT_TRUE(port.Open(box.DevicePath())) << port.ErrorText();
}

TEST_F(SerialPortTest, ReadAttemptReturnsAtOnceWhenNothingWaits)
{
    SerialPort port;
    ASSERT_TRUE(port.Open(box.DevicePath()));
    // The best of a few attempts, so that a moment without the processor on a
    // busy machine does not count; a read that blocks would block every time.
    auto fastest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 5; ++i) {
        std::uint8_t b = 0;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(port.Read(&b, 1), 0u);
        fastest = std::min(fastest, std::chrono::steady_clock::now() - t0);
    }
    EXPECT_LT(fastest, 5ms);
    EXPECT_FALSE(port.WaitReadable(20));

    box.SendUnsolicited({0x0A, 0x0D, 0x11, 0x13, 0x00, 0xFF}); // bytes a cooked line would mangle
    ASSERT_TRUE(box.WaitForLog(6, 500ms));
    EXPECT_TRUE(port.WaitReadable(200));
    std::uint8_t got[8] = {};
    std::size_t n = 0;
    for (int i = 0; i < 20 && n < 6; ++i) {
        n += port.Read(got + n, sizeof got - n);
        port.WaitReadable(10);
    }
    ASSERT_EQ(n, 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 6),
              (std::vector<std::uint8_t>{0x0A, 0x0D, 0x11, 0x13, 0x00, 0xFF}));
}

TEST_F(SerialPortTest, PurgeDiscardsWaitingInput)
{
    SerialPort port;
    ASSERT_TRUE(port.Open(box.DevicePath()));
    box.SendUnsolicited({1, 2, 3});
    ASSERT_TRUE(box.WaitForLog(3, 500ms));
    ASSERT_TRUE(port.WaitReadable(200));
    EXPECT_GT(port.BytesWaiting(), 0u);
    EXPECT_TRUE(port.Purge(true, true));
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST_F(SerialPortTest, LineSettingsReadBackAsSet)
{
    SerialPort port;
    ASSERT_TRUE(port.Open(box.DevicePath()));
    const SerialLineSettings cases[] = {
        {9600, 8, SerialParity::None, SerialStopBits::One, false, false, false, false},
        {19200, 7, SerialParity::Even, SerialStopBits::Two, true, false, false, false},
        {300, 5, SerialParity::Odd, SerialStopBits::One, false, true, false, false},
        {57600, 6, SerialParity::Mark, SerialStopBits::One, false, false, false, false},
        {14400, 8, SerialParity::Space, SerialStopBits::One, false, false, false,
         false}, // no termios constant
    };
    for (const auto& want : cases) {
        ASSERT_TRUE(port.SetLine(want)) << want.BaudRate;
        SerialLineSettings got;
        ASSERT_TRUE(port.GetLine(got));
        EXPECT_EQ(got.BaudRate, want.BaudRate);
        // A pseudo-terminal always reports 8 data bits and no parity, so
        // those two cannot be read back here.
        EXPECT_EQ(got.StopBits, want.StopBits);
        EXPECT_EQ(got.RtsCtsFlow, want.RtsCtsFlow);
        EXPECT_EQ(got.XonXoffFlow, want.XonXoffFlow);
    }
    SerialLineSettings bad;
    bad.DataBits = 9;
    EXPECT_FALSE(port.SetLine(bad));
}

TEST(SerialPortErrors, CausesAreKept)
{
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/zyntra-no-such-port"));
    EXPECT_EQ(port.LastError(), SerialError::Missing);
    EXPECT_NE(port.ErrorText().find("device missing"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());

    char name[] = "/tmp/zyntra-serial-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(port.Open(name));
    EXPECT_EQ(port.LastError(), SerialError::NotATerminal);
    unlink(name);
}

// The error text of an open that the device's owner and mode refuse. Root
// may open anything, so a root run tries it from a child that has become
// "nobody".
std::string DeniedOpenText(const std::string& device)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const bool root = geteuid() == 0;
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(pipeFds[0]);
        if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        SerialPort port;
        const bool opened = port.Open(device);
        const std::string text = port.ErrorText();
        [[maybe_unused]] auto w = write(pipeFds[1], text.data(), text.size());
        _exit(opened ? 1 : port.LastError() == SerialError::PermissionDenied ? 0 : 2);
    }
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "open not denied: " + text;
    return text;
}

// Denied access names the group to join, unless that group is root's: then
// the advice is a udev rule and the dialout group.
TEST(SerialPortErrors, PermissionDeniedAdvice)
{
    boxsim::BoxSimulator box;
    std::string error;
    ASSERT_TRUE(box.Start(&error)) << error;
    const std::string device = box.DevicePath();
    struct stat st
    {
    };
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    const bool root = geteuid() == 0;
    if (!root) {
        // Only the device's own group can be tried; chmod takes the access away.
        const group* g = getgrgid(st.st_gid);
        ASSERT_NE(g, nullptr);
        chmod(device.c_str(), 0);
        const std::string text = DeniedOpenText(device);
        chmod(device.c_str(), st.st_mode & 07777);
        EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
        if (st.st_gid != 0) {
            EXPECT_NE(text.find(std::string("'") + g->gr_name + "'"), std::string::npos) << text;
        }
        return;
    }
    struct Case
    {
        const char* Group;
        mode_t Mode;
        std::vector<std::string> Wanted;
        std::vector<std::string> Unwanted;
    };
    const Case cases[] = {
        {"root",
         0600,
         {"only root may open", "udev rule", "group 'dialout'", "log in again"},
         {"group 'root'"}},
        {"dialout",
         0660,
         {"belongs to group 'dialout'", "usermod -aG dialout", "log in again"},
         {"only root"}},
    };
    for (const Case& c : cases) {
        const group* g = getgrnam(c.Group);
        if (!g) continue; // a system without the group
        ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), g->gr_gid), 0);
        ASSERT_EQ(chmod(device.c_str(), c.Mode), 0);
        const std::string text = DeniedOpenText(device);
        EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
        for (const auto& w : c.Wanted)
            EXPECT_NE(text.find(w), std::string::npos) << c.Group << ": " << text;
        for (const auto& u : c.Unwanted)
            EXPECT_EQ(text.find(u), std::string::npos) << c.Group << ": " << text;
    }
    chown(device.c_str(), static_cast<uid_t>(-1), st.st_gid);
    chmod(device.c_str(), st.st_mode & 07777);
}

TEST(PortMap, NamesMapToDevicePaths)
{
    struct Case
    {
        const char* Name;
        int Number;
    };
    const Case cases[] = {{"Com1", 1},         {"Com2", 2},   {"\\\\.\\COM1", 1},
                          {"\\\\.\\COM2", 2},  {"COM16", 16}, {"com5", 5},
                          {"COM", 0},          {"COM0", 0},   {"COMX", 0},
                          {"/dev/ttyUSB0", 0}, {"", 0},       {"\\\\.\\COM12", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(ComPortNumber(c.Name), c.Number) << c.Name;

    ResetPortMap();
    EXPECT_EQ(MapPortName("Com1"), "/dev/ttyS0");
    EXPECT_EQ(MapPortName("\\\\.\\COM2"), "/dev/ttyS1");
    EXPECT_EQ(MapPortName("\\\\.\\COM5"), "/dev/ttyS4");
    EXPECT_EQ(MapPortName("/dev/ttyUSB0"), "/dev/ttyUSB0");
    SetPortPath(1, "/tmp/box");
    EXPECT_EQ(MapPortName("Com1"), "/tmp/box");
    EXPECT_EQ(MapPortName("\\\\.\\COM1"), "/tmp/box");
    EXPECT_EQ(MapPortName("Com2"), "/dev/ttyS1");
    ResetPortMap();
    EXPECT_EQ(MapPortName("Com1"), "/dev/ttyS0");
}

} // namespace
} // namespace zyntra
