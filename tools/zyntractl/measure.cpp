// measure: the window's sync measurement without a window, through the same
// workflow: one reading per interval, each sample printed as it comes, the
// .dat and the picture written as the window writes them, also when the run
// is ended by a signal.
#include "app/core/number_format.h"
#include "app/core/workflow.h"
#include "chart/qt/linavo_picture.h"
#include "platform/qt/qt_canvas.h"
#include "zyntractl/chart_sink.h"
#include "zyntractl/jobs.h"

#include <QGuiApplication>

#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace zyntra::ctl {

namespace {

const char* kMeasureHelp =
    "usage: zyntractl [PORT] measure [--interval-ms MS] [--samples N | --seconds S]\n"
    "                               [--dat FILE] [--picture FILE]\n"
    "Reads the sync offset (register 103) once per interval, as \"Start measurement\"\n"
    "does, and prints each sample as it comes: its number, a tab and the offset in\n"
    "microseconds, or 'missed' and why. Runs until N samples are taken, S seconds\n"
    "have passed, or Ctrl+C (SIGINT, SIGTERM, SIGHUP), then prints a summary\n"
    "(lines starting with '#'): samples, missed, mean, standard deviation, minimum\n"
    "and maximum of the offset.\n"
    "  --interval-ms MS  1..3600000, default 1000\n"
    "  --samples N       stop after N samples (missed ones count), N >= 1\n"
    "  --seconds S       stop after S seconds (decimals allowed), S > 0\n"
    "  --dat FILE        the measurement file as \"Save measurements\" writes it\n"
    "  --picture FILE    the chart of the last 3601 samples as \"Save picture\" draws it;\n"
    "                    the extension chooses the format: .wmf, .svg, .pdf or .png\n"
    "Both files are written when the run ends, also when it is ended by a signal,\n"
    "each replacing an earlier file in one step; a path that cannot be written is\n"
    "refused before the measurement starts.\n";

volatile std::sig_atomic_t stopSignal = 0;

void StopOnSignal(int sig)
{
    stopSignal = sig;
}

struct MeasureOptions
{
    std::uint32_t IntervalMs = 1000;
    std::int64_t Samples = 0; // 0: no limit
    double Seconds = 0;       // 0: no limit
    std::string Dat;
    std::string Picture;
    TPictureFormat Format = pfWmf;
};

bool ParseWhole(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

bool ParseSeconds(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e8) return false;
    value = v;
    return true;
}

std::string Us(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f us", decimals, value);
    return buf;
}

class MeasureJob : public Job
{
  public:
    explicit MeasureJob(MeasureOptions options) : o_(std::move(options)) {}

