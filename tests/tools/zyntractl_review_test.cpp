// zyntractl's jobs on saved runs, run as a user runs them: the summary of a
// run (text and JSON), the refusal of files that are no run, and pictures
// of a run read back by independent readers.
#include "app/temp_dir.h"
#include "run_program.h"
#include "sim/box_simulator.h"
#include "zyntractl_checks.h"

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace zyntra {
namespace {

using namespace zyntra::test;

class ZyntractlReview : public ::testing::Test
{
  protected:
    Outcome Ctl(const std::vector<std::string>& args) { return RunProgram(kCtl, args); }
    // Samples 0..199: 0 us for the first hundred, 200 us for the others,
    // sample 50 missed.
    std::string StepRun()
    {
        std::string text = "sample,time_utc,offset_us\r\n";
        for (int n = 0; n < 200; ++n) {
            char row[96];
            std::snprintf(row, sizeof row, "%d,2026-12-12T14:%02d:%02d.000Z,", n, n / 60, n % 60);
            text += row;
            if (n != 50) text += n < 100 ? "0" : "200";
            text += "\r\n";
        }
        const std::string path = dir.File("step.csv");
        WriteFileBytes(path, text);
        return path;
    }
    TempDir dir;
};

TEST_F(ZyntractlReview, StatsSummariseARunAsTextAndJsonWithoutAPort)
{
    const std::string run = StepRun();
    // A port that is not there: stats never opens one.
    Outcome o = Ctl({"--port", dir.File("no-such-tty"), "stats", run, "--tolerance-us", "150"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(o.Out, run + ", run from 2026-12-12 14:00:00 UTC for 00:03:19, 200 samples, 1 missed\n"
                           "mean 100.503 us, standard deviation 100.251 us, minimum 0 us, maximum 200 us\n"
                           "Outside +-150 us: 100 (50.25 %)\n");

    o = Ctl({"stats", run, "--json", "--tolerance-us", "150"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(o.Out)).object();
    EXPECT_EQ(j["kind"].toString(), "csv");
    EXPECT_EQ(j["samples"].toInt(), 200);
    EXPECT_EQ(j["missed"].toInt(), 1);
    EXPECT_EQ(j["offsets"].toInt(), 199);
    EXPECT_NEAR(j["mean_us"].toDouble(), 20000.0 / 199, 1e-12);
    EXPECT_EQ(j["minimum_us"].toDouble(), 0);
    EXPECT_EQ(j["maximum_us"].toDouble(), 200);
    EXPECT_EQ(j["start_utc"].toString(), "2026-12-12T14:00:00.000Z");
    EXPECT_EQ(j["duration_s"].toDouble(), 199);
    EXPECT_EQ(j["outside"].toInt(), 100);
}

TEST_F(ZyntractlReview, FilesThatAreNoRunAreRefusedAndACutLastLineIsNamed)
{
    const struct
    {
        std::string Bytes;
        int Exit;
        const char* Err;
    } cases[] = {
        {"", 14, "the file is empty"},
        {"0\t1\r\n1\t2\t3\r\n2\t1\r\n", 14, ", line 2: 3 fields where a measurement line"},
        {"0\t5\r\n1\t7\r\n2\t-1", 0, "warning: "},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("bad.dat");
        WriteFileBytes(path, c.Bytes);
        for (const char* job : {"stats", "plot"}) {
            SCOPED_TRACE(std::string(job) + " " + c.Bytes);
            std::vector<std::string> args{job, path};
            if (std::string(job) == "plot") args.insert(args.end(), {"--picture", dir.File("bad.svg")});
            const Outcome o = Ctl(args);
            EXPECT_EQ(o.Exit, c.Exit) << o.Err;
            EXPECT_TRUE(Contains(o.Err, c.Err)) << o.Err;
            if (c.Exit != 0) {
                EXPECT_FALSE(std::filesystem::exists(dir.File("bad.svg")));
            }
        }
    }
    EXPECT_TRUE(Contains(Ctl({"stats", dir.File("bad.dat")}).Out, "2 samples, 0 missed"));
}

TEST_F(ZyntractlReview, BadArgumentsAreRefused)
{
    const std::string run = StepRun();
    const struct
    {
        std::vector<std::string> Args;
        const char* Err;
    } cases[] = {
        {{"stats"}, "stats needs the run's file"},
        {{"stats", run, "--tolerance-us", "0"}, "--tolerance-us takes whole microseconds"},
        {{"plot", run}, "plot needs --picture FILE"},
        {{"plot", run, "--picture", dir.File("x.gif")}, "--picture needs a name ending in"},
        {{"plot", run, "--picture", dir.File("x.png"), "--from", "10", "--to", "5"},
         "--to must come after --from"},
        {{"plot", run, "--picture", dir.File("x.png"), "--from", "-1"}, "--from takes a sample number"},
        {{"plot", run, "--picture", dir.File("no-dir/x.png")}, "cannot write"},
    };
    for (const auto& c : cases) {
        const Outcome o = Ctl(c.Args);
        EXPECT_EQ(o.Exit, 2) << c.Args.back();
        EXPECT_TRUE(Contains(o.Err, c.Err)) << o.Err;
    }
}

// Rows of a picture read back as PNG that hold a limit line: mostly red.
std::set<int> RedRows(const QImage& image)
{
    std::set<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int red = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
        if (red > image.width() / 3) rows.insert(y);
    }
    return rows;
}

TEST_F(ZyntractlReview, PlotDrawsTheRunWithLabelledLimitLinesInEveryFormat)
{
    // -100 and +100 us in turn with limits at +-80: both lines lie inside the view.
    std::string text;
    for (int n = 0; n < 100; ++n)
        text += std::to_string(n) + "\t" + (n % 2 ? "100" : "-100") + "\r\n";
    const std::string run = dir.File("swing.dat");
    WriteFileBytes(run, text);
    for (const PictureReader& f : kPictureReaders) {
        SCOPED_TRACE(f.Ext);
        const std::string picture = dir.File(std::string("run.") + f.Ext);
        const Outcome o = Ctl({"plot", run, "--picture", picture, "--tolerance-us", "80"});
        ASSERT_EQ(o.Exit, 0) << o.Err;
        const QImage image = ReadBackAsPng(picture, f.Command, dir.File(std::string("read-") + f.Ext));
        ASSERT_FALSE(image.isNull()) << "the reader could not read " << picture;
        EXPECT_GT(NavyPixels(image), 100) << "no run in the picture";
        const std::set<int> red = RedRows(image);
        ASSERT_FALSE(red.empty()) << "no limit line";
        // Two lines, 160 us apart on a view of 220 us: far apart.
        EXPECT_GT(*red.rbegin() - *red.begin(), image.height() / 3);
    }
}

TEST_F(ZyntractlReview, PlotShowsTheSpanAskedForAndTheSummaryUnderTheCaption)
{
    const std::string run = StepRun();
    const struct
    {
        std::vector<std::string> Extra;
        std::size_t RedRowsAtLeast, RedRowsAtMost;
        bool Summary;
    } cases[] = {
        // The whole run spans -10..210 us: the +80 line shows, the -80 one not.
        {{}, 1, 2, true},
        // Samples 0..99 are all 0 us: the view is 1 us either way, no limit in it.
        {{"--from", "0", "--to", "99"}, 0, 0, true},
        {{"--no-summary"}, 1, 2, false},
    };
    for (const auto& c : cases) {
        const std::string picture = dir.File("span.png");
        std::vector<std::string> args{"plot", run, "--picture", picture, "--tolerance-us", "80"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const Outcome o = Ctl(args);
        ASSERT_EQ(o.Exit, 0) << o.Err;
        const QImage image(QString::fromStdString(picture));
        ASSERT_FALSE(image.isNull());
        const std::size_t red = RedRows(image).size();
        EXPECT_GE(red, c.RedRowsAtLeast) << args.back();
        EXPECT_LE(red, c.RedRowsAtMost) << args.back();
        EXPECT_EQ(image.width(), 681);
        // The summary's lines make the picture taller; the chart keeps its size.
        if (c.Summary) {
            EXPECT_GT(image.height(), 281 + 20);
        } else {
            EXPECT_EQ(image.height(), 281);
        }
    }
    // The summary's words are the picture's own text.
    const std::string svg = dir.File("text.svg");
    ASSERT_EQ(Ctl({"plot", run, "--picture", svg}).Exit, 0);
    const std::string bytes = ReadFileBytes(svg);
    EXPECT_TRUE(Contains(bytes, "200 samples, 1 missed")) << "no summary in the SVG";
}

// measure counts the samples beyond the tolerance, says so in its summary and
// ends with its own status, so that a script can tell a run out of tolerance.
TEST_F(ZyntractlReview, MeasureCountsSamplesOutsideTheToleranceAndSaysSoInItsStatus)
{
    boxsim::BoxSimulator box;
    std::string error;
    ASSERT_TRUE(box.Start(&error)) << error;
    box.SetSignalValues({-12, 8, 60, 5});
    const struct
    {
        const char* Tolerance;
        int Exit;
        const char* Summary;
    } cases[] = {
        {"50", 15, "# Outside +-50 us: 2 (25.00 %)"}, // 60 twice in eight samples
        {"60", 0, "# Outside +-60 us: 0 (0 %)"},      // the limit itself is inside
    };
    for (const auto& c : cases) {
        const std::string picture = dir.File("m.png");
        const Outcome o = Ctl({"--port", box.DevicePath(), "measure", "--interval-ms", "20", "--samples", "8",
                               "--tolerance-us", c.Tolerance, "--picture", picture});
        EXPECT_EQ(o.Exit, c.Exit) << o.Err;
        EXPECT_TRUE(Contains(o.Out, c.Summary)) << o.Out;
        const QImage image(QString::fromStdString(picture));
        ASSERT_FALSE(image.isNull());
        EXPECT_FALSE(RedRows(image).empty()) << "no limit line in the picture";
    }
    const Outcome bad = Ctl({"--port", box.DevicePath(), "measure", "--tolerance-us", "-3"});
    EXPECT_EQ(bad.Exit, 2);
}

} // namespace
} // namespace zyntra
