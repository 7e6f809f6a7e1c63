// The program's options, and its picture of the window drawn without a display.
#include "app/core/run_files.h"
#include "app/core/run_store.h"
#include "app/program.h"
#include "sim/box_simulator.h"
#include "support/exclusive_flag.h"
#include "support/special_files.h"
#include "temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace zyntra {
namespace {

// Waits up to 30 s for `child` to end, with waitpid's `status`; false when
// it did not, and then it is killed.
bool EndsWithin30s(pid_t child, int& status)
{
    for (int i = 0; i < 600; ++i) {
        if (waitpid(child, &status, WNOHANG) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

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
    EXPECT_EQ(o->ToleranceUs, -1);

    for (const auto& [text, us] : {std::pair{"50", 50}, {"0", 0}, {"1000000", 1000000}}) {
        o = ParseProgramOptions({"--tolerance-us", text, "run.csv"}, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->ToleranceUs, us);
        EXPECT_EQ(o->RunFile, "run.csv");
    }
}

TEST(ProgramOptions, PassesQtsStandardOptionsToTheApplication)
{
    const struct
    {
        std::vector<std::string> args;
        const char* com1; // what the program itself took
    } cases[] = {
        {{"-stylesheet", "dark.qss", "--com1", "/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {{"--style", "fusion", "-reverse", "--com1", "/dev/ttyACM0"}, "/dev/ttyACM0"},
        {{"-style=fusion", "-platform", "xcb", "-qwindowgeometry", "800x600+0+0"}, ""},
        {{"--com1", "/dev/ttyS4", "-widgetcount", "-platformtheme", "gtk3"}, "/dev/ttyS4"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto o = ParseProgramOptions(c.args, error);
        ASSERT_TRUE(o) << c.args[0] << ": " << error;
        EXPECT_EQ(o->Com1, c.com1) << c.args[0];
    }
    // A value is taken as Qt's even when it looks like an option of ours.
    std::string error;
    const auto o = ParseProgramOptions({"-title", "--start"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->Start);
    EXPECT_TRUE(ParseProgramOptions({"--version"}, error)->Version);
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
        {{"-reverse=yes"}, "unknown option '-reverse=yes'"},
        {{"-stylesheets", "x"}, "unknown option '-stylesheets'"},
        {{"--samples", "ten"}, "--samples needs a whole number, not 'ten'"},
        {{"--simulate", "--com1", "/dev/ttyS0"}, "--simulate and --com1 both choose the device of COM1"},
        {{"--tolerance-us", "-5"}, "--tolerance-us needs whole microseconds 0..1000000, not '-5'"},
        {{"--tolerance-us", "2.5"}, "--tolerance-us needs whole microseconds 0..1000000, not '2.5'"},
        {{"--tolerance-us"}, "--tolerance-us needs a value"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.args, error));
        EXPECT_EQ(error, c.reason);
    }
}

std::string Platform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && *platform ? platform : "offscreen";
}

std::string Output(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    status = pclose(pipe);
    return out;
}

TEST(ProgramScreenshot, DrawsTheWindowWithASimulatedMeasurement)
{
    test::TempDir dir;
    const std::string png = dir.File("window.png");
    // On the suite's screen, which holds the stored layout.
    const std::string command = "QT_QPA_PLATFORM='" + Platform() + "' '" + ZYNTRA_COMMUNICATOR +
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

// A run named on the command line is what the picture shows, with the limit
// lines of the tolerance given: no measurement is started over it.
TEST(ProgramScreenshot, ShowsARunNamedOnTheCommandLineWithItsToleranceLines)
{
    test::TempDir dir;
    std::string text = std::string(kCsvHeader) + "\r\n";
    for (int n = 0; n < 7200; ++n)
        text += CsvRow({n, 1797084151250 + n * 1000LL, true, n % 600 < 300 ? 20.0 : -70.0}) + "\r\n";
    const std::string run = dir.File("run.csv");
    test::WriteFileBytes(run, text);
    const std::string png = dir.File("window.png");
    const std::string command = "QT_QPA_PLATFORM='" + Platform() + "' '" + ZYNTRA_COMMUNICATOR +
                                "' --simulate --tolerance-us 50 --screenshot '" + png + "' '" + run + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(png)));
    int navy = 0, red = 0;
    for (int y = 16; y < picture.height() - 4; ++y)
        for (int x = 256; x < picture.width() - 3; ++x) {
            navy += picture.pixelColor(x, y) == QColor(0, 0, 128);
            red += picture.pixelColor(x, y) == QColor(255, 0, 0);
        }
    EXPECT_GT(navy, 200);
    // Two dashed lines across the plot and their labels.
    EXPECT_GT(red, 300);
}

// A FIFO would block the write until a reader came, with no signal ending
// the wait; a device node would be replaced by a file. Each is refused at
// once, before the simulated run, and stays as it was.
TEST(ProgramScreenshot, WhatIsNotARegularFileIsRefusedAtOnce)
{
    test::TempDir dir;
    test::SpecialFiles special(dir.Path());
    ASSERT_GE(special.All().size(), 2u);
    for (const test::SpecialFile& f : special.All()) {
        const auto start = std::chrono::steady_clock::now();
        int status = -1;
        const std::string err = Output("QT_QPA_PLATFORM='" + Platform() + "' '" + ZYNTRA_COMMUNICATOR +
                                           "' --simulate --screenshot '" + f.Path + "' --samples 5 2>&1",
                                       status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << f.Name << ": " << err;
        EXPECT_NE(err.find("cannot write " + f.Path + ": not a regular file"), std::string::npos) << err;
        EXPECT_TRUE(f.StillThere()) << f.Name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << f.Name;
    }
}

TEST(ProgramScreenshot, QtsOwnOptionsReachTheApplication)
{
    test::TempDir dir;
    const std::string sheet = dir.File("magenta.qss");
    // A sheet that changes the window's colours too, as dark themes do.
    test::WriteFileBytes(sheet, "QWidget { background-color: #202020; color: #e0e0e0; }\n"
                                "QPushButton { background: #ff00ff; }\n");
    const std::string png = dir.File("window.png");
    const std::string command = "QT_QPA_PLATFORM='" + Platform() + "' '" + ZYNTRA_COMMUNICATOR +
                                "' -stylesheet '" + sheet + "' --simulate --screenshot '" + png +
                                "' --samples 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(png)));
    int magenta = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 256; ++x) {
            // The style shades the colour; magenta stays strong red and blue, weak green.
            const QColor c = picture.pixelColor(x, y);
            magenta += c.red() > 200 && c.blue() > 200 && c.green() < 140;
        }
    EXPECT_GT(magenta, 1000);
}

TEST(ProgramWindow, AStopSignalClosesTheWindowAndKeepsItsSettings)
{
    test::TempDir dir;
    // The settings go to a folder of the test's own.
    const std::string command = "XDG_CONFIG_HOME='" + dir.Path().string() + "' XDG_STATE_HOME='" +
                                dir.Path().string() + "/state' QT_QPA_PLATFORM='" + Platform() + "' exec '" +
                                ZYNTRA_COMMUNICATOR + "' --simulate --start";
    const std::string recovery = (dir.Path() / "state" / "zyntra-communicator" / "unsaved-run.txt").string();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Well after the handlers are installed; a signal before the window
        // is shown still closes it once the event loop runs. The run has a
        // sample in its recovery file by then (a run without one has nothing
        // to keep).
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (int i = 0; i < 200 && ReadRecoveryFile(recovery).Records.empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child, signal);
        int status = 0;
        if (!EndsWithin30s(child, status)) FAIL() << "the program did not end within 30 s";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string settings =
            test::ReadFileBytes((dir.Path() / "Zyntra" / "Zyntra Communicator.conf").string());
        EXPECT_NE(settings.find("geometry="), std::string::npos) << settings;
        // Nobody was asked about the run: it stays for the next start.
        EXPECT_FALSE(ReadRecoveryFile(recovery).Records.empty());
        std::filesystem::remove_all(dir.Path() / "Zyntra");
        std::filesystem::remove_all(dir.Path() / "state");
    }
}

TEST(ProgramScreenshot, HelpVersionAndBadOptionsExitAsAToolShould)
{
    const std::string exe = std::string("'") + ZYNTRA_COMMUNICATOR + "'";
    int status = -1;
    // No display is needed to ask.
    EXPECT_EQ(Output("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + exe + " --version", status),
              "zyntra-communicator 0.20\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::system((exe + " --help > /dev/null").c_str()), 0);
    const int bad = std::system((exe + " --bogus 2> /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(bad));
    EXPECT_EQ(WEXITSTATUS(bad), 2);
}

// A stop signal closes the window, and with it the port: its exclusive flag
// is cleared, so the next program is not turned away as "busy". SIGHUP (the
// terminal closed) too.
TEST(ProgramSignals, StopSignalsCloseThePort)
{
    test::TempDir dir;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        boxsim::BoxSimulator box;
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1); // remembered choices stay in the test's folder
            setenv("QT_QPA_PLATFORM", Platform().c_str(), 1);
            setenv("XDG_STATE_HOME", dir.Path().c_str(), 1); // and the runs left unsaved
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

// Started with --start while a run an earlier program left waits in the
// recovery file, the window first asks what to do with that run. A stop
// signal while the question is open ends the program as it does at any other
// time: within moments, and with the run kept for the next start (nobody
// answered, and no new run took its file).
TEST(ProgramSignals, AStopSignalWhileTheStartAsksAboutALeftRunEndsTheProgramAndKeepsTheRun)
{
    test::TempDir dir;
    const std::filesystem::path state = dir.Path() / "state" / "zyntra-communicator";
    const std::string recovery = (state / "unsaved-run.txt").string();
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        std::filesystem::create_directories(state);
        {
            RunStore left;
            ASSERT_TRUE(left.Begin(recovery, 1797084151250));
            for (std::int32_t n = 0; n < 3; ++n)
                ASSERT_TRUE(left.Append({n, 1797084151250 + n * 1000, true, -12.0 + n}));
            left.Close();
        }
        const std::string before = test::ReadFileBytes(recovery);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
            setenv("XDG_STATE_HOME", (dir.Path() / "state").c_str(), 1);
            setenv("QT_QPA_PLATFORM", Platform().c_str(), 1);
            execl(ZYNTRA_COMMUNICATOR, ZYNTRA_COMMUNICATOR, "--simulate", "--start",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The question is being asked while the program holds the left run
        // open to read it.
        const std::filesystem::path wanted = std::filesystem::weakly_canonical(recovery);
        auto asking = [&] {
            std::error_code ec;
            for (const auto& fd :
                 std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", ec))
                if (std::filesystem::read_symlink(fd.path(), ec) == wanted) return true;
            return false;
        };
        bool asked = false;
        for (int i = 0; i < 600 && !(asked = asking()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Time for the question's own event loop to run.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(child, sig);
        int status = 0;
        const bool ended = EndsWithin30s(child, status);
        ASSERT_TRUE(asked) << "the left run was never read for the question";
        ASSERT_TRUE(ended) << "the signal did not end the program within 30 s";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(test::ReadFileBytes(recovery), before) << "the left run was changed";
        EXPECT_EQ(ReadRecoveryFile(recovery).Records.size(), 3u);
    }
}

} // namespace
} // namespace zyntra
