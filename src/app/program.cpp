#include "app/program.h"

#include "app/core/number_format.h"
#include "app/core/run_files.h"
#include "app/core/tolerance.h"
#include "app/main_window.h"
#include "platform/atomic_write.h"
#include "platform/graphics.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_timer.h"
#include "platform/services.h"
#include "sim/box_simulator.h"
#include "ui_form1.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace zyntra {

namespace {

constexpr const char* kTitle = "Zyntra Communicator";

// Options the application object takes (QGuiApplication and QApplication),
// those followed by a value and those standing alone.
constexpr const char* kQtValueOptions[] = {"platform",
                                           "platformpluginpath",
                                           "platformtheme",
                                           "plugin",
                                           "qwindowgeometry",
                                           "qwindowicon",
                                           "qwindowtitle",
                                           "style",
                                           "stylesheet",
                                           "session",
                                           "display",
                                           "geometry",
                                           "title",
                                           "name",
                                           "qmljsdebugger",
                                           "font",
                                           "fn",
                                           "background",
                                           "bg",
                                           "foreground",
                                           "fg",
                                           "button",
                                           "btn",
                                           "visual",
                                           "ncols",
                                           "cmap",
                                           "im"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// How many arguments a Qt option at args[i] takes up (1 or 2), or 0 when it
// is none of Qt's. "-style=fusion" and "--style fusion" are both Qt's forms.
std::size_t QtOptionLength(const std::vector<std::string>& args, std::size_t i)
{
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') return 0;
    std::string name = a.substr(a[1] == '-' ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool inlineValue = equals != std::string::npos;
    if (inlineValue) name.resize(equals);
    for (const char* option : kQtValueOptions)
        if (name == option) return inlineValue || i + 1 >= args.size() ? 1 : 2;
    for (const char* option : kQtFlagOptions)
        if (name == option && !inlineValue) return 1;
    return 0;
}

bool ParseCount(const std::string& text, int& value)
{
    const auto v = ParseWhole(text, 0, 9999999);
    if (v) value = static_cast<int>(*v);
    return v.has_value();
}

// The desktop colours the chart draws with follow the window's theme.
void TakeThemeColours(const QPalette& palette, SystemPalette& colours)
{
    auto rgb = [](const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); };
    colours.Set(15, rgb(palette.color(QPalette::Button)));                         // button face
    colours.Set(4, rgb(palette.color(QPalette::Window)));                          // menu
    colours.Set(17, rgb(palette.color(QPalette::Disabled, QPalette::WindowText))); // grey text
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) close the window as the
// operator would, without the question about an unsaved run (it stays for
// recovery), so the port is closed (its exclusive flag cleared: left set on a
// pseudo-terminal, it keeps every later user out) and the window's choices
// are kept. The handler only writes a byte; the event loop reads it. Calls
// are not restarted after it, so a wait the program is in (an open, a read)
// ends too instead of going on as if no signal had come.
int stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe[1], &byte, 1);
}

class StopSignals
{
  public:
    StopSignals()
    {
        if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaction(sig, &action, nullptr);
    }
    ~StopSignals()
    {
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            std::signal(sig, SIG_DFL);
        for (int& fd : stopPipe)
            if (fd >= 0) close(std::exchange(fd, -1));
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a stop signal came, for work done outside the event loop.
    bool Arrived() const
    {
        char bytes[16];
        return stopPipe[0] >= 0 && read(stopPipe[0], bytes, sizeof bytes) > 0;
    }

    // Closes the window when a stop signal arrives (also one that came
    // before the event loop ran).
    void CloseOnSignal(TForm1& window)
    {
        if (stopPipe[0] < 0) return;
        // A child of the window, so it goes before the application object.
        auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char bytes[16];
            while (read(stopPipe[0], bytes, sizeof bytes) > 0) {
            }
            // No one is there to answer a question: an unsaved run stays in
            // the recovery file and is offered at the next start.
            window.QuitKeepingRun();
        });
    }
};

} // namespace

std::string ProgramUsage()
{
    return "Usage: zyntra-communicator [options] [RUN]\n"
           "\n"
           "The operator window of the Zyntra controller box: reads and writes the\n"
           "box's configuration variables and measures the cameras' sync offset.\n"
           "\n"
           "Options:\n"
           "  --com1 PATH        device of COM1 (default /dev/ttyS0)\n"
           "  --com2 PATH        device of COM2 (default /dev/ttyS1)\n"
           "  --simulate         run a simulated box on a pseudo-terminal as COM1\n"
           "  --start            start the measurement at once\n"
           "  --screenshot FILE  take --samples samples (or show RUN), draw the window\n"
           "                     into the PNG FILE and end (works without a display)\n"
           "  --samples N        samples before the screenshot (default 60)\n"
           "  --tolerance-us N   the sync tolerance, +-N us (0: none), as \"Tolerance...\"\n"
           "                     sets it\n"
           "  --help             show this text\n"
           "  --version          show the program's version\n"
           "  RUN                a saved run to look at (.dat, .csv or the recovery file)\n"
           "\n"
           "Qt's standard options are accepted too, e.g. -style NAME, -stylesheet FILE,\n"
           "-platform NAME, -reverse.\n";
}

std::string ProgramVersion()
{
    return "zyntra-communicator " ZYNTRA_VERSION;
}

