#include "app/program.h"

#include "app/core/number_format.h"
#include "app/main_window.h"
#include "boxsim/boxsim.h"
#include "platform/graphics.h"
#include "platform/port_map.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_timer.h"
#include "ui_form1.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace zyntra {

namespace {

constexpr const char* kTitle = "Zyntra Communicator";

bool ParseCount(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 7) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The desktop colours the chart draws with follow the window's theme.
void TakeThemeColours(const QPalette& palette)
{
    auto rgb = [](const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); };
    SetSystemColor(15, rgb(palette.color(QPalette::Button)));                         // button face
    SetSystemColor(4, rgb(palette.color(QPalette::Window)));                          // menu
    SetSystemColor(17, rgb(palette.color(QPalette::Disabled, QPalette::WindowText))); // grey text
}

} // namespace

std::string ProgramUsage()
{
    return "Usage: zyntra-communicator [options]\n"
           "\n"
           "The operator window of the Zyntra controller box: reads and writes the\n"
           "box's configuration variables and measures the cameras' sync offset.\n"
           "\n"
           "Options:\n"
           "  --com1 PATH        device of COM1 (default /dev/ttyS0)\n"
           "  --com2 PATH        device of COM2 (default /dev/ttyS1)\n"
           "  --simulate         run a simulated box on a pseudo-terminal as COM1\n"
           "  --start            start the measurement at once\n"
           "  --screenshot FILE  take --samples samples, draw the window into the PNG\n"
           "                     FILE and end (works without a display)\n"
           "  --samples N        samples before the screenshot (default 60)\n"
           "  --help             show this text\n";
}

std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error)
{
    ProgramOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (a == "--com1") {
            if (!value(o.Com1)) return std::nullopt;
        } else if (a == "--com2") {
            if (!value(o.Com2)) return std::nullopt;
        } else if (a == "--simulate") {
            o.Simulate = true;
        } else if (a == "--start") {
            o.Start = true;
        } else if (a == "--screenshot") {
            if (!value(o.Screenshot)) return std::nullopt;
        } else if (a == "--samples") {
            std::string text;
            if (!value(text)) return std::nullopt;
            if (!ParseCount(text, o.Samples)) {
                error = "--samples needs a whole number, not '" + text + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.Simulate && !o.Com1.empty()) {
        error = "--simulate and --com1 both choose the device of COM1";
        return std::nullopt;
    }
    return o;
}

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(stopPipe[1], &c, 1);
}

// SIGINT, SIGTERM and SIGHUP close the window as the operator would, so the
// port is closed and its exclusive flag cleared (left set on a
// pseudo-terminal, it keeps every later user out). The handler only writes
// to a pipe; the window's thread does the rest.
std::unique_ptr<QSocketNotifier> CloseOnStopSignals(QWidget& window)
{
    if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&window] {
        char buf[16];
        while (::read(stopPipe[0], buf, sizeof buf) > 0) {
        }
        window.close();
        QApplication::quit();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    return notifier;
}

} // namespace

int RunProgram(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseProgramOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "zyntra-communicator: %s\n\n%s", error.c_str(), ProgramUsage().c_str());
        return 2;
    }
    if (options->Help) {
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    }
    if (!options->Screenshot.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(kTitle);
    QApplication::setApplicationDisplayName(kTitle);
    SetDecimalSeparator(QLocale().decimalPoint().toStdString());
    InstallQtTimerFactory();
    InstallQtTextMeasurer();
    TakeThemeColours(QApplication::palette());

    if (!options->Com1.empty()) SetPortPath(1, options->Com1);
    if (!options->Com2.empty()) SetPortPath(2, options->Com2);
    std::unique_ptr<boxsim::BoxSimulator> box;
    if (options->Simulate) {
        boxsim::Options simOptions;
        simOptions.ByteTime = true;
        box = std::make_unique<boxsim::BoxSimulator>(simOptions);
        if (!box->Start(&error)) {
            std::fprintf(stderr, "zyntra-communicator: cannot start the simulated box: %s\n", error.c_str());
            return 1;
        }
        SetPortPath(1, box->DevicePath());
    }

    QtDialogs dialogs(nullptr, kTitle);
    SetAppDialogs(&dialogs);
    int result = 0;
    {
        TForm1 form;
        dialogs.SetParent(&form);
        if (options->Start || !options->Screenshot.empty()) form.Controls().Button_Switch->click();
        if (!options->Screenshot.empty()) {
            // Samples are taken at once instead of one per second, by the
            // same workflow the timer drives; nothing else uses the line now.
            for (int i = 0; i < options->Samples; ++i)
                form.Dispatch([&form] { form.Workflow().Tick(); });
            const QImage picture = form.Snapshot();
            if (!picture.save(QString::fromStdString(options->Screenshot), "PNG")) {
                std::fprintf(stderr, "zyntra-communicator: cannot write %s\n", options->Screenshot.c_str());
                result = 1;
            }
        } else {
            const auto stopNotifier = CloseOnStopSignals(form);
            form.show();
            result = app.exec();
        }
        dialogs.SetParent(nullptr);
    }
    SetAppDialogs(nullptr);
    return result;
}

} // namespace zyntra
