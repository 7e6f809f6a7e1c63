// The program's options, and its picture of the window drawn without a display.
#include "app/program.h"
#include "boxsim/boxsim.h"
#include "support/exclusive_flag.h"
#include "temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zyntra {
namespace {

TEST(ProgramOptions, ParsesWhatTheOperatorTypes)
{
    std::string error;
    auto o = ParseProgramOptions({"--com1", "/dev/ttyUSB0", "--com2", "/dev/ttyUSB1", "--start"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->Com1, "/dev/ttyUSB0");
    EXPECT_EQ(o->Com2, "/dev/ttyUSB1");
    EXPECT_TRUE(o->Start);
    EXPECT_FALSE(o->Simulate);

    o = ParseProgramOptions({"--simulate", "--screenshot", "w.png", "--samples", "90"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->Simulate);
    EXPECT_EQ(o->Screenshot, "w.png");
    EXPECT_EQ(o->Samples, 90);

    o = ParseProgramOptions({"--help"}, error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->Help);
}

TEST(ProgramOptions, RefusesMistakesWithAReason)
{
    const struct
    {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--com1"}, "--com1 needs a value"},
        {{"--com2", ""}, "--com2 needs a value"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--samples", "ten"}, "--samples needs a whole number, not 'ten'"},
        {{"--simulate", "--com1", "/dev/ttyS0"}, "--simulate and --com1 both choose the device of COM1"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(ProgramScreenshot, DrawsTheWindowWithASimulatedMeasurement)
{
    test::TempDir dir;
    const std::string png = dir.File("window.png");
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + ZYNTRA_COMMUNICATOR +
                                "' --simulate --screenshot '" + png + "' --samples 15";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(png)));
    EXPECT_EQ(picture.size(), QSize(940, 301));
    int navy = 0;
    for (int y = 16; y < 297; ++y)
        for (int x = 256; x < 937; ++x)
            navy += picture.pixelColor(x, y) == QColor(0, 0, 128);
    EXPECT_GT(navy, 50);
}

TEST(ProgramScreenshot, HelpAndBadOptionsExitAsAToolShould)
{
    const std::string exe = std::string("'") + ZYNTRA_COMMUNICATOR + "'";
    EXPECT_EQ(std::system((exe + " --help > /dev/null").c_str()), 0);
    const int bad = std::system((exe + " --bogus 2> /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(bad));
    EXPECT_EQ(WEXITSTATUS(bad), 2);
}

// A stop signal closes the window, and with it the port: its exclusive flag
// is cleared, so the next program is not turned away as "busy".
TEST(ProgramSignals, StopSignalsCloseThePort)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        boxsim::BoxSimulator box;
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(ZYNTRA_COMMUNICATOR, ZYNTRA_COMMUNICATOR, "--com1", box.DevicePath().c_str(), "--start",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The first sample's request shows that the window runs with the port open.
        const bool measuring = box.WaitForLog(1, std::chrono::milliseconds(20000));
        kill(child, sig);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(measuring) << sig;
        ASSERT_TRUE(WIFEXITED(status)) << sig; // ended by itself, not by the signal
        EXPECT_EQ(WEXITSTATUS(status), 0) << sig;
        EXPECT_EQ(test::ExclusiveFlag(box.DevicePath()), 0) << sig;
    }
}

} // namespace
} // namespace zyntra
