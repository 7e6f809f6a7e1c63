// zyntractl's jobs run as a user runs them, against the simulated box over a
// pseudo-terminal: variables by the window's rules, backup and restore, and
// the unattended measurement with its files.
#include "app/core/config_variables.h"
#include "app/temp_dir.h"
#include "app/variable_write_cases.h"
#include "run_program.h"
#include "sim/box_simulator.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

namespace zyntra {
namespace {

using namespace zyntra::test;

const std::string kCtl = ZYNTRACTL_PATH;
constexpr std::uint16_t kUntouched = 0xA5A5;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ZyntractlJobs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
    }

    Outcome Ctl(const std::vector<std::string>& args, const OutputWatcher& watch = {})
    {
        std::vector<std::string> all{"--port", box.DevicePath()};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(kCtl, all, false, watch);
    }

    std::size_t HostBytes() const
    {
        std::size_t n = 0;
        for (const auto& e : box.Log())
            n += e.Dir == boxsim::Direction::FromHost;
        return n;
    }

    // Values every variable can be written back with.
    void SetWritableValues()
    {
        const std::pair<std::uint8_t, std::uint16_t> regs[] = {
            {0, 3}, {1, 0x20},   {2, 0x40}, {3, 0x93E0}, {4, 0x0004}, {5, 10},     {6, 200},
            {7, 0}, {8, 0xFFF6}, {19, 45},  {17, 120},   {18, 8},     {102, 0x22}, {98, 0x22}};
        for (const auto& [a, v] : regs)
            box.SetRegister(a, v);
    }

    boxsim::BoxSimulator box;
    TempDir dir;
};

TEST_F(ZyntractlJobs, SetFollowsTheWindowsTableOfCases)
{
    int i = 0;
    for (const auto& c : kWriteCases) {
        const ConfigVariable& v = *FindConfigVariable(c.row);
        // Every other case names the variable by its key, the rest by row.
        const std::string name = i++ % 2 ? std::string(v.Key) : std::to_string(c.row);
        SCOPED_TRACE(testing::Message() << "set " << name << " '" << c.text << "'");
        for (int a = 0; a < 20; ++a)
            box.SetRegister(static_cast<std::uint8_t>(a), kUntouched);
        box.SetRegister(98, kUntouched);
        std::vector<std::string> args{"set", name, c.text};
        if (v.Confirm) args.push_back("--yes");
        const std::size_t sent = HostBytes();
        const Outcome o = Ctl(args);
        if (c.written.empty()) {
            EXPECT_EQ(o.Exit, 10) << o.Err;
            EXPECT_TRUE(Contains(o.Err, "Value out of range")) << o.Err;
            if (c.message) {
                EXPECT_TRUE(Contains(o.Err, c.message)) << o.Err;
            }
            EXPECT_EQ(HostBytes(), sent) << "a refused value reached the box";
        } else {
            EXPECT_EQ(o.Exit, 0) << o.Err;
            for (const auto& [address, value] : c.written)
                EXPECT_EQ(box.Register(address), value) << "register " << int(address);
        }
    }
}

struct BadInput
{
    std::vector<std::string> Args;
    const char* Message;
};

