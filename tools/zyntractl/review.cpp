// stats and plot: a saved run looked at again without a box. Neither opens a
// port: they read the file (a measurement file, the CSV or the recovery
// file) by the window's rules and print its summary or draw it as "Save
// picture" draws a run.
#include "app/core/run_reader.h"
#include "app/core/tolerance.h"
#include "app/run_chart.h"
#include "chart/qt/linavo_picture.h"
#include "zyntractl/chart_sink.h"
#include "zyntractl/jobs.h"
#include "zyntractl/picture_app.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace zyntra::ctl {

namespace {

// Passed to Help when stats is asked for help, and to each UsageFailure in ParseStats.
const char* kStatsHelp = "usage: zyntractl stats RUN [--json] [--tolerance-us N]\n"
                         "Prints what a saved run holds: the file, when it ran and for how long (a\n"
                         "measurement file keeps no times: when it was saved), the samples and the\n"
                         "missed ones, and the mean, standard deviation, minimum and maximum of the\n"
                         "offset. RUN is a measurement file (.dat), a CSV written by \"Save\n"
                         "measurements\" or the recovery file of an unsaved run.\n"
                         "  --json            the same as one JSON object\n"
                         "  --tolerance-us N  also count the samples beyond +-N us (1..1000000)\n"
                         "A file that is no run is refused with its line and the reason (exit 14); a last\n"
                         "line cut short is left out with a warning on standard error.\n";

// Passed to Help when plot is asked for help, and to each UsageFailure in ParsePlot.
const char* kPlotHelp = "usage: zyntractl plot RUN --picture FILE [--from N] [--to M] [--tolerance-us N]\n"
                        "                          [--no-summary]\n"
                        "Draws a saved run as \"Save picture\" draws the chart, at the window's chart size,\n"
                        "in the format of the extension (.wmf, .svg, .pdf or .png), with the run's file,\n"
                        "time, samples and statistics under the caption.\n"
                        "  --from N, --to M  the sample numbers shown (default: the whole run)\n"
                        "  --tolerance-us N  two labelled limit lines at +-N us, and the count beyond them\n"
                        "  --no-summary      the chart alone, without the lines under the caption\n"
                        "Exit 14 when RUN is no run (nothing is written).\n";

// Accepts only a whole string of decimal digits in 0..kMaxRunSamples-1 and leaves value untouched
// otherwise: "12x" stops early and fails the end check, "-3" parses but fails v < 0, "" fails
// text.empty(), and a number too large for int64 fails through ec.
bool ParseSampleNumber(const std::string& text, std::int64_t& value)
{
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < 0 || v >= kMaxRunSamples)
        return false;
    value = v;
    return true;
}