void SetUpApplicationIdentity()
{
    QApplication::setOrganizationName(QStringLiteral("Zyntra"));
    QApplication::setApplicationName(QLatin1String(kTitle));
    QApplication::setApplicationVersion(QStringLiteral(ZYNTRA_VERSION));
    // No display name: the desktop would append it to the window's title.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setDesktopFileName(QStringLiteral("zyntra-communicator"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zyntra-communicator.svg")));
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
        if (const std::size_t qtLength = QtOptionLength(args, i)) {
            i += qtLength - 1;
        } else if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (a == "--version") {
            o.Version = true;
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
        } else if (a == "--tolerance-us") {
            std::string text;
            if (!value(text)) return std::nullopt;
            if (text == "0") {
                o.ToleranceUs = 0;
            } else if (!ParseToleranceUs(text, o.ToleranceUs)) {
                error = "--tolerance-us needs whole microseconds 0.." + std::to_string(kMaxToleranceUs) +
                        ", not '" + text + "'";
                return std::nullopt;
            }
        } else if (!a.empty() && a[0] != '-' && o.RunFile.empty()) {
            o.RunFile = a;
        } else {
            error = a.empty() || a[0] == '-' ? "unknown option '" + a + "'"
                                             : "one run at a time, not also '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.Simulate && !o.Com1.empty()) {
        error = "--simulate and --com1 both choose the device of COM1";
        return std::nullopt;
    }
    return o;
}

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
    if (options->Version) {
        std::printf("%s\n", ProgramVersion().c_str());
        return 0;
    }
    // Refused before anything is measured: a FIFO would block the write
    // until a reader came, a device node would be replaced by a file.
    if (!options->Screenshot.empty()) {
        if (const std::string why = SaveTargetProblem(options->Screenshot); !why.empty()) {
            std::fprintf(stderr, "zyntra-communicator: cannot write %s: %s\n", options->Screenshot.c_str(),
                         why.c_str());
            return 1;
        }
    }
    if (!options->Screenshot.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    StopSignals stopSignals;
    QApplication app(argc, argv);
    SetUpApplicationIdentity();
    // What the window, its workflow and its chart are lent from the world
    // around them; it outlives the window.
    Services services;
    services.Locale.DecimalSeparator = QLocale().decimalPoint().toStdString();
    services.Timers = QtTimerFactory();
    services.Text = QtTextMeasurer();
    TakeThemeColours(QApplication::palette(), services.Colours);

    if (!options->Com1.empty()) services.Ports.SetPath(1, options->Com1);
    if (!options->Com2.empty()) services.Ports.SetPath(2, options->Com2);
    std::unique_ptr<boxsim::BoxSimulator> box;
    if (options->Simulate) {
        boxsim::Options simOptions;
        simOptions.ByteTime = true;
        box = std::make_unique<boxsim::BoxSimulator>(simOptions);
        if (!box->Start(&error)) {
            std::fprintf(stderr, "zyntra-communicator: cannot start the simulated box: %s\n", error.c_str());
            return 1;
        }
        services.Ports.SetPath(1, box->DevicePath());
    }

    QtDialogs dialogs(nullptr, kTitle);
    services.Operator = &dialogs;
    int result = 0;
    {
        // A screenshot shows the layout as stored, not as last left.
        QSettings store;
        WindowSetup setup;
        if (options->Screenshot.empty()) {
            setup.Store = &store;
            setup.RecoveryPath = DefaultRecoveryPath();
        }
        // With the window shown and the event loop running, as the operator
        // would press it.
        setup.StartMeasurement = options->Start && options->Screenshot.empty();
        setup.Com1Given = !options->Com1.empty() || options->Simulate;
        setup.Com2Given = !options->Com2.empty();
        TForm1 form(services, nullptr, setup);
        dialogs.SetParent(&form);
        if (options->ToleranceUs >= 0)
            form.Dispatch([&form, &options] { form.SetToleranceUs(options->ToleranceUs); });
        if (!options->RunFile.empty()) form.Dispatch([&form, &options] { form.OpenRun(options->RunFile); });
        // A screenshot of a run opened for review shows that run.
        const bool reviewShot = !options->Screenshot.empty() && form.Reviewing();
        if (!options->Screenshot.empty()) {
            // Pressed as the button would be, also while the port's open is
            // still under way (the button waits for it, the program need not).
            if (!reviewShot) form.Dispatch([&form] { form.Button_SwitchClick(); });
            // Samples are taken at once instead of one per second, by the
            // same workflow the timer drives; nothing else uses the line now.
            bool stopped = false;
            // The port's open runs on the link's worker: its status is shown too.
            if (reviewShot) form.FinishExchanges();
            for (int i = 0; i < options->Samples && !reviewShot && !(stopped = stopSignals.Arrived()); ++i) {
                form.Dispatch([&form] { form.Timer1Timer(); });
                form.FinishExchanges();
            }
            if (stopped) {
                std::fprintf(stderr, "zyntra-communicator: stopped by a signal; no screenshot was written\n");
                result = 1;
            } else {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                try {
                    if (!form.Snapshot().save(&buffer, "PNG")) {
                        std::fprintf(stderr,
                                     "zyntra-communicator: cannot write %s: the window could not be drawn\n",
                                     options->Screenshot.c_str());
                        result = 1;
                    } else {
                        WriteFileAtomically(options->Screenshot, png.constData(),
                                            static_cast<std::size_t>(png.size()));
                    }
                } catch (const EFileWriteError& e) {
                    std::fprintf(stderr, "zyntra-communicator: %s\n", e.what());
                    result = 1;
                }
            }
        } else {
            // Before anything can ask a question: a question's own event
            // loop takes the stop signals too, and ends with them.
            stopSignals.CloseOnSignal(form);
            form.show();
            result = app.exec();
        }
        dialogs.SetParent(nullptr);
    }
    return result;
}

} // namespace zyntra