TEST_F(ZyntractlJobs, BadInputIsRefusedBeforeAnythingIsSent)
{
    const std::string noDir = dir.File("no-such-dir/m.dat");
    const BadInput cases[] = {
        {{"set", "osc-page", "5"}, "needs --yes"},
        {{"set", "7", "-1"}, "needs --yes"},
        {{"set", "no-such-key", "1"}, "is no variable"},
        {{"set", "19", "1"}, "is no variable"},
        {{"set", "4", "1,5x"}, "is not a valid floating point value"}, // "1,5" is 1.5, as in the window
        {{"set", "osc-page", "x", "--yes"}, "is not a valid integer value"},
        {{"set", "osc-page"}, "needs a variable and a value"},
        {{"get", "-1"}, "is no variable"},
        {{"vars", "--yaml"}, "unknown argument"},
        {{"copy-e2prom", "now"}, "takes no arguments"},
        {{"measure", "--samples", "0"}, "--samples takes"},
        {{"measure", "--interval-ms", "-5"}, "--interval-ms takes"},
        {{"measure", "--interval-ms", "1.5"}, "--interval-ms takes"},
        {{"measure", "--seconds", "-1"}, "--seconds takes"},
        {{"measure", "--picture", dir.File("m.bmp")}, "--picture needs"},
        {{"measure", "--dat", noDir}, "cannot write"},
        {{"measure", "--picture", dir.File("no-such-dir/m.svg")}, "cannot write"},
        {{"measure", "--dat", dir.Path().string()}, "is a directory"},
        {{"measure", "--samples"}, "needs a value"},
        {{"backup", noDir}, "cannot write"},
        {{"restore", dir.File("missing.json"), "--yes"}, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Args[0] << " " << (c.Args.size() > 1 ? c.Args[1] : ""));
        const Outcome o = Ctl(c.Args);
        EXPECT_EQ(o.Exit, 2) << o.Out << o.Err;
        EXPECT_TRUE(Contains(o.Err, c.Message)) << o.Err;
    }
    EXPECT_EQ(HostBytes(), 0u);
}

TEST_F(ZyntractlJobs, EveryJobHasItsHelp)
{
    for (const char* job : {"vars", "get", "set", "copy-e2prom", "backup", "restore", "measure"}) {
        const Outcome o = Ctl({job, "--help"});
        EXPECT_EQ(o.Exit, 0) << job;
        EXPECT_TRUE(Contains(o.Out, std::string("usage: zyntractl [PORT] ") + job)) << o.Out;
    }
    const Outcome all = RunProgram(kCtl, {"--help"});
    EXPECT_TRUE(Contains(all.Out, "measure [--interval-ms MS]")) << all.Out;
    EXPECT_EQ(HostBytes(), 0u);
}

TEST_F(ZyntractlJobs, VarsShowsWhatTheWindowShows)
{
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    box.SetRegister(8, 0xFFFD);
    box.SetRegister(102, 0x7);
    const Outcome o = Ctl({"vars"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const auto lines = Lines(o.Out);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[3], "3\tcamcorder-on-duration-ms\tPower-on duration (ms): camcorder\t400\t0..399.9995\t");
    EXPECT_EQ(lines[6], "6\tstill-on-delay-us\tPower-on delay (us): still camera\t-1.5\t-15000..15000\t");
    EXPECT_EQ(lines[17],
              "17\ttele-wide-command\tTele/Wide command (camcorders)\t$07\tany 16-bit value\tneeds --yes");

    const Outcome json = Ctl({"vars", "--json"});
    ASSERT_EQ(json.Exit, 0) << json.Err;
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).array();
    ASSERT_EQ(array.size(), 19);
    for (int row = 0; row < 19; ++row) {
        const QJsonObject v = array[row].toObject();
        EXPECT_EQ(v["row"].toInt(), row);
        EXPECT_EQ(v["key"].toString().toStdString(), FindConfigVariable(row)->Key);
        EXPECT_TRUE(Contains(lines[static_cast<std::size_t>(row)],
                             "\t" + v["value"].toString().toStdString() + "\t"));
    }
    EXPECT_EQ(array[3].toObject()["raw"].toInteger(), 800000);
    EXPECT_EQ(array[17].toObject()["note"].toString().toStdString(), kSecondBytesOnly);

    const Outcome get = Ctl({"get", "tele-wide-command"});
    EXPECT_EQ(get.Out, "$07\n");
    EXPECT_TRUE(Contains(get.Err, kSecondBytesOnly));
}

TEST_F(ZyntractlJobs, ASilentBoxShowsErrorAndFails)
{
    box.SetFaults({.Silent = true});
    const Outcome get = Ctl({"get", "3"});
    EXPECT_EQ(get.Exit, 6);
    EXPECT_TRUE(Contains(get.Err, "ERROR")) << get.Err;
    const Outcome copy = Ctl({"copy-e2prom"});
    EXPECT_EQ(copy.Exit, 6);
    EXPECT_TRUE(Contains(copy.Err, "Comm error")) << copy.Err;
    const std::string file = dir.File("b.json");
    const Outcome backup = Ctl({"backup", file});
    EXPECT_EQ(backup.Exit, 6);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a backup of nothing";
}