std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s) {
        // Taken as unsigned so that UTF-8 lead and continuation bytes, which are negative as a
        // signed char, are not caught by the < 0x20 test.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string JsonNumber(double v)
{
    // The shortest text that reads back as the same double.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // If to_chars reports an error, the field becomes JSON null rather than a cut-off text.
    return ec == std::errc() ? std::string(buf, end) : "null";
}

// Gives the "kind" field of stats --json. The switch returns for each of the three kinds, and
// "unknown" is reached only by a value outside them.
const char* KindName(RunFileKind kind)
{
    switch (kind) {
    case RunFileKind::Measurement:
        return "measurement";
    case RunFileKind::Csv:
        return "csv";
    case RunFileKind::Recovery:
        return "recovery";
    }
    return "unknown";
}

// Reads the run, printing the refusal or the warning.
std::optional<RunReading> Load(const std::string& path)
{
    // A refused file makes Ok false with the reason in Error.
    RunReading r = ReadRunFile(path, path);
    if (!r.Ok) {
        // Fail prints the reason, but its status is dropped here; each caller returns kExitBadRun
        // itself when it gets nullopt.
        Fail(kExitBadRun, r.Error);
        return std::nullopt;
    }
    // A warning, such as a cut-short last line, is printed but does not refuse the run; stats
    // --json repeats it in its object.
    if (!r.Warning.empty()) std::fprintf(stderr, "zyntractl: warning: %s\n", r.Warning.c_str());
    return r;
}

// Never opens a port: Run with a context only delegates to RunAlone, so stats gives the same
// output either way.
class StatsJob : public Job
{
  public:
    StatsJob(std::string path, bool json, int tolerance)
        : path_(std::move(path)), json_(json), tolerance_(tolerance)
    {
    }
    bool UsesPort() const override { return false; }
    int Run(JobContext&) override { return RunAlone(); }
    int RunAlone() override
    {
        const std::optional<RunReading> r = Load(path_);
        if (!r) return kExitBadRun;
        const LoadedRun& run = r->Run;
        // The text form prints the same RunSummaryLines that plot puts under the caption.
        if (!json_) {
            for (const std::string& line : RunSummaryLines(run, path_, tolerance_))
                std::printf("%s\n", line.c_str());
            return kExitOk;
        }
        const OffsetStatistics& s = run.Statistics;
        // The JSON is built by hand as one line with fields in a fixed order. A value that is not
        // known is left out rather than written as null.
        std::string out = "{\"file\": " + JsonString(path_) + ", \"kind\": \"" + KindName(run.Kind) + "\"";
        // The times appear only with a known start and at least one record, which also keeps
        // back() off an empty vector. For example, a start of 1000 ms and a last record at 61500
        // ms gives "duration_s": 60.5.
        if (run.StartMs && !run.Records.empty()) {
            out += ", \"start_utc\": " + JsonString(FormatIsoTimeUtc(*run.StartMs));
            out += ", \"end_utc\": " + JsonString(FormatIsoTimeUtc(run.Records.back().WallMs));
            out += ", \"duration_s\": " + JsonNumber((run.Records.back().WallMs - *run.StartMs) / 1000.0);
        }
        if (run.SavedMs) out += ", \"saved_utc\": " + JsonString(FormatIsoTimeUtc(*run.SavedMs));
        out += ", \"samples\": " + std::to_string(run.SampleCount);
        out += ", \"missed\": " + std::to_string(run.MissedCount);
        // "offsets" counts the samples with an offset. When it is 0, the mean, deviation, minimum
        // and maximum are left out.
        out += ", \"offsets\": " + std::to_string(s.Count());
        if (s.Count() > 0) {
            out += ", \"mean_us\": " + JsonNumber(s.Mean());
            out += ", \"standard_deviation_us\": " + JsonNumber(s.StandardDeviation());
            out += ", \"minimum_us\": " + JsonNumber(s.Min());
            out += ", \"maximum_us\": " + JsonNumber(s.Max());
        }
        // Only Ok records are counted; the bool adds 0 or 1. A tolerance of 0 means --tolerance-us
        // was not given.
        if (tolerance_ > 0) {
            std::int64_t outside = 0;
            for (const SampleRecord& rec : run.Records)
                outside += rec.Ok && OutsideTolerance(rec.Value, tolerance_);
            out += ", \"tolerance_us\": " + std::to_string(tolerance_);
            out += ", \"outside\": " + std::to_string(outside);
        }
        if (!r->Warning.empty()) out += ", \"warning\": " + JsonString(r->Warning);
        out += "}\n";
        std::fputs(out.c_str(), stdout);
        return kExitOk;
    }

  private:
    std::string path_;
    bool json_;
    int tolerance_;
};

// From and To left empty mean the whole run, and a Tolerance of 0 draws no limit lines. ParsePlot
// replaces Format with the one named by the --picture extension before any job is made.
struct PlotOptions
{
    std::string Run;
    std::string Picture;
    TPictureFormat Format = pfWmf;
    std::optional<std::int64_t> From, To;
    int Tolerance = 0;
    bool Summary = true;
};

class PlotJob : public Job
{
  public:
    explicit PlotJob(PlotOptions o) : o_(std::move(o)) {}
    bool UsesPort() const override { return false; }
    int Run(JobContext&) override { return RunAlone(); }
    int RunAlone() override
    {
        // The run is read before the application object exists, so a refused file makes no Qt
        // object.
        const std::optional<RunReading> r = Load(o_.Run);
        if (!r) return kExitBadRun;
        // The summary under the caption keeps the full stop, whatever the
        // locale, as everything else this program writes.
        const PictureApplication app;

        // The chart belongs to sink and lives only as long as it does; drawing and saving both
        // happen inside this scope.
        ChartSink sink;
        TLinavo& chart = sink.Chart();
        DrawRun(chart, r->Run.Records);
        // Without --from and --to the span is 0..SampleCount-1, but at least 0..1. For example,
        // 500 samples show 0..499, and a single sample shows 0..1.
        const double from = o_.From ? static_cast<double>(*o_.From) : 0;
        const double to = o_.To ? static_cast<double>(*o_.To) : std::max(1, r->Run.SampleCount - 1);
        ShowSampleSpan(chart, from, to);
        std::vector<std::string> info;
        // With --no-summary, info stays empty and only the chart is drawn.
        if (o_.Summary) info = RunSummaryLines(r->Run, o_.Run, o_.Tolerance);
        // A failure in SaveRunPicture arrives as an exception and becomes kExitOther with its
        // message. On success, the name SaveRunPicture returns is printed.
        try {
            const std::string written = SaveRunPicture(chart, o_.Picture, o_.Format, 1, info, o_.Tolerance);
            std::printf("# picture %s\n", written.c_str());
        } catch (const std::exception& e) {
            return Fail(kExitOther, e.what());
        }
        return kExitOk;
    }

  private:
    PlotOptions o_;
};

} // namespace

