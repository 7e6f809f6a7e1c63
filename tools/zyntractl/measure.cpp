// measure: the window's sync measurement without a window, through the same
// workflow: one reading per interval, each sample printed as it comes, the
// .dat and the picture written as the window writes them, also when the run
// is ended by a signal.
#include "app/core/atomic_file.h"
#include "app/core/number_format.h"
#include "app/core/run_files.h"
#include "app/core/tolerance.h"
#include "app/core/workflow.h"
#include "app/run_chart.h"
#include "chart/qt/linavo_picture.h"
#include "zyntractl/chart_sink.h"
#include "zyntractl/jobs.h"
#include "zyntractl/picture_app.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <optional>

namespace zyntra::ctl {

namespace {

// Help prints this on standard output with the exit statuses after it; after a usage error it goes
// to standard error.
const char* kMeasureHelp =
    "usage: zyntractl [PORT] measure [--interval-ms MS] [--samples N | --seconds S]\n"
    "                               [--dat FILE] [--picture FILE] [--format tsv|json]\n"
    "                               [--allow-missed] [--tolerance-us N]\n"
    "Reads the sync offset (register 103) once per interval, as \"Start measurement\"\n"
    "does, and prints each sample as it comes. Runs until N samples are taken, S\n"
    "seconds have passed, or Ctrl+C (SIGINT, SIGTERM, SIGHUP), then prints a summary:\n"
    "samples, missed, mean, standard deviation, minimum and maximum of the offset.\n"
    "  --interval-ms MS  1..3600000, default 1000\n"
    "  --samples N       stop after N samples (missed ones count), N >= 1\n"
    "  --seconds S       stop after S seconds (decimals allowed), S > 0\n"
    "  --dat FILE        the measurement file as \"Save measurements\" writes it; '-'\n"
    "                    writes it to standard output instead of the samples and\n"
    "                    the summary\n"
    "  --picture FILE    the chart of the last 3601 samples as \"Save picture\" draws it;\n"
    "                    the extension chooses the format: .wmf, .svg, .pdf or .png\n"
    "  --format tsv      (the default) one line per sample, tab-separated: number,\n"
    "                    time (ISO 8601, UTC), offset in microseconds (empty when\n"
    "                    missed), and ok or 'missed: ' and why; the summary in lines\n"
    "                    starting with '#'\n"
    "  --format json     JSON Lines: {\"number\", \"time\", \"offset\" (null when missed),\n"
    "                    \"status\" (\"ok\" or \"missed\"), \"cause\"} per sample, then\n"
    "                    {\"summary\": {...}} with the same figures as the text summary\n"
    "  --allow-missed    exit 0 although samples were missed or the device went away\n"
    "  --tolerance-us N  count the samples whose offset is beyond +-N us (1..1000000),\n"
    "                    give the count in the summary (\"# Outside +-N us: K (P %)\"),\n"
    "                    draw the two limit lines in the picture, and exit 15 when any\n"
    "                    sample was outside (after the statuses below)\n"
    "Both files are written when the run ends, also when it is ended by a signal,\n"
    "each replacing an earlier file in one step; a path that cannot be written, or\n"
    "that names something other than a regular file (a FIFO, a device), is refused\n"
    "before the measurement starts. Numbers are written with a full stop,\n"
    "whatever the locale. Exit status 12 when samples were missed, 3 when the\n"
    "device went away, 13 when not one sample was read (also with --allow-missed),\n"
    "128+N when signal N ended the run, 1 when a file could not be written.\n";

// The layout of the per-sample lines and of the summary on standard output; neither is printed
// when '--dat -' takes standard output.
enum class Format
{
    Tsv,
    Json,
};

// Filled by ParseMeasure from the arguments alone; an empty Dat or Picture means that file is not
// written.
struct MeasureOptions
{
    std::uint32_t IntervalMs = 1000;
    std::int64_t Samples = 0; // 0: no limit
    double Seconds = 0;       // 0: no limit
    std::string Dat;
    std::string Picture;
    // PictureFormatOfName replaces this whenever --picture is given, so the default matters only
    // when there is no picture.
    TPictureFormat PictureFormat = pfWmf;
    int ToleranceUs = 0; // 0: none
    Format Output = Format::Tsv;
    bool AllowMissed = false;
};

// The summary uses 3 decimals for the mean and the deviation and 0 for the minimum and maximum.
std::string Us(double value, int decimals)
{
    return FormatFixed(value, decimals) + " us";
}

// Runs the measurement over the workflow that opened the port; the options, and the state shared
// by the sample callback and the stop check, live here for the whole Run.
class MeasureJob : public Job
{
  public:
    explicit MeasureJob(MeasureOptions options) : o_(std::move(options)) {}