    int Run(JobContext& context) override
    {
        // Pictures are drawn by Qt, which needs its application object; no
        // display is used.
        std::optional<QGuiApplication> app;
        if (!o_.Picture.empty()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "zyntractl";
            static char* argv[] = {name, nullptr};
            app.emplace(argc, argv);
            InstallQtTextMeasurer();
        }
        ChartSink sink;
        auto owned = std::make_unique<LoopTimer>();
        LoopTimer& timer = *owned;
        Workflow flow(context.Link, sink.View(), std::move(owned));
        timer.SetInterval(o_.IntervalMs);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        flow.OnSample = [](const SampleEvent& e) {
            const int printed = e.Ok ? std::printf("%d\t%s\n", e.Number, FormatGeneral(e.Value).c_str())
                                     : std::printf("%d\tmissed (%s)\n", e.Number, LinkErrorText(e.Error));
            // A reader that went away (| head) ends the run as a signal
            // would, with the files written, instead of killing it.
            if (printed < 0 || std::ferror(stdout)) stopSignal = SIGPIPE;
        };

        struct sigaction sa
        {
        };
        sa.sa_handler = StopOnSignal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaction(sig, &sa, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        const auto start = std::chrono::steady_clock::now();
        const auto limit = std::chrono::duration<double>(o_.Seconds);
        flow.Start();
        timer.Run(
            [&] {
                if (o_.Samples > 0 && flow.Measurement().SampleCount() >= o_.Samples) return true;
                return o_.Seconds > 0 && std::chrono::steady_clock::now() - start >= limit;
            },
            stopSignal);
        flow.Stop();

        int status = kExitOk;
        if (!o_.Dat.empty()) {
            try {
                flow.SaveMeasurements(o_.Dat);
            } catch (const std::exception& e) {
                status = Fail(kExitOther, e.what());
            }
        }
        if (!o_.Picture.empty()) {
            try {
                sink.FitView();
                SavePicture(sink.Chart(), o_.Picture, o_.Format, false);
            } catch (const std::exception& e) {
                status = Fail(kExitOther, e.what());
            }
        }
        PrintSummary(flow.Measurement(), flow.Status().Retries());
        if (stopSignal != 0 && status == kExitOk) {
            std::printf("# stopped by signal %d; what was measured is kept\n", static_cast<int>(stopSignal));
            status = 128 + stopSignal;
        }
        return status;
    }

  private:
    void PrintSummary(const SyncMeasurement& m, std::uint64_t retries)
    {
        const OffsetStatistics& s = m.Statistics();
        std::printf("# samples %d, missed %d\n", m.SampleCount(), m.MissedCount());
        std::printf("# reads repeated %llu\n", static_cast<unsigned long long>(retries));
        if (s.Count() == 0)
            std::printf("# no offset was read\n");
        else
            std::printf("# offset mean %s, standard deviation %s, minimum %s, maximum %s\n",
                        Us(s.Mean(), 3).c_str(), Us(s.StandardDeviation(), 3).c_str(), Us(s.Min(), 0).c_str(),
                        Us(s.Max(), 0).c_str());
        if (!o_.Dat.empty()) std::printf("# measurement file %s\n", o_.Dat.c_str());
        if (!o_.Picture.empty())
            std::printf("# picture %s\n", PictureFileName(o_.Picture, o_.Format).c_str());
    }

    MeasureOptions o_;
};

} // namespace

ParsedJob ParseMeasure(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kMeasureHelp);
    MeasureOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size())
            return UsageFailure("'" + a + "' needs a value or is unknown", kMeasureHelp);
        const std::string& v = args[++i];
        std::int64_t n = 0;
        if (a == "--interval-ms") {
            if (!ParseWhole(v, 1, 3600000, n))
                return UsageFailure("--interval-ms takes whole milliseconds 1..3600000, not '" + v + "'",
                                    kMeasureHelp);
            o.IntervalMs = static_cast<std::uint32_t>(n);
        } else if (a == "--samples") {
            if (!ParseWhole(v, 1, 2147483647, n))
                return UsageFailure("--samples takes a whole number of at least 1, not '" + v + "'",
                                    kMeasureHelp);
            o.Samples = n;
        } else if (a == "--seconds") {
            if (!ParseSeconds(v, o.Seconds))
                return UsageFailure("--seconds takes a number of seconds above 0, not '" + v + "'",
                                    kMeasureHelp);
        } else if (a == "--dat") {
            o.Dat = v;
        } else if (a == "--picture") {
            o.Picture = v;
            if (!PictureFormatOfName(v, o.Format))
                return UsageFailure("--picture needs a name ending in .wmf, .svg, .pdf or .png, not '" + v +
                                        "'",
                                    kMeasureHelp);
        } else {
            return UsageFailure("unknown argument '" + a + "' for measure", kMeasureHelp);
        }
    }
    for (const std::string* path : {&o.Dat, &o.Picture}) {
        if (path->empty()) continue;
        const std::string problem = WriteProblem(*path);
        if (!problem.empty()) return {nullptr, Fail(kExitUsage, problem + "; nothing was measured")};
    }
    return {std::make_unique<MeasureJob>(std::move(o))};
}

} // namespace zyntra::ctl