// Takes one positional path. --json is a bare flag and --tolerance-us consumes the next argument.
// Anything else starting with "--", or a second path, is refused.
ParsedJob ParseStats(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kStatsHelp);
    std::string path;
    bool json = false;
    int tolerance = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--tolerance-us") {
            // A missing value or one outside 1..1000000 is refused before any job is made.
            if (i + 1 >= args.size() || !ParseToleranceUs(args[i + 1], tolerance))
                return UsageFailure("--tolerance-us takes whole microseconds 1..1000000", kStatsHelp);
            // Skips the value just consumed so it is not taken as the path.
            ++i;
        } else if (a.rfind("--", 0) == 0 || !path.empty()) {
            return UsageFailure("unknown argument '" + a + "' for stats", kStatsHelp);
        } else {
            path = a;
        }
    }
    if (path.empty()) return UsageFailure("stats needs the run's file", kStatsHelp);
    return {std::make_unique<StatsJob>(path, json, tolerance)};
}

// --no-summary is the only bare flag. Every other "--" word takes the next argument, so an unknown
// option is refused either as lacking a value (when last) or at the final else.
ParsedJob ParsePlot(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kPlotHelp);
    PlotOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-summary") {
            o.Summary = false;
            continue;
        }
        if (a.rfind("--", 0) != 0) {
            if (!o.Run.empty()) return UsageFailure("plot takes one run, not also '" + a + "'", kPlotHelp);
            o.Run = a;
            continue;
        }
        if (i + 1 >= args.size()) return UsageFailure("'" + a + "' needs a value or is unknown", kPlotHelp);
        // The value is consumed whatever it looks like, so "--picture --to" takes "--to" as the
        // picture name.
        const std::string& v = args[++i];
        std::int64_t n = 0;
        if (a == "--picture") {
            o.Picture = v;
            if (!PictureFormatOfName(v, o.Format))
                return UsageFailure(
                    "--picture needs a name ending in .wmf, .svg, .pdf or .png, not '" + v + "'", kPlotHelp);
        } else if (a == "--from" || a == "--to") {
            if (!ParseSampleNumber(v, n))
                return UsageFailure(a + " takes a sample number 0.." + GroupedCount(kMaxRunSamples - 1) +
                                        ", not '" + v + "'",
                                    kPlotHelp);
            (a == "--from" ? o.From : o.To) = n;
        } else if (a == "--tolerance-us") {
            if (!ParseToleranceUs(v, o.Tolerance))
                return UsageFailure("--tolerance-us takes whole microseconds 1..1000000, not '" + v + "'",
                                    kPlotHelp);
        } else {
            return UsageFailure("unknown argument '" + a + "' for plot", kPlotHelp);
        }
    }
    if (o.Run.empty()) return UsageFailure("plot needs the run's file", kPlotHelp);
    if (o.Picture.empty()) return UsageFailure("plot needs --picture FILE", kPlotHelp);
    // Checked only when both are given, and strictly: --from 10 --to 10 is refused.
    if (o.From && o.To && *o.To <= *o.From) return UsageFailure("--to must come after --from", kPlotHelp);
    // The picture's place is checked before the run is read. A non-empty text is the reason,
    // reported with kExitUsage and no job.
    const std::string problem = WriteProblem(o.Picture);
    if (!problem.empty()) return {nullptr, Fail(kExitUsage, problem)};
    return {std::make_unique<PlotJob>(std::move(o))};
}

} // namespace zyntra::ctl