    // Pictures are drawn by Qt, whose application object the program then
    // makes before the chart.
    bool DrawsPictures() const override { return !o_.Picture.empty(); }

    // Every way out of the tick loop stops the workflow and then writes the files, so a signal, a
    // limit or a lost reader all still leave the .dat and the picture. The exit status is chosen
    // only after the files are written.
    int Run(JobContext& context) override
    {
        // The workflow that opened the port takes the samples, onto the
        // program's chart, ticked by its own timer.
        Workflow& flow = context.Flow;
        ChartSink& sink = context.Sink;
        IntervalTimer& timer = flow.Timer();
        // Set before Start, so the timer already runs at the chosen interval when ticking begins.
        timer.SetInterval(o_.IntervalMs);
        bool disconnected = false;
        // With '--dat -' standard output carries the measurement file alone.
        const bool datToOutput = o_.Dat == "-";
        // Only the text format gets a header line; JSON lines name their own fields.
        if (o_.Output == Format::Tsv && !datToOutput) Print("# number\ttime\toffset-us\tstatus\n");
        // Set before any sample arrives, so every offset read in this run is checked against the
        // limit.
        tolerance_.SetLimitUs(o_.ToleranceUs);
        // Runs on this thread inside a tick. It records a disconnection, counts offsets that were
        // read for the tolerance, and prints the sample unless standard output carries the .dat.
        flow.OnSample = [&](const SampleEvent& e) {
            // Stays set even when later samples succeed again, so the status and the summary still
            // report the loss.
            if (e.Error == LinkError::Disconnected) disconnected = true;
            if (e.Ok) tolerance_.Add(e.Value);
            if (!datToOutput) PrintSample(e, flow.WallClock());
            // A reader that went away (| head), or a full disk, ends the run
            // as a signal would, with the files written.
            if (OutputFailed()) outputGone_ = true;
        };

        // Elapsed time comes from steady_clock, so a change of the system clock neither shortens
        // nor lengthens a --seconds run.
        const auto start = std::chrono::steady_clock::now();
        const auto limit = std::chrono::duration<double>(o_.Seconds);
        flow.Start();
        // The stop check runs before every wait and tick. With --seconds 2.5 and a 1000 ms
        // interval, ticks run at about 1 s and 2 s, and the check after the wait that ends at 3 s
        // leaves the loop before a third tick.
        RunTicks(
            timer,
            [&] {
                if (outputGone_) return true;
                // When both --samples and --seconds are given, whichever limit is reached first
                // ends the run.
                if (o_.Samples > 0 && flow.Measurement().SampleCount() >= o_.Samples) return true;
                return o_.Seconds > 0 && std::chrono::steady_clock::now() - start >= limit;
            },
            context.Stop.Flag());
        // The workflow is stopped before any file is written, so the files hold the complete run.
        flow.Stop();
        flow.OnSample = nullptr; // it captures this run's locals

        int status = kExitOk;
        bool datWritten = false, pictureWritten = false;
        // Only the samples that were read are written, each as one CRLF-terminated line; when the
        // write fails, the run stays in the workflow.
        if (datToOutput) {
            const RunStore& run = flow.Measurement().Run();
            try {
                run.ForEach(0, run.Count(), [](const SampleRecord& r) {
                    if (r.Ok) Print("%s\r\n", MeasureLine(r.Number, r.Value, kNumberSeparator).c_str());
                });
            } catch (const std::exception& e) {
                status = Fail(kExitOther, e.what());
            }
            // A write failure found here becomes the status, so the exit reports that the file on
            // standard output is incomplete.
            if (status == kExitOk && OutputFailed())
                status = Fail(kExitOther,
                              "Stream write error: standard output: the measurement file is incomplete");
            else if (status == kExitOk)
                flow.DiscardRun(); // handed over whole
        } else if (!o_.Dat.empty()) {
            try {
                flow.SaveMeasurements(o_.Dat);
                datWritten = true;
            } catch (const std::exception& e) {
                status = Fail(kExitOther, e.what());
            }
        }
        // The name the picture is actually saved under, used again in the messages and the
        // summary.
        const std::string pictureName = PictureFileName(o_.Picture, o_.PictureFormat);
        if (!o_.Picture.empty()) {
            try {
                // The view is fitted once, to everything measured, only after the loop has ended.
                sink.FitView();
                SetLimitLines(sink.Chart(), o_.ToleranceUs);
                SaveFileAtomically(pictureName, Bytes(RenderPicture(sink.Chart(), o_.PictureFormat, false)));
                pictureWritten = true;
            } catch (const EFCreateError& e) {
                status = Fail(kExitOther, e.what());
            } catch (const std::exception& e) {
                status = Fail(kExitOther, "Cannot create file " + pictureName + ": " + e.what());
            }
        }
        const SyncMeasurement& m = flow.Measurement();
        // Read after the files are written, so a signal that came during the writing still counts.
        const int sig = context.Stop.Requested();
        // A status is chosen here only when both files were written, in this order: signal,
        // nothing read, disconnection, missed samples, tolerance. For example, 10 samples with 2
        // missed and 1 outside the limit gives 12; with --allow-missed the same run gives 15.
        if (status == kExitOk) {
            if (sig != 0)
                status = kExitSignal + sig;
            else if (m.Statistics().Count() == 0)
                status = kExitNothing;
            else if (disconnected && !o_.AllowMissed)
                status = kExitMissing;
            else if (m.MissedCount() > 0 && !o_.AllowMissed)
                status = kExitMissed;
            else if (tolerance_.Outside() > 0)
                status = kExitOutsideTolerance;
        }
        // The summary is printed even after a failure or a signal; with '--dat -' it is left out,
        // since standard output holds the file alone.
        if (!datToOutput)
            PrintSummary(m, flow.Status().Retries(), datWritten ? o_.Dat : "",
                         pictureWritten ? pictureName : "", sig, disconnected, status);
        // Each message comes after the summary because Fail flushes standard output first; a file
        // failure was already reported when it happened.
        if (sig != 0)
            Fail(status, "stopped by signal " + std::to_string(sig) + "; what was measured is kept");
        else if (status == kExitNothing)
            Fail(status, "not one sample was read");
        else if (status == kExitMissing)
            Fail(status, "the device went away during the run");
        else if (status == kExitMissed)
            Fail(status,
                 std::to_string(m.MissedCount()) + " samples were missed (--allow-missed accepts that)");
        else if (status == kExitOutsideTolerance)
            Fail(status, std::to_string(tolerance_.Outside()) + " samples were outside +-" +
                             std::to_string(o_.ToleranceUs) + " us");
        return status;
    }