TEST_F(ZyntractlJobs, CopyE2promSendsTheCopyCommand)
{
    const Outcome o = Ctl({"copy-e2prom"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(o.Out, "E2PROM values are copied!\n");
    std::vector<std::uint8_t> sent;
    for (const auto& e : box.Log())
        if (e.Dir == boxsim::Direction::FromHost) sent.push_back(e.Byte);
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{0xE5, 0x00, 0x00, 0xE5}));
}

TEST_F(ZyntractlJobs, BackupAndRestoreRoundTrip)
{
    SetWritableValues();
    const std::string file = dir.File("box.json");
    Outcome o = Ctl({"backup", file});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFileBytes(file))).object();
    EXPECT_EQ(root["port"].toString().toStdString(), box.DevicePath());
    EXPECT_FALSE(root["time"].toString().isEmpty());
    const QJsonArray vars = root["variables"].toArray();
    ASSERT_EQ(vars.size(), 19);
    EXPECT_EQ(vars[3].toObject()["raw"].toInteger(), 0x493E0);
    EXPECT_EQ(vars[3].toObject()["value"].toString(), "150");

    // The box changes: two variables, a 32-bit one, and the tele/wide command.
    box.SetRegister(0, 9);
    box.SetRegister(3, 0);
    box.SetRegister(4, 0);
    box.SetRegister(102, 0x33);
    box.SetRegister(98, 0x33);

    const std::size_t sent = HostBytes();
    o = Ctl({"restore", file});
    EXPECT_EQ(o.Exit, 2);
    EXPECT_TRUE(Contains(o.Err, "--yes")) << o.Err;
    EXPECT_EQ(HostBytes(), sent);

    o = Ctl({"restore", file, "--yes"});
    ASSERT_EQ(o.Exit, 0) << o.Out << o.Err;
    EXPECT_EQ(box.Register(0), 3);
    EXPECT_EQ(box.Register(3), 0x93E0);
    EXPECT_EQ(box.Register(4), 0x0004);
    EXPECT_EQ(box.Register(98), 0x33) << "tele/wide restored unasked";
    EXPECT_TRUE(Contains(o.Out, "osc-page := $3 (was $9) written and checked")) << o.Out;
    EXPECT_TRUE(Contains(o.Out, "tele-wide-command: not restored")) << o.Out;
    EXPECT_TRUE(Contains(o.Out, "restored: 2 written, 16 already equal")) << o.Out;

    o = Ctl({"restore", file, "--yes"});
    EXPECT_TRUE(Contains(o.Out, "restored: 0 written")) << o.Out;

    o = Ctl({"restore", file, "--yes", "--tele-wide"});
    EXPECT_EQ(o.Exit, 0) << o.Err;
    EXPECT_EQ(box.Register(98), 0x22);
}

TEST_F(ZyntractlJobs, RestoreStopsAtTheFirstFailedWriteAndSaysWhatWasWritten)
{
    SetWritableValues();
    const std::string file = dir.File("box.json");
    ASSERT_EQ(Ctl({"backup", file}).Exit, 0);
    box.SetRegister(0, 9);  // osc-page
    box.SetRegister(5, 77); // camcorder-on-delay-us
    box.SetRegister(17, 1); // proportional-factor
    box.SetFaults({.NakWritesAfter = 1});
    const Outcome o = Ctl({"restore", file, "--yes"});
    EXPECT_EQ(o.Exit, 7) << o.Err;
    EXPECT_TRUE(Contains(o.Err, "restoring camcorder-on-delay-us failed")) << o.Err;
    EXPECT_TRUE(Contains(o.Err, "written: osc-page\n")) << o.Err;
    EXPECT_TRUE(Contains(o.Err, "not written: camcorder-on-delay-us, proportional-factor\n")) << o.Err;
    EXPECT_EQ(box.Register(0), 3);
    EXPECT_EQ(box.Register(5), 77);
    EXPECT_EQ(box.Register(17), 1);
}