  private:
    // Copies the rendered picture bytes into a string for SaveFileAtomically.
    static std::string Bytes(const std::vector<std::uint8_t>& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    // wallMs is the workflow's wall clock in milliseconds, shown as an ISO 8601 time in UTC.
    void PrintSample(const SampleEvent& e, std::int64_t wallMs)
    {
        const std::string time = FormatIsoTimeUtc(wallMs);
        if (o_.Output == Format::Json) {
            QJsonObject o;
            o["number"] = e.Number;
            o["time"] = QString::fromStdString(time);
            // A missed sample gets null rather than 0, so a reader cannot take it for a zero
            // offset.
            o["offset"] = e.Ok ? QJsonValue(e.Value) : QJsonValue(QJsonValue::Null);
            o["status"] = e.Ok ? "ok" : "missed";
            if (!e.Ok) o["cause"] = LinkErrorText(e.Error);
            Print("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
        } else if (e.Ok) {
            Print("%d\t%s\t%s\tok\n", e.Number, time.c_str(),
                  FormatGeneral(e.Value, kNumberSeparator).c_str());
        } else {
            // The offset column stays empty rather than being dropped, so every line keeps four
            // tab-separated fields.
            Print("%d\t%s\t\tmissed: %s\n", e.Number, time.c_str(), LinkErrorText(e.Error));
        }
    }

    // Text and JSON give the same figures; in JSON a figure that does not apply is null rather
    // than left out, so every summary has the same keys.
    void PrintSummary(const SyncMeasurement& m, std::uint64_t retries, const std::string& dat,
                      const std::string& picture, int signal, bool disconnected, int status)
    {
        const OffsetStatistics& s = m.Statistics();
        if (o_.Output == Format::Json) {
            QJsonObject o;
            o["samples"] = m.SampleCount();
            o["missed"] = m.MissedCount();
            o["read"] = static_cast<qint64>(s.Count());
            o["reads-repeated"] = static_cast<qint64>(retries);
            // The mean, deviation, minimum and maximum become null when no offset was read,
            // instead of figures of an empty set.
            const auto number = [&s](double v) { return s.Count() > 0 ? QJsonValue(v) : QJsonValue(); };
            o["mean"] = number(s.Mean());
            o["standard-deviation"] = number(s.StandardDeviation());
            o["minimum"] = number(s.Min());
            o["maximum"] = number(s.Max());
            o["dat"] = dat.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(dat));
            o["picture"] = picture.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(picture));
            o["disconnected"] = disconnected;
            o["tolerance-us"] = tolerance_.Active() ? QJsonValue(o_.ToleranceUs) : QJsonValue();
            o["outside"] =
                tolerance_.Active() ? QJsonValue(static_cast<qint64>(tolerance_.Outside())) : QJsonValue();
            o["signal"] = signal != 0 ? QJsonValue(signal) : QJsonValue();
            o["exit"] = status;
            QJsonObject wrapped;
            wrapped["summary"] = o;
            Print("%s\n", QJsonDocument(wrapped).toJson(QJsonDocument::Compact).constData());
            return;
        }
        Print("# samples %d, missed %d\n", m.SampleCount(), m.MissedCount());
        Print("# reads repeated %llu\n", static_cast<unsigned long long>(retries));
        // With no offset read, this line replaces the statistics, so zeros are never printed as
        // figures.
        if (s.Count() == 0)
            Print("# no offset was read\n");
        else
            Print("# offset mean %s, standard deviation %s, minimum %s, maximum %s\n",
                  Us(s.Mean(), 3).c_str(), Us(s.StandardDeviation(), 3).c_str(), Us(s.Min(), 0).c_str(),
                  Us(s.Max(), 0).c_str());
        // Printed only when the watch is active; the full stop is passed as the decimal separator,
        // whatever the locale.
        if (tolerance_.Active())
            Print("# %s\n",
                  ToleranceText(o_.ToleranceUs, tolerance_.Outside(), tolerance_.Counted(), ".").c_str());
        if (disconnected) Print("# the device went away during the run\n");
        if (!dat.empty()) Print("# measurement file %s\n", dat.c_str());
        if (!picture.empty()) Print("# picture %s\n", picture.c_str());
        if (signal != 0) Print("# stopped by signal %d; what was measured is kept\n", signal);
    }

    // Not changed after construction; Run takes every setting from here.
    MeasureOptions o_;
    // Set by the sample callback and read by the stop check, so a lost reader ends the loop at the
    // next check.
    bool outputGone_ = false;
    // Counts only offsets that were read, because the callback adds no missed sample to it.
    ToleranceWatch tolerance_;
};

} // namespace

// Checks every argument and both file paths before any port is opened. Each option except
// --allow-missed takes the next word as its value, and a repeated option keeps its last value.
ParsedJob ParseMeasure(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kMeasureHelp);
    MeasureOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--allow-missed") {
            o.AllowMissed = true;
            continue;
        }
        // The value check comes before the name check, so an unknown last word gets this message:
        // 'measure --bogus' fails here, while 'measure --bogus x' fails at the final else.
        if (i + 1 >= args.size())
            return UsageFailure("'" + a + "' needs a value or is unknown", kMeasureHelp);
        const std::string& v = args[++i];
        if (a == "--interval-ms") {
            const auto n = ParseWhole(v, 1, 3600000);
            if (!n)
                return UsageFailure("--interval-ms takes whole milliseconds 1..3600000, not '" + v + "'",
                                    kMeasureHelp);
            o.IntervalMs = static_cast<std::uint32_t>(*n);
        } else if (a == "--samples") {
            // The upper bound keeps N within a 32-bit int.
            const auto n = ParseWhole(v, 1, 2147483647);
            if (!n)
                return UsageFailure("--samples takes a whole number of at least 1, not '" + v + "'",
                                    kMeasureHelp);
            o.Samples = *n;
        } else if (a == "--seconds") {
            const auto seconds = ParseDecimal(v, ".");
            // The negated comparison also refuses NaN, besides 0 and negative values; the full
            // stop is the separator, whatever the locale.
            if (!seconds || !(*seconds > 0) || *seconds > 1e8)
                return UsageFailure("--seconds takes a number of seconds above 0, not '" + v + "'",
                                    kMeasureHelp);
            o.Seconds = *seconds;
        } else if (a == "--format") {
            if (v == "tsv")
                o.Output = Format::Tsv;
            else if (v == "json")
                o.Output = Format::Json;
            else
                return UsageFailure("--format takes tsv or json, not '" + v + "'", kMeasureHelp);
        } else if (a == "--dat") {
            o.Dat = v;
        } else if (a == "--picture") {
            o.Picture = v;
            // PictureFormatOfName sets the format from the name, and a name it does not recognise
            // is refused.
            if (!PictureFormatOfName(v, o.PictureFormat))
                return UsageFailure("--picture needs a name ending in .wmf, .svg, .pdf or .png, not '" + v +
                                        "'",
                                    kMeasureHelp);
        } else if (a == "--tolerance-us") {
            if (!ParseToleranceUs(v, o.ToleranceUs))
                return UsageFailure("--tolerance-us takes whole microseconds 1..1000000, not '" + v + "'",
                                    kMeasureHelp);
        } else {
            return UsageFailure("unknown argument '" + a + "' for measure", kMeasureHelp);
        }
    }
    // The picture is checked under the name it will be saved under, not the name given.
    const std::string pictureName = o.Picture.empty() ? "" : PictureFileName(o.Picture, o.PictureFormat);
    for (const std::string* path : {static_cast<const std::string*>(&o.Dat), &pictureName}) {
        // '-' for --dat means standard output, which needs no check.
        if (path->empty() || (path == &o.Dat && *path == "-")) continue;
        const std::string problem = WriteProblem(*path);
        // Fail prints the problem without the help text and ends with a usage status before any
        // port is opened.
        if (!problem.empty()) return {nullptr, Fail(kExitUsage, problem + "; nothing was measured")};
    }
    return {std::make_unique<MeasureJob>(std::move(o))};
}

} // namespace zyntra::ctl