TEST_F(ZyntractlJobs, RestoreWritesNothingTheWindowWouldRefuse)
{
    // The box's own 400 ms duration is more than the window writes.
    SetWritableValues();
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    const std::string file = dir.File("box.json");
    ASSERT_EQ(Ctl({"backup", file}).Exit, 0);
    box.SetRegister(0, 9);
    box.SetRegister(3, 0);
    const Outcome o = Ctl({"restore", file, "--yes"});
    EXPECT_EQ(o.Exit, 10);
    EXPECT_TRUE(Contains(o.Err, "camcorder-on-duration-ms 400 (writing takes 0..399.9995)")) << o.Err;
    EXPECT_EQ(box.Register(0), 9) << "written although the restore was refused";
}

TEST_F(ZyntractlJobs, BackupFilesThatAreNotOursAreRefused)
{
    SetWritableValues();
    const std::string good = dir.File("good.json");
    ASSERT_EQ(Ctl({"backup", good}).Exit, 0);
    const std::string text = ReadFileBytes(good);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    const struct
    {
        const char* Name;
        std::string Text;
        const char* Message;
    } cases[] = {
        {"truncated", text.substr(0, text.size() / 2), "is no backup"},
        {"empty", "", "is no backup"},
        {"other json", "{\"variables\": []}", "is no backup of zyntractl"},
        {"other layout", replaced("\"layout\": 1", "\"layout\": 2"), "layout 2"},
        {"tampered value", replaced("\"raw\": 45", "\"raw\": 46"), "disagree"},
        {"moved variable", replaced("\"key\": \"osc-page\"", "\"key\": \"osc-data\""),
         "not the variable osc-page"},
    };
    const std::size_t sent = HostBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir.File("bad.json");
        WriteFileBytes(file, c.Text);
        const Outcome o = Ctl({"restore", file, "--yes"});
        EXPECT_EQ(o.Exit, 2);
        EXPECT_TRUE(Contains(o.Err, c.Message)) << o.Err;
        EXPECT_TRUE(Contains(o.Err, "nothing was sent")) << o.Err;
    }
    EXPECT_EQ(HostBytes(), sent);
}

// The printed samples: number and value, or number and "missed".
struct Printed
{
    std::vector<std::string> DatLines; // what the .dat must hold, CR LF each
    int Samples = 0, Missed = 0;
    std::string Summary;
};

Printed ReadPrinted(const std::string& out)
{
    Printed p;
    for (const auto& line : Lines(out)) {
        if (line.rfind("#", 0) == 0) {
            p.Summary += line + "\n";
            continue;
        }
        ++p.Samples;
        if (Contains(line, "\tmissed"))
            ++p.Missed;
        else
            p.DatLines.push_back(line + "\r\n");
    }
    return p;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l;
    return s;
}

TEST_F(ZyntractlJobs, MeasureCountsMissedReadingsAsGapsAndWritesTheDat)
{
    box.SetSignalValues({-12, 8, 3, 5});
    box.SetFaults({.SilentEvery = 4}); // readings 3, 7 and 11 (each a 5) go unanswered
    const std::string dat = dir.File("m.dat");
    const Outcome o = Ctl({"measure", "--interval-ms", "20", "--samples", "12", "--dat", dat});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const Printed p = ReadPrinted(o.Out);
    EXPECT_EQ(p.Samples, 12);
    EXPECT_EQ(p.Missed, 3);
    EXPECT_TRUE(Contains(o.Out, "3\tmissed (")) << o.Out;
    EXPECT_TRUE(Contains(p.Summary, "# samples 12, missed 3\n")) << p.Summary;
    EXPECT_EQ(ReadFileBytes(dat),
              "0\t-12\r\n1\t8\r\n2\t3\r\n4\t-12\r\n5\t8\r\n6\t3\r\n8\t-12\r\n9\t8\r\n10\t3\r\n");
    EXPECT_EQ(ReadFileBytes(dat), Joined(p.DatLines));
    // Mean of nine readings, three each of -12, 8 and 3.
    EXPECT_TRUE(Contains(p.Summary, "mean -0.333 us")) << p.Summary;
    EXPECT_TRUE(Contains(p.Summary, "minimum -12 us, maximum 8 us")) << p.Summary;
}

TEST_F(ZyntractlJobs, ASignalEndsTheRunAndKeepsEverySample)
{
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const std::string dat = dir.File("signal.dat");
        bool sent = false;
        const Outcome o =
            Ctl({"measure", "--interval-ms", "20", "--dat", dat}, [&](const std::string& out, pid_t child) {
                if (!sent && Lines(out).size() >= 15) {
                    kill(child, sig);
                    sent = true;
                }
            });
        ASSERT_TRUE(sent);
        EXPECT_EQ(o.Exit, 128 + sig) << o.Err;
        const Printed p = ReadPrinted(o.Out);
        EXPECT_GE(p.Samples, 15);
        EXPECT_EQ(ReadFileBytes(dat), Joined(p.DatLines));
        EXPECT_TRUE(Contains(p.Summary, "# samples " + std::to_string(p.Samples) + ", missed 0")) << o.Out;
    }
}

TEST_F(ZyntractlJobs, AReaderThatGoesAwayEndsTheRunWithTheFileWritten)
{
    const std::string dat = dir.File("head.dat");
    const std::string status = dir.File("status");
    const std::string command =
        "bash -c '\"$0\" --port \"$1\" measure --interval-ms 20 --dat \"$2\" | head -n 5 "
        ">/dev/null; echo ${PIPESTATUS[0]} > \"$3\"' '" +
        kCtl + "' '" + box.DevicePath() + "' '" + dat + "' '" + status + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(status), std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_GE(Lines(ReadFileBytes(dat)).size(), 5u) << "the samples of a run whose reader left were lost";
}

TEST_F(ZyntractlJobs, SecondsBoundTheRun)
{
    const Outcome o = Ctl({"measure", "--interval-ms", "100", "--seconds", "0.5"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const Printed p = ReadPrinted(o.Out);
    EXPECT_GE(p.Samples, 1);
    EXPECT_LE(p.Samples, 5); // one per 100 ms at most
}

// Navy pixels of the measured line in a picture read back as PNG.
int LinePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 90 && c.red() < 60 && c.green() < 60;
        }
    return n;
}

TEST_F(ZyntractlJobs, PicturesOpenInIndependentReaders)
{
    const struct
    {
        const char* Ext;
        const char* Reader; // converts $in to $out.png
    } formats[] = {
        {"wmf", "wmf2gd -t png -o \"$out.png\" \"$in\""},
        {"svg", "rsvg-convert -o \"$out.png\" \"$in\""},
        {"pdf", "pdftoppm -r 96 -png -singlefile \"$in\" \"$out\""},
        {"png", "convert \"$in\" \"$out.png\""},
    };
    box.SetSignalValues({-40, 40});
    for (const auto& f : formats) {
        SCOPED_TRACE(f.Ext);
        const std::string picture = dir.File(std::string("m.") + f.Ext);
        const Outcome o = Ctl({"measure", "--interval-ms", "20", "--samples", "20", "--picture", picture});
        ASSERT_EQ(o.Exit, 0) << o.Err;
        const std::string out = dir.File(std::string("read-") + f.Ext);
        const std::string command =
            "in='" + picture + "' out='" + out + "' sh -c '" + f.Reader + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const QImage image(QString::fromStdString(out + ".png"));
        ASSERT_FALSE(image.isNull());
        // The window's chart is 681 x 281: readers may scale, not reshape.
        EXPECT_NEAR(static_cast<double>(image.width()) / image.height(), 681.0 / 281.0, 0.05);
        EXPECT_GT(LinePixels(image), 100) << "no measured line in the picture";
    }
}

} // namespace
} // namespace zyntra
