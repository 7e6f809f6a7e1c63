// zyntractl's jobs run as a user runs them, against the simulated box over a
// pseudo-terminal: variables by the window's rules, backup and restore, and
// the unattended measurement with its files.
#include "app/core/config_variables.h"
#include "app/temp_dir.h"
#include "app/variable_write_cases.h"
#include "platform/number_text.h"
#include "run_program.h"
#include "sim/box_simulator.h"
#include "support/special_files.h"
#include "zyntractl_checks.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace zyntra {
namespace {

using namespace zyntra::test;

// Marker value written over registers before a case, so a register the case writes shows a new
// value.
constexpr std::uint16_t kUntouched = 0xA5A5;

// Splits text at newlines. A last line without a newline is kept, and a final newline adds no
// empty line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ZyntractlJobs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
    }

    // Runs zyntractl on this fixture's box, with Args after "--port DEVICE". The watcher, when
    // given, is passed on to RunProgram with the output so far and the child's pid.
    Outcome Ctl(const std::vector<std::string>& args, const OutputWatcher& watch = {})
    {
        std::vector<std::string> all{"--port", box.DevicePath()};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(kCtl, all, false, watch);
    }

    // Bytes the box has received from the host so far. Tests take this count before a run and
    // compare it after, to show the run sent nothing.
    std::size_t HostBytes() const
    {
        std::size_t n = 0;
        for (const auto& e : box.Log())
            n += e.Dir == boxsim::Direction::FromHost;
        return n;
    }

    // Values every variable can be written back with.
    void SetWritableValues() { SetWritableValues(box); }
    // Register 3 = 0x93E0 with register 4 = 4 makes 0x493E0, 300000 raw, which the backup shows as
    // 150.
    static void SetWritableValues(boxsim::BoxSimulator& box)
    {
        const std::pair<std::uint8_t, std::uint16_t> regs[] = {
            {0, 3}, {1, 0x20},   {2, 0x40}, {3, 0x93E0}, {4, 0x0004}, {5, 10},     {6, 200},
            {7, 0}, {8, 0xFFF6}, {19, 45},  {17, 120},   {18, 8},     {102, 0x22}, {98, 0x22}};
        for (const auto& [a, v] : regs)
            box.SetRegister(a, v);
    }

    // A box whose writable variables differ from the backup the restore tests
    // write: register 0 (9) and the 32-bit duration at 3-4 (0).
    static void SetRestoreTarget(boxsim::BoxSimulator& box)
    {
        // Only register 0 and the duration differ from SetWritableValues. A restore of a backup
        // taken after SetWritableValues therefore has exactly these two variables to write.
        SetWritableValues(box);
        box.SetRegister(0, 9);
        box.SetRegister(3, 0);
        box.SetRegister(4, 0);
    }

    boxsim::BoxSimulator box;
    TempDir dir;
};

// Runs each case of kWriteCases through set. A case with no written registers must be refused with
// exit 10, the range message, and no byte on the line. Any other case must exit 0 and leave each
// listed register at its listed value.
TEST_F(ZyntractlJobs, SetFollowsTheWindowsTableOfCases)
{
    int i = 0;
    for (const auto& c : kWriteCases) {
        const ConfigVariable& v = *FindConfigVariable(c.row);
        // Every other case names the variable by its key, the rest by row.
        const std::string name = i++ % 2 ? std::string(v.Key) : std::to_string(c.row);
        SCOPED_TRACE(testing::Message() << "set " << name << " '" << c.text << "'");
        // Registers 0 to 19 and 98 start at kUntouched, so each listed register's value can only
        // come from this set.
        for (int a = 0; a < 20; ++a)
            box.SetRegister(static_cast<std::uint8_t>(a), kUntouched);
        box.SetRegister(98, kUntouched);
        std::vector<std::string> args{"set", name, c.text};
        // Variables marked Confirm are written only with --yes. Without it, the case would fail on
        // the missing confirmation rather than on its value.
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
    // noDir names a file in a directory that does not exist, for the "cannot write" cases.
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
        {{"measure", "--dat", dir.Path().string()}, "not a regular file (a directory)"},
        {{"measure", "--samples"}, "needs a value"},
        {{"backup", noDir}, "cannot write"},
        {{"restore", dir.File("missing.json"), "--yes"}, "cannot read"},
    };
    // Each case must exit 2 with its message. HostBytes is checked once after all of them, so none
    // of the refusals sent a byte.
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
    // Every job prints its own usage with --help and exits 0. The general --help needs no port.
    // Neither exchanges a byte with the box.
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
    // Registers 3 and 4 hold 0x3500 and 0x000C: 12 x 65536 + 13568 = 800000 raw, shown as 400.
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    box.SetRegister(8, 0xFFFD);
    box.SetRegister(102, 0x7);
    const Outcome o = Ctl({"vars"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const auto lines = Lines(o.Out);
    // 19 lines, one per variable, rows 0 to 18. Fields are tab separated: row, key, label, text as
    // the window shows it, range, note.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[3], "3\tcamcorder-on-duration-ms\tPower-on duration (ms): camcorder\t400\t0..399.9995\t");
    EXPECT_EQ(lines[6], "6\tstill-on-delay-us\tPower-on delay (us): still camera\t-1.5\t-15000..15000\t");
    EXPECT_EQ(lines[17],
              "17\ttele-wide-command\tTele/Wide command (camcorders)\t$07\tany 16-bit value\tneeds --yes");

    const Outcome json = Ctl({"vars", "--json"});
    ASSERT_EQ(json.Exit, 0) << json.Err;
    // The JSON array must agree with the text: same row order, keys as FindConfigVariable has
    // them, and each text found as a whole field in its line.
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).array();
    ASSERT_EQ(array.size(), 19);
    for (int row = 0; row < 19; ++row) {
        const QJsonObject v = array[row].toObject();
        EXPECT_EQ(v["row"].toInt(), row);
        EXPECT_EQ(v["key"].toString().toStdString(), FindConfigVariable(row)->Key);
        // The text as the window shows it; the value as a number.
        EXPECT_TRUE(
            Contains(lines[static_cast<std::size_t>(row)], "\t" + v["text"].toString().toStdString() + "\t"));
        EXPECT_TRUE(v["value"].isDouble());
    }
    EXPECT_EQ(array[6].toObject()["value"].toDouble(), -1.5);
    // raw is the register content and value the scaled number: 800000 and 400.
    EXPECT_EQ(array[3].toObject()["raw"].toInteger(), 800000);
    EXPECT_EQ(array[17].toObject()["note"].toString().toStdString(), kSecondBytesOnly);

    // get prints the value on stdout and the note on stderr, so a script reading stdout gets the
    // value alone.
    const Outcome get = Ctl({"get", "tele-wide-command"});
    EXPECT_EQ(get.Out, "$07\n");
    EXPECT_TRUE(Contains(get.Err, kSecondBytesOnly));
}

TEST_F(ZyntractlJobs, ASilentBoxShowsErrorAndFails)
{
    // A silent box fails each job with exit 6. The backup file is not even created, so a failed
    // backup cannot be taken for a good one.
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
    // copy-e2prom must send exactly the four bytes E5 00 00 E5, and nothing else.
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
    // The backup holds the port, a time, and 19 variables with raw and text values. Raw 0x493E0,
    // 300000, has the text "150".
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

    // Without --yes, a restore is refused with exit 2 and sends nothing, not even reads.
    const std::size_t sent = HostBytes();
    o = Ctl({"restore", file});
    EXPECT_EQ(o.Exit, 2);
    EXPECT_TRUE(Contains(o.Err, "--yes")) << o.Err;
    EXPECT_EQ(HostBytes(), sent);

    o = Ctl({"restore", file, "--yes"});
    ASSERT_EQ(o.Exit, 0) << o.Out << o.Err;
    // With --yes, osc-page and both words of the duration come back. 19 variables less tele-wide
    // leave 18: 2 written plus 16 already equal.
    EXPECT_EQ(box.Register(0), 3);
    EXPECT_EQ(box.Register(3), 0x93E0);
    EXPECT_EQ(box.Register(4), 0x0004);
    EXPECT_EQ(box.Register(98), 0x33) << "tele/wide restored unasked";
    EXPECT_TRUE(Contains(o.Out, "osc-page := $3 (was $9) written and checked")) << o.Out;
    EXPECT_TRUE(Contains(o.Out, "tele-wide-command: not restored")) << o.Out;
    EXPECT_TRUE(Contains(o.Out, "restored: 2 written, 16 already equal")) << o.Out;

    // A second restore finds nothing that differs, so it writes nothing.
    o = Ctl({"restore", file, "--yes"});
    EXPECT_TRUE(Contains(o.Out, "restored: 0 written")) << o.Out;

    // --tele-wide adds that variable, and register 98 returns to the backed-up 0x22.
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
    // The box takes one write, osc-page, and refuses the next, camcorder-on-delay-us. The restore
    // stops there: proportional-factor is never tried, and both keep the values set above.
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
    // Every value is checked before the first write. Refusing the duration (exit 10) therefore
    // leaves osc-page at 9, although osc-page comes first.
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
    // Returns the backup text with the first occurrence of From replaced by To. A missing From
    // fails the test, and the text is then returned unchanged.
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
    // HostBytes is taken once before all the cases. Each refused file must stop the restore before
    // its first read or write.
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
    // Samples counts every line that does not start with #. Missed counts those whose status is
    // not "ok".
    int Samples = 0, Missed = 0;
    std::string Summary;
};

// Lines of number, time, offset and status; the offset column is empty for
// a missed sample.
Printed ReadPrinted(const std::string& out)
{
    // Each "ok" line gives the .dat line "number TAB offset CR LF". For example, "0 TAB time TAB
    // -12 TAB ok" becomes "0\t-12\r\n", so the printed samples predict the file byte for byte.
    Printed p;
    for (const auto& line : Lines(out)) {
        if (line.rfind("#", 0) == 0) {
            p.Summary += line + "\n";
            continue;
        }
        ++p.Samples;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        if (fields.size() != 4) {
            ADD_FAILURE() << "not four columns: " << line;
            continue;
        }
        if (fields[3] == "ok")
            p.DatLines.push_back(fields[0] + "\t" + fields[2] + "\r\n");
        else
            ++p.Missed;
    }
    return p;
}

// Concatenates the lines as the .dat file holds them; each already ends in CR LF.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l;
    return s;
}

TEST_F(ZyntractlJobs, MeasureCountsMissedReadingsAsGapsAndWritesTheDat)
{
    // Readings cycle through -12, 8, 3 and 5.
    box.SetSignalValues({-12, 8, 3, 5});
    // Each sample is two exchanges, the offset's read and its confirming
    // read: the box's silence at every eighth exchange leaves samples 3, 7
    // and 11 (each a 5) unconfirmed.
    box.SetFaults({.SilentEvery = 8});
    const std::string dat = dir.File("m.dat");
    const Outcome o = Ctl({"measure", "--interval-ms", "20", "--samples", "12", "--dat", dat});
    // Missed samples are no success for a script, unless it says so.
    ASSERT_EQ(o.Exit, 12) << o.Err;
    const Printed p = ReadPrinted(o.Out);
    EXPECT_EQ(p.Samples, 12);
    EXPECT_EQ(p.Missed, 3);
    EXPECT_TRUE(Contains(o.Out, "Z\t\tmissed: ")) << o.Out;
    EXPECT_TRUE(Contains(p.Summary, "# samples 12, missed 3\n")) << p.Summary;
    // The .dat holds only confirmed samples, numbered as printed, so numbers 3, 7 and 11 are
    // absent.
    EXPECT_EQ(ReadFileBytes(dat),
              "0\t-12\r\n1\t8\r\n2\t3\r\n4\t-12\r\n5\t8\r\n6\t3\r\n8\t-12\r\n9\t8\r\n10\t3\r\n");
    EXPECT_EQ(ReadFileBytes(dat), Joined(p.DatLines));
    // Mean of nine readings, three each of -12, 8 and 3.
    EXPECT_TRUE(Contains(p.Summary, "mean -0.333 us")) << p.Summary;
    // Minimum and maximum come from the confirmed readings only, without the missed 5s. The sum 3
    // x (-12 + 8 + 3) = -3 over 9 readings gives -0.333.
    EXPECT_TRUE(Contains(p.Summary, "minimum -12 us, maximum 8 us")) << p.Summary;
}

TEST_F(ZyntractlJobs, ASignalEndsTheRunAndKeepsEverySample)
{
    // Without --samples the run goes on until the signal. The watcher sends it once, after 16
    // lines.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const std::string dat = dir.File("signal.dat");
        bool sent = false;
        const Outcome o =
            Ctl({"measure", "--interval-ms", "20", "--dat", dat}, [&](const std::string& out, pid_t child) {
                if (!sent && std::count(out.begin(), out.end(), '\n') >= 16) { // the header and 15 samples
                    kill(child, sig);
                    sent = true;
                }
            });
        ASSERT_TRUE(sent);
        // Exit 128 plus the signal. The .dat must hold exactly the printed ok samples, so none was
        // lost to the signal.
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
    // bash pipes zyntractl into head -n 5, which exits after five lines, so zyntractl's next write
    // meets a closed pipe. PIPESTATUS[0] holds zyntractl's own status; it goes to a file because
    // system() returns bash's status.
    const std::string command =
        "bash -c '\"$0\" --port \"$1\" measure --interval-ms 20 --dat \"$2\" | head -n 5 "
        ">/dev/null; echo ${PIPESTATUS[0]} > \"$3\"' '" +
        kCtl + "' '" + box.DevicePath() + "' '" + dat + "' '" + status + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // 128 + SIGPIPE, that is 141 where SIGPIPE is 13.
    EXPECT_EQ(ReadFileBytes(status), std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_GE(Lines(ReadFileBytes(dat)).size(), 5u) << "the samples of a run whose reader left were lost";
}

// A rename over a FIFO or a device node would swap it for a file; each
// writer refuses it before anything is measured or read.
TEST_F(ZyntractlJobs, WritersRefuseWhatIsNotARegularFile)
{
    const SpecialFiles plain(dir.Path());
    std::filesystem::create_directory(dir.File("svg"));
    // The picture cases use names ending in .svg, because --picture refuses other endings earlier,
    // as the m.bmp case shows.
    const SpecialFiles pictures(dir.File("svg"), ".svg");
    ASSERT_GE(plain.All().size(), 3u);
    for (const SpecialFile& f : plain.All()) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"measure", "--samples", "2", "--dat", f.Path},
              std::vector<std::string>{"backup", f.Path}}) {
            SCOPED_TRACE(f.Name + ": " + args[0]);
            const Outcome o = Ctl(args);
            EXPECT_EQ(o.Exit, 2) << o.Out << o.Err;
            EXPECT_TRUE(Contains(o.Err, "cannot write " + f.Path + ": not a regular file")) << o.Err;
            // StillThere: the special file is still in place and was not replaced by a regular
            // one.
            EXPECT_TRUE(f.StillThere());
        }
    }
    for (const SpecialFile& f : pictures.All()) {
        SCOPED_TRACE(f.Name + ": picture");
        const Outcome o = Ctl({"measure", "--samples", "2", "--picture", f.Path});
        EXPECT_EQ(o.Exit, 2) << o.Out << o.Err;
        EXPECT_TRUE(Contains(o.Err, "not a regular file")) << o.Err;
        EXPECT_TRUE(f.StillThere());
    }
    // One count after every case: no refused writer opened an exchange.
    EXPECT_EQ(HostBytes(), 0u) << "measured or read although a file was refused";
}

// What restore reads is bounded and must be a regular file: /dev/zero would
// fill the memory, a FIFO would block the open for ever.
TEST_F(ZyntractlJobs, RestoreRefusesEndlessAndHugeFilesAtOnce)
{
    const SpecialFiles special(dir.Path());
    std::vector<std::string> paths{"/dev/zero"};
    for (const SpecialFile& f : special.All())
        paths.push_back(f.Path);
    const std::string huge = dir.File("huge.json");
    // truncate fails on a missing file, which shows huge.json does not exist before it is made.
    ASSERT_EQ(truncate(huge.c_str(), 0), -1); // not there yet
    {
        std::ofstream(huge).put('{');
        // A one-byte file holding '{' is extended to 1 << 30 bytes. The extension holds no data
        // blocks, so the disk needs no gigabyte free.
        ASSERT_EQ(truncate(huge.c_str(), 1LL << 30), 0); // 1 GB, sparse
    }
    paths.push_back(huge);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        const Outcome o = Ctl({"restore", path, "--yes"});
        EXPECT_EQ(o.Exit, 2) << o.Err;
        EXPECT_TRUE(Contains(o.Err, "cannot read " + path + ": ")) << o.Err;
        // The huge file is a regular file, refused for its size; every other path is refused for
        // its type.
        EXPECT_TRUE(Contains(o.Err, path == huge ? "larger than" : "not a regular file")) << o.Err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    }
    EXPECT_EQ(HostBytes(), 0u);
}

TEST_F(ZyntractlJobs, DatToStandardOutputIsTheFileAlone)
{
    // Readings -12, 8, 3 repeat, so four samples give -12, 8, 3, -12.
    box.SetSignalValues({-12, 8, 3});
    const Outcome o = Ctl({"measure", "--interval-ms", "20", "--samples", "4", "--dat", "-"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    // Neither the samples nor the summary mix into the stream.
    EXPECT_EQ(o.Out, "0\t-12\r\n1\t8\r\n2\t3\r\n3\t-12\r\n");
    // "-" means standard output and never becomes a file of that name in the working directory.
    EXPECT_FALSE(std::filesystem::exists("-"));
}

// A file that cannot be written when the run ends is not named as written:
// a file of that name left from an earlier run is not this measurement.
TEST_F(ZyntractlJobs, TheSummaryNamesOnlyFilesThatWereWritten)
{
    const std::string dat = dir.File("late.dat");
    const std::string picture = dir.File("late.svg");
    bool swapped = false;
    const Outcome o =
        Ctl({"measure", "--interval-ms", "20", "--samples", "6", "--dat", dat, "--picture", picture},
            [&](const std::string& out, pid_t) {
                // Something else takes the names during the run.
                if (!swapped && !out.empty()) {
                    // mkfifo fails if the name exists. Both succeeding shows that neither file
                    // existed when output began; each is created only when the run ends, and then
                    // finds a FIFO.
                    swapped = mkfifo(dat.c_str(), 0600) == 0 && mkfifo(picture.c_str(), 0600) == 0;
                }
            });
    ASSERT_TRUE(swapped);
    EXPECT_NE(o.Exit, 0);
    EXPECT_TRUE(Contains(o.Err, "Cannot create file " + dat + ": not a regular file (a FIFO)")) << o.Err;
    EXPECT_TRUE(Contains(o.Err, "Cannot create file " + picture + ": not a regular file (a FIFO)")) << o.Err;
    EXPECT_TRUE(Contains(o.Out, "# samples 6")) << o.Out;
    EXPECT_FALSE(Contains(o.Out, "# measurement file")) << o.Out;
    EXPECT_FALSE(Contains(o.Out, "# picture")) << o.Out;
}

TEST_F(ZyntractlJobs, SecondsBoundTheRun)
{
    // 0.5 s at 100 ms allows at most 5 samples, and the run must take at least one.
    const Outcome o = Ctl({"measure", "--interval-ms", "100", "--seconds", "0.5"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const Printed p = ReadPrinted(o.Out);
    EXPECT_GE(p.Samples, 1);
    EXPECT_LE(p.Samples, 5); // one per 100 ms at most
}

TEST_F(ZyntractlJobs, PicturesOpenInIndependentReaders)
{
    box.SetSignalValues({-40, 40});
    // For each format, zyntractl writes the picture and an outside reader converts it to PNG. The
    // PNG must keep the chart's proportions and hold over 100 navy pixels of the measured line.
    for (const PictureReader& f : kPictureReaders) {
        SCOPED_TRACE(f.Ext);
        const std::string picture = dir.File(std::string("m.") + f.Ext);
        // A sample missed on a busy machine is no fault of the picture.
        const Outcome o = Ctl(
            {"measure", "--interval-ms", "20", "--samples", "20", "--allow-missed", "--picture", picture});
        ASSERT_EQ(o.Exit, 0) << o.Err;
        const QImage image = ReadBackAsPng(picture, f.Command, dir.File(std::string("read-") + f.Ext));
        ASSERT_FALSE(image.isNull()) << "the reader could not read " << picture;
        // The window's chart is 681 x 281: readers may scale, not reshape.
        EXPECT_NEAR(static_cast<double>(image.width()) / image.height(), 681.0 / 281.0, 0.05);
        EXPECT_GT(NavyPixels(image), 100) << "no measured line in the picture";
    }
}

// ---------------------------------------------------------------------------
// Safe to interrupt, honest to scripts.

// The first moment the box receives a byte: kills the program with Signal
// then, once.
struct SignalOnByte
{
    // The box is held by reference, so each call reads the live log.
    const boxsim::BoxSimulator& Box;
    std::uint8_t Byte;
    int Signal;
    bool Sent = false;
    // Used as a RunProgram watcher. Each call scans the whole log, so a byte logged between two
    // calls is still found. Sent keeps the signal to one.
    void operator()(const std::string&, pid_t child)
    {
        if (Sent) return;
        for (const auto& e : Box.Log())
            if (e.Dir == boxsim::Direction::FromHost && e.Byte == Byte) {
                kill(child, Signal);
                Sent = true;
                return;
            }
    }
};

// Joins the box's low word at low and high word at low + 1. For example, 0x93E0 and 0x0004 give
// 0x493E0, 300000.
std::uint32_t Register32(const boxsim::BoxSimulator& box, std::uint8_t low)
{
    return box.Register(low) | static_cast<std::uint32_t>(box.Register(static_cast<std::uint8_t>(low + 1)))
                                   << 16;
}

// A slow box for the interrupting cases: every reply leaves this late, so a
// signal sent when the box sees a write's first byte comes while that write
// is still on the line. It stays well inside the link's least reply window
// (30 ms): a reply later than that is missed by the first read of a run, and
// a restore then ends before it writes anything.
constexpr std::uint32_t kSlowReplyMs = 12;

TEST_F(ZyntractlJobs, ASignalDuringA32BitWriteWaitsForBothWordsAndTheReadBack)
{
    const struct
    {
        int Signal;
        std::uint8_t Byte; // 0x83: the low word's first byte, 0x84: the high word's
    } cases[] = {{SIGINT, 0x83}, {SIGTERM, 0x84}, {SIGHUP, 0x83}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.Signal << " at byte " << int(c.Byte));
        box.SetFaults({.ReplyDelayMs = kSlowReplyMs});
        // 0x493E0 is 300000 raw, 150 ms. 399.9995 ms is 799999 raw, keeping the same 2000 raw per
        // ms that 300000 has for 150.
        box.SetRegister(3, 0x93E0); // 150 ms
        box.SetRegister(4, 0x0004);
        box.ClearLog();
        SignalOnByte trigger{box, c.Byte, c.Signal};
        const Outcome o =
            RunProgram(kCtl, {"--port", box.DevicePath(), "set", "camcorder-on-duration-ms", "399.9995"},
                       RunOptions{.Watch = std::ref(trigger)});
        ASSERT_TRUE(trigger.Sent);
        EXPECT_EQ(o.Exit, 128 + c.Signal) << o.Err;
        // The new value whole, never its low word with the old high word.
        EXPECT_EQ(Register32(box, 3), 799999u);
        // The stored line is printed in full before the program stops, so stdout shows the write
        // as done.
        EXPECT_EQ(o.Out, "camcorder-on-duration-ms := 399.9995 stored\n");
        EXPECT_TRUE(Contains(o.Err, "stopped by signal " + std::to_string(c.Signal))) << o.Err;
    }
}

TEST_F(ZyntractlJobs, ASignalDuringARegisterWriteEndsTheCommandsAfterIt)
{
    box.SetFaults({.ReplyDelayMs = kSlowReplyMs});
    box.SetRegister(0, 9);
    box.SetRegister(3, 0);
    box.SetRegister(4, 0);
    // The signal comes at the write32's first byte. Both words are still written, and the "write 0
    // 5" that follows is not started, so register 0 keeps its 9.
    SignalOnByte trigger{box, 0x83, SIGINT};
    const Outcome o =
        RunProgram(kCtl, {"--port", box.DevicePath(), "write32", "3", "800000", "write", "0", "5"},
                   RunOptions{.Watch = std::ref(trigger)});
    ASSERT_TRUE(trigger.Sent);
    EXPECT_EQ(o.Exit, 128 + SIGINT) << o.Err;
    EXPECT_EQ(Register32(box, 3), 800000u);
    EXPECT_EQ(box.Register(0), 9) << "a command ran after the signal";
    EXPECT_EQ(o.Out, "3 := 800000 ($C3500) stored\n");
    // The report counts the commands that ran and lists the rest as typed.
    EXPECT_TRUE(Contains(o.Err, "1 of 2 commands done; not run: write 0 5")) << o.Err;
}

TEST_F(ZyntractlJobs, ASignalStopsARestoreBetweenVariablesAndListsWhatWasWritten)
{
    SetWritableValues();
    const std::string file = dir.File("box.json");
    ASSERT_EQ(Ctl({"backup", file}).Exit, 0);
    // Run once as text and once as JSON. The registers are reset each time, so each run has the
    // same three variables to write.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        box.SetRegister(0, 9); // osc-page
        box.SetRegister(3, 0); // camcorder-on-duration-ms, both words
        box.SetRegister(4, 0);
        box.SetRegister(17, 1); // proportional-factor
        box.SetFaults({.ReplyDelayMs = kSlowReplyMs});
        box.ClearLog();
        SignalOnByte trigger{box, 0x84, SIGINT}; // the duration's high word
        std::vector<std::string> args{"--port", box.DevicePath(), "restore", file, "--yes"};
        if (json) args.push_back("--json");
        const Outcome o = RunProgram(kCtl, args, RunOptions{.Watch = std::ref(trigger)});
        ASSERT_TRUE(trigger.Sent);
        EXPECT_EQ(o.Exit, 128 + SIGINT) << o.Err;
        // osc-page was written before the signal. The duration, in progress, is completed with
        // both words. proportional-factor comes next and is never started.
        EXPECT_EQ(box.Register(0), 3);
        EXPECT_EQ(Register32(box, 3), 0x493E0u) << "the duration was left half written";
        EXPECT_EQ(box.Register(17), 1) << "written after the signal";
        if (json) {
            const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(o.Out)).object();
            ASSERT_FALSE(r.isEmpty()) << o.Out;
            const QJsonArray written = r["written"].toArray();
            ASSERT_EQ(written.size(), 2);
            EXPECT_EQ(written[0].toObject()["key"].toString(), "osc-page");
            // The second written variable is the duration, whose text is its value 150.
            EXPECT_EQ(written[1].toObject()["text"].toString(), "150");
            EXPECT_EQ(r["not-written"].toArray(), QJsonArray{"proportional-factor"});
            EXPECT_EQ(r["signal"].toInt(), SIGINT);
            EXPECT_EQ(r["status"].toInt(), 128 + SIGINT);
        } else {
            EXPECT_TRUE(Contains(o.Out, "camcorder-on-duration-ms := 150 (was 0) written and checked"))
                << o.Out;
            EXPECT_TRUE(Contains(o.Err, "written: osc-page, camcorder-on-duration-ms\n")) << o.Err;
            EXPECT_TRUE(Contains(o.Err, "not written: proportional-factor\n")) << o.Err;
        }
    }
}

// Kills the program with Signal, once, as soon as it holds the port open:
// then it still waits for a quiet line before its first request.
struct SignalOnOpen
{
    std::string Device;
    int Signal;
    bool Sent = false;
    // Used as a RunProgram watcher. Once /proc shows that the child is zyntractl and that one of
    // its descriptors is Device, it sends Signal, once.
    void operator()(const std::string&, pid_t child)
    {
        if (Sent) return;
        // Before the exec the child still holds the descriptors of this
        // process (the simulated box keeps the device open too).
        std::error_code ec;
        const std::filesystem::path proc = "/proc/" + std::to_string(child);
        // Errors from /proc, such as the child having gone, leave the path empty, so the call just
        // returns and tries again on the next output.
        if (std::filesystem::read_symlink(proc / "exe", ec) != std::filesystem::canonical(kCtl, ec)) return;
        const std::filesystem::path fds = proc / "fd";
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec))
            if (std::filesystem::read_symlink(fd.path(), ec) == Device) {
                kill(child, Signal);
                Sent = true;
                return;
            }
    }
};

// A signal before the first write (while the port is opened and the line
// waited for) stops every job with the box untouched.
TEST_F(ZyntractlJobs, ASignalBeforeTheFirstWriteLeavesTheBoxUntouched)
{
    SetWritableValues();
    const std::string file = dir.File("box.json");
    ASSERT_EQ(Ctl({"backup", file}).Exit, 0);
    const struct
    {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"set", "camcorder-on-duration-ms", "399.9995"}, "camcorder-on-duration-ms was not written"},
        {{"set", "tele-wide-command", "5", "--yes"}, "tele-wide-command was not written"},
        {{"copy-e2prom"}, "the copy command was not sent"},
        {{"write32", "3", "800000"}, "0 of 1 commands done"},
        {{"restore", file, "--yes"}, "before anything was written"},
    };
    // Registers are reset and the log cleared for each job, so each job is checked on its own
    // bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + (c.Args.size() > 1 ? c.Args[1] : ""));
        box.SetRegister(0, 9);
        box.SetRegister(3, 0);
        box.SetRegister(4, 0);
        box.ClearLog();
        // /proc shows a descriptor's target as a resolved path, so Device is made canonical to
        // compare equal.
        SignalOnOpen trigger{std::filesystem::canonical(box.DevicePath()).string(), SIGTERM};
        std::vector<std::string> args{"--port", box.DevicePath()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const Outcome o = RunProgram(kCtl, args, RunOptions{.Watch = std::ref(trigger)});
        ASSERT_TRUE(trigger.Sent);
        EXPECT_EQ(o.Exit, 128 + SIGTERM) << o.Out << o.Err;
        EXPECT_TRUE(Contains(o.Err, "stopped by signal 15")) << o.Err;
        EXPECT_TRUE(Contains(o.Err, c.Says)) << o.Err;
        // A write, or the copy command, starts with a byte of 0x80 or more;
        // reads send addresses below it and 101.
        for (const auto& e : box.Log()) {
            if (e.Dir == boxsim::Direction::FromHost) {
                EXPECT_LT(e.Byte, 0x80) << "a write was sent";
            }
        }
        // Register 0 and the duration keep the values set before the run.
        EXPECT_EQ(box.Register(0), 9);
        EXPECT_EQ(Register32(box, 3), 0u);
    }
}

// A script that asked for JSON gets one whole document however the job
// ends: stopped by a signal between two variables, or after the write.
TEST_F(ZyntractlJobs, AStoppedJobStillPrintsOneJsonDocument)
{
    SetWritableValues();
    const struct
    {
        std::vector<std::string> Args;
        std::uint8_t Byte; // the signal comes when the box sees it
        std::function<void(const QJsonDocument&)> Check;
    } cases[] = {
        {{"vars", "--json"},
         0x00,
         [](const QJsonDocument& d) {
             ASSERT_TRUE(d.isArray());
             EXPECT_GE(d.array().size(), 1);
             EXPECT_LT(d.array().size(), 19) << "read on after the signal";
             EXPECT_EQ(d.array()[0].toObject()["key"].toString(), "osc-page");
         }},
        {{"get", "3", "4", "18", "--json"},
         0x03,
         [](const QJsonDocument& d) {
             ASSERT_TRUE(d.isArray());
             EXPECT_GE(d.array().size(), 1);
             EXPECT_LT(d.array().size(), 3) << "read on after the signal";
             EXPECT_EQ(d.array()[0].toObject()["value"].toDouble(), 150);
         }},
        {{"set", "camcorder-on-duration-ms", "399.9995", "--json"},
         0x83,
         [](const QJsonDocument& d) {
             const QJsonObject o = d.object();
             EXPECT_EQ(o["status"].toString(), "stored");
             EXPECT_EQ(o["held"].toString(), "399.9995");
             EXPECT_EQ(o["signal"].toInt(), SIGINT);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[0]);
        box.SetFaults({.ReplyDelayMs = kSlowReplyMs});
        box.ClearLog();
        SignalOnByte trigger{box, c.Byte, SIGINT};
        std::vector<std::string> args{"--port", box.DevicePath()};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const Outcome o = RunProgram(kCtl, args, RunOptions{.Watch = std::ref(trigger)});
        ASSERT_TRUE(trigger.Sent);
        EXPECT_EQ(o.Exit, 128 + SIGINT) << o.Err;
        EXPECT_TRUE(Contains(o.Err, "stopped by signal 2")) << o.Err;
        QJsonParseError error{};
        // Parsing must succeed without error: stdout is one whole document, not a partial one or
        // two.
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(o.Out), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << o.Out;
        SCOPED_TRACE(o.Out + o.Err);
        c.Check(d);
    }
}

// A restore that ends before its first write (a signal or a failed read
// while it compares, a value the window would refuse) still gives its object
// with --json, and writes nothing.
TEST_F(ZyntractlJobs, ARestoreEndedBeforeItsFirstWriteGivesItsObject)
{
    SetWritableValues();
    const std::string file = dir.File("box.json");
    ASSERT_EQ(Ctl({"backup", file}).Exit, 0);
    // The box's factory duration of 400 ms, which the window does not write.
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    const std::string refused = dir.File("refused.json");
    {
        const Outcome b = Ctl({"backup", refused});
        ASSERT_EQ(b.Exit, 0) << b.Err;
    }
    // File refers to file or refused, both alive for the whole loop. Signal cases give no
    // not-written list. The others list the two variables that SetRestoreTarget makes differ:
    // osc-page and the duration.
    const struct
    {
        const char* Name;
        const std::string& File;
        boxsim::Faults Faults;
        int Signal; // sent when the box sees the first request, or 0
        int Exit;
        const char* Error;
        QJsonArray NotWritten;
    } cases[] = {
        {"stopped while comparing",
         file,
         {.ReplyDelayMs = kSlowReplyMs},
         SIGTERM,
         128 + SIGTERM,
         "before anything was written",
         {}},
        {"a read fails while comparing",
         file,
         {.SilentAfter = 5}, // rows 0 to 3 are read (two differ); row 4's read goes unanswered
         0,
         6,
         "reading camcorder-on-delay-us failed",
         {"osc-page", "camcorder-on-duration-ms"}},
        {"a value the window refuses",
         refused,
         {},
         0,
         10,
         "would refuse to write",
         {"osc-page", "camcorder-on-duration-ms"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new box per case, so faults that count, such as SilentAfter, start from zero.
        boxsim::BoxSimulator own;
        ASSERT_TRUE(own.Start());
        SetRestoreTarget(own);
        own.SetFaults(c.Faults);
        // Byte 0x00 is osc-page's read, the first request of the compare. The watcher passes calls
        // on only when the case has a signal.
        SignalOnByte trigger{own, 0x00, c.Signal};
        const Outcome o = RunProgram(kCtl, {"--port", own.DevicePath(), "restore", c.File, "--yes", "--json"},
                                     RunOptions{.Watch = [&](const std::string& out, pid_t child) {
                                         if (c.Signal != 0) trigger(out, child);
                                     }});
        EXPECT_EQ(trigger.Sent, c.Signal != 0);
        EXPECT_EQ(o.Exit, c.Exit) << o.Err;
        EXPECT_TRUE(Contains(o.Err, c.Error)) << o.Err;
        const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(o.Out)).object();
        ASSERT_FALSE(r.isEmpty()) << o.Out;
        EXPECT_EQ(r["status"].toInt(), c.Exit);
        EXPECT_TRUE(r["error"].toString().contains(c.Error)) << o.Out;
        EXPECT_EQ(r["signal"].toInt(), c.Signal);
        EXPECT_EQ(r["written"].toArray(), QJsonArray{});
        if (c.Signal == 0) {
            EXPECT_EQ(r["not-written"].toArray(), c.NotWritten) << o.Out;
        }
        // Every case ends before the first write, so osc-page and the duration keep the values
        // SetRestoreTarget gave them.
        EXPECT_EQ(own.Register(0), 9) << "written although the restore ended";
        EXPECT_EQ(Register32(own, 3), 0u);
    }
}

// What the failed restore says of each variable must be true of the box.
TEST_F(ZyntractlJobs, AFailedRestoresListsAreReadBackFromTheBox)
{
    SetWritableValues();
    const std::string file = dir.File("box.json");
    ASSERT_EQ(Ctl({"backup", file}).Exit, 0);
    // Worked, with the duration at 0 and 300000 raw asked. If the high word is refused, only the
    // low word lands: 0x93E0 = 37856, and 37856 / 2000 = 18.928. With StoreMask 0x00FF the box
    // keeps 0xE0 and 0x04: 4 x 65536 + 224 = 262368, which is 131.184.
    const struct
    {
        const char* Name;
        boxsim::Faults Faults;
        const char* Changed; // the line that names the duration, or nullptr
        const char* NotWritten;
        const char* Holds; // what the JSON says the duration holds, or nullptr
        QJsonArray NotWrittenKeys;
    } cases[] = {
        // The duration's low word is taken, its high word refused.
        {"high word refused",
         {.NakWritesAfter = 2},
         "changed, but not as asked: camcorder-on-duration-ms (holds 18.928, asked 150, was 0)",
         "not written: proportional-factor\n",
         "18.928",
         {"proportional-factor"}},
        // Acknowledged, but stored with bits missing.
        {"other value stored",
         {.StoreMask = 0x00FF},
         "changed, but not as asked: camcorder-on-duration-ms (holds 131.184, asked 150, was 0)",
         "not written: proportional-factor\n",
         "131.184",
         {"proportional-factor"}},
        // Refused at once: nothing of it changed.
        {"refused",
         {.NakWritesAfter = 1},
         nullptr,
         "not written: camcorder-on-duration-ms, proportional-factor\n",
         nullptr,
         {"camcorder-on-duration-ms", "proportional-factor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A box of its own: the box counts its writes from its start.
        boxsim::BoxSimulator own;
        ASSERT_TRUE(own.Start());
        SetRestoreTarget(own);
        // proportional-factor is set to 1 and must stay 1: it follows the duration and is never
        // written.
        own.SetRegister(17, 1);
        own.SetFaults(c.Faults);
        // The lists go to standard error as text, and with --json to
        // standard output as well.
        const Outcome o = RunProgram(kCtl, {"--port", own.DevicePath(), "restore", file, "--yes", "--json"});
        EXPECT_EQ(o.Exit, 7) << o.Err;
        EXPECT_TRUE(Contains(o.Err, "written: osc-page\n")) << o.Err;
        EXPECT_TRUE(Contains(o.Err, c.NotWritten)) << o.Err;
        if (c.Changed) {
            EXPECT_TRUE(Contains(o.Err, c.Changed)) << o.Err;
            // Changed, but not as asked: the duration holds neither its old 0 nor the asked
            // 0x493E0.
            EXPECT_NE(Register32(own, 3), 0u);
            EXPECT_NE(Register32(own, 3), 0x493E0u);
        } else {
            EXPECT_FALSE(Contains(o.Err, "not as asked")) << o.Err;
            EXPECT_EQ(Register32(own, 3), 0u);
        }
        EXPECT_EQ(own.Register(17), 1);

        const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(o.Out)).object();
        ASSERT_FALSE(r.isEmpty()) << o.Out;
        EXPECT_EQ(r["status"].toInt(), 7);
        ASSERT_EQ(r["written"].toArray().size(), 1) << o.Out;
        EXPECT_EQ(r["written"].toArray()[0].toObject()["key"].toString(), "osc-page");
        EXPECT_EQ(r["not-written"].toArray(), c.NotWrittenKeys) << o.Out;
        const QJsonArray changed = r["not-as-asked"].toArray();
        if (c.Holds) {
            ASSERT_EQ(changed.size(), 1) << o.Out;
            const QJsonObject d = changed[0].toObject();
            EXPECT_EQ(d["key"].toString(), "camcorder-on-duration-ms");
            EXPECT_EQ(d["holds"].toString(), c.Holds);
            EXPECT_EQ(d["asked"].toString(), "150");
            EXPECT_EQ(d["was"].toString(), "0");
        } else {
            EXPECT_TRUE(changed.isEmpty()) << o.Out;
        }
        // No variable is listed as unknown in any of these cases.
        EXPECT_TRUE(r["unknown"].toArray().isEmpty()) << o.Out;
    }
}

TEST_F(ZyntractlJobs, SetPrintsWhatTheBoxHolds)
{
    const struct
    {
        std::vector<std::string> Args;
        const char* Out;
    } cases[] = {
        {{"set", "camcorder-command1", "65536", "--yes"},
         "camcorder-command1 := $0000 stored (typed 65536)\n"},
        {{"set", "power-off-time-s", "1.98"}, "power-off-time-s := 1.96666666666667 stored (typed 1.98)\n"},
        {{"set", "osc-page", "$F", "--yes"}, "osc-page := $F stored\n"},
        {{"set", "osc-page", "15", "--yes"}, "osc-page := $F stored (typed 15)\n"},
        {{"set", "camcorder-on-delay-us", "1,5"}, "camcorder-on-delay-us := 1.5 stored (typed 1,5)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[1] + " " + c.Args[2]);
        // Register 9 is reset to kUntouched before each set.
        box.SetRegister(9, kUntouched);
        const Outcome o = Ctl(c.Args);
        EXPECT_EQ(o.Exit, 0) << o.Err;
        EXPECT_EQ(o.Out, c.Out);
        const std::string key = c.Args[1];
        const Outcome get = Ctl({"get", key});
        // get's line, without its newline, must be the value that set reported as stored, so set
        // prints what the box holds. For example, typed 65536 ends as $0000, its low 16 bits.
        EXPECT_TRUE(Contains(c.Out, ":= " + get.Out.substr(0, get.Out.size() - 1) + " stored")) << get.Out;
    }

    // A box that acknowledges but keeps other bits: the set is no success.
    box.SetFaults({.StoreMask = 0x00FF});
    const Outcome o = Ctl({"set", "camcorder-command1", "$1234", "--yes", "--json"});
    EXPECT_EQ(o.Exit, 7) << o.Err;
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(o.Out)).object();
    EXPECT_EQ(r["status"].toString(), "not-as-asked") << o.Out;
    EXPECT_EQ(r["held"].toString(), "$0034");
    EXPECT_EQ(r["text"].toString(), "$1234");
    EXPECT_EQ(r["raw"].toInt(), 0x1234);
    EXPECT_TRUE(Contains(o.Err, "holds $0034 after writing $1234")) << o.Err;
}

TEST_F(ZyntractlJobs, AClosedStandardOutputNeverReachesTheLine)
{
    // Descriptors closed in the child: stdout alone, all three, or stderr alone. A device opened
    // into a closed low descriptor would receive text meant for it.
    const std::vector<std::vector<int>> closed = {{1}, {0, 1, 2}, {2}};
    for (const auto& fds : closed) {
        SCOPED_TRACE(testing::Message() << fds.size() << " closed, first " << fds[0]);
        box.ClearLog();
        // A sample missed on a busy machine is no fault of the line.
        const Outcome m = RunProgram(kCtl,
                                     {"--port", box.DevicePath(), "measure", "--interval-ms", "20",
                                      "--samples", "5", "--allow-missed"},
                                     RunOptions{.Closed = fds});
        EXPECT_EQ(m.Exit, 0) << m.Err;
        // Only the offset's reads, each confirmed by a read of register 0
        // right after it: 103 and 101 for its high byte, then 0 and 101 (a
        // read the line spoilt is made again). Any of the program's text
        // would bring other bytes: its lines start with '#' or a digit.
        std::size_t offsetReads = 0;
        for (const auto& e : box.Log()) {
            if (e.Dir != boxsim::Direction::FromHost) continue;
            EXPECT_TRUE(e.Byte == 103 || e.Byte == 101 || e.Byte == 0)
                << "byte " << int(e.Byte) << " sent to the box";
            offsetReads += e.Byte == 103;
        }
        // Five samples, each with at least one read of 103.
        EXPECT_GE(offsetReads, 5u);

        box.ClearLog();
        box.SetRegister(0, 9);
        // set, with the same descriptors closed, must still write osc-page and nothing else.
        const Outcome s = RunProgram(kCtl, {"--port", box.DevicePath(), "set", "osc-page", "3", "--yes"},
                                     RunOptions{.Closed = fds});
        EXPECT_EQ(s.Exit, 0) << s.Err;
        EXPECT_EQ(box.Register(0), 3);
    }
}

TEST_F(ZyntractlJobs, MeasuresExitStatusTellsWhatHappened)
{
    // Exits of measure: 12 when some samples were missed, 13 when none was read, 3 when the device
    // went away. --allow-missed turns 12 and the hang-up's 3 into 0, but never 13. Every case
    // still prints its summary.
    const struct
    {
        const char* Name;
        boxsim::Faults Faults;
        bool AllowMissed;
        int Exit;
        const char* Message;
    } cases[] = {
        {"all read", {}, false, 0, nullptr},
        {"some missed", {.SilentEvery = 3}, false, 12, "samples were missed"},
        {"some missed, allowed", {.SilentEvery = 3}, true, 0, nullptr},
        {"none read", {.Silent = true}, false, 13, "not one sample was read"},
        {"none read, missed allowed", {.Silent = true}, true, 13, "not one sample was read"},
        {"device gone", {.HangUpAfter = 3}, false, 3, "the device went away"},
        {"device gone, allowed", {.HangUpAfter = 3}, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        boxsim::BoxSimulator own;
        ASSERT_TRUE(own.Start());
        own.SetFaults(c.Faults);
        std::vector<std::string> args{"--port", own.DevicePath(), "measure", "--interval-ms",
                                      "20",     "--samples",      "6"};
        if (c.AllowMissed) args.push_back("--allow-missed");
        const Outcome o = RunProgram(kCtl, args);
        EXPECT_EQ(o.Exit, c.Exit) << o.Out << o.Err;
        if (c.Message) {
            EXPECT_TRUE(Contains(o.Err, c.Message)) << o.Err;
        }
        EXPECT_TRUE(Contains(o.Out, "# samples 6, ")) << o.Out;
    }
}

TEST_F(ZyntractlJobs, MeasureAsJsonLines)
{
    box.SetSignalValues({-12, 8, 3, 5});
    box.SetFaults({.SilentEvery = 8}); // samples 3 and 7 unconfirmed, as above
    const Outcome o =
        Ctl({"measure", "--interval-ms", "20", "--samples", "8", "--format", "json", "--allow-missed"});
    ASSERT_EQ(o.Exit, 0) << o.Err;
    const auto lines = Lines(o.Out);
    // Eight sample lines, then one summary line.
    ASSERT_EQ(lines.size(), 9u) << o.Out;
    int missed = 0;
    for (int i = 0; i < 8; ++i) {
        const QJsonObject s = QJsonDocument::fromJson(QByteArray::fromStdString(lines[i])).object();
        ASSERT_FALSE(s.isEmpty()) << lines[i];
        EXPECT_EQ(s["number"].toInt(), i);
        // Each time is ISO 8601 with milliseconds, in UTC, marked by its final Z.
        EXPECT_TRUE(QDateTime::fromString(s["time"].toString(), Qt::ISODateWithMs).isValid()) << lines[i];
        EXPECT_TRUE(s["time"].toString().endsWith('Z')) << lines[i];
        if (s["status"].toString() == "missed") {
            ++missed;
            EXPECT_TRUE(s["offset"].isNull());
            EXPECT_FALSE(s["cause"].toString().isEmpty());
        } else {
            EXPECT_EQ(s["status"].toString(), "ok");
            EXPECT_TRUE(s["offset"].isDouble());
        }
    }
    EXPECT_EQ(missed, 2);
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[8])).object()["summary"].toObject();
    EXPECT_EQ(summary["samples"].toInt(), 8);
    EXPECT_EQ(summary["missed"].toInt(), 2);
    // Readings -12, 8, 3, 5 repeat and both missed samples are 5s, so the minimum is -12 and the
    // maximum 8.
    EXPECT_EQ(summary["minimum"].toDouble(), -12);
    EXPECT_EQ(summary["maximum"].toDouble(), 8);
    EXPECT_EQ(summary["exit"].toInt(), 0);

    // TSV: the offset column is empty for a missed sample, never text.
    const Outcome tsv = Ctl({"measure", "--interval-ms", "20", "--samples", "4", "--allow-missed"});
    ASSERT_EQ(tsv.Exit, 0) << tsv.Err;
    for (const auto& line : Lines(tsv.Out)) {
        if (line.rfind("#", 0) == 0) continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 4u) << line;
        if (fields[3] == "ok") {
            // An ok offset must be a whole number from -32768 to 32767.
            EXPECT_TRUE(ParseWhole(fields[2], -32768, 32767).has_value()) << line;
        } else {
            EXPECT_TRUE(fields[2].empty() && fields[3].rfind("missed: ", 0) == 0) << line;
        }
    }
}

TEST_F(ZyntractlJobs, ScriptsGetNumbersAsJson)
{
    SetWritableValues();
    box.SetRegister(3, 0x3500);
    box.SetRegister(4, 0x000C);
    const Outcome get = Ctl({"get", "camcorder-on-duration-ms", "osc-page", "18"});
    ASSERT_EQ(get.Exit, 0) << get.Err;
    // 800000 raw shows as 400, and osc-page's 3 as $3.
    EXPECT_EQ(get.Out, "400\n$3\n1.5\n");

    const Outcome json = Ctl({"get", "3", "osc-page", "--json"});
    ASSERT_EQ(json.Exit, 0) << json.Err;
    const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).array();
    ASSERT_EQ(a.size(), 2) << json.Out;
    EXPECT_EQ(a[0].toObject()["value"].toDouble(), 400);
    EXPECT_EQ(a[0].toObject()["unit"].toString(), "ms");
    EXPECT_EQ(a[1].toObject()["value"].toDouble(), 3);
    EXPECT_EQ(a[1].toObject()["text"].toString(), "$3");

    // The limits vars gives are what set accepts, and nothing beyond.
    const Outcome vars = Ctl({"vars", "--json"});
    ASSERT_EQ(vars.Exit, 0) << vars.Err;
    const QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(vars.Out)).array();
    ASSERT_EQ(all.size(), 19);
    EXPECT_EQ(all[18].toObject()["unit"].toString(), "s");
    EXPECT_EQ(all[3].toObject()["value"].toDouble(), 400);
    // For the three scaled rows, vars' max lies above High / Scale. set still accepts max and min
    // as FormatShortest prints them, but the next double above max (nextafter toward 1e9) is
    // refused with 10. So the printed limits are the exact edges set uses.
    for (int row : {3, 4, 18}) {
        const QJsonObject v = all[row].toObject();
        SCOPED_TRACE(v["key"].toString().toStdString());
        const double max = v["max"].toDouble(), min = v["min"].toDouble();
        EXPECT_GT(max, FindConfigVariable(row)->High / FindConfigVariable(row)->Scale);
        EXPECT_EQ(Ctl({"set", std::to_string(row), FormatShortest(max)}).Exit, 0);
        EXPECT_EQ(Ctl({"set", std::to_string(row), FormatShortest(min)}).Exit, 0);
        EXPECT_EQ(Ctl({"set", std::to_string(row), FormatShortest(std::nextafter(max, 1e9))}).Exit, 10);
    }
}

// Generates a comma locale for the program alone (no root needed), or says
// why it cannot.
std::string CommaLocale(const std::string& dir)
{
    // localedef compiles de_DE.UTF-8 into dir, and LOCPATH later points the program at it. An
    // empty result means the locale could not be made.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? dir : std::string();
}

TEST_F(ZyntractlJobs, OutputNumbersIgnoreACommaLocale)
{
    const std::string locales = CommaLocale(dir.Path().string());
    if (locales.empty()) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 (Debian's locales package)";
    box.SetSignalValues({-6575, -6574});
    SetWritableValues();
    box.SetRegister(5, 3); // camcorder-on-delay-us 1.5
    // Without a runtime directory, which Qt would warn about.
    const RunOptions comma{.Env = {{"LOCPATH", locales}, {"LC_ALL", "de_DE.UTF-8"}, {"XDG_RUNTIME_DIR", ""}}};
    const Outcome m = RunProgram(kCtl,
                                 {"--port", box.DevicePath(), "measure", "--interval-ms", "20", "--samples",
                                  "5", "--picture", dir.File("m.svg")},
                                 comma);
    ASSERT_EQ(m.Exit, 0) << m.Err;
    // Five readings alternate -6575 and -6574: the sum -32873 over 5 is -6574.6, printed with a
    // point despite the comma locale.
    EXPECT_TRUE(Contains(m.Out, "# offset mean -6574.600 us")) << m.Out;
    EXPECT_FALSE(Contains(m.Err, "XDG_RUNTIME_DIR")) << m.Err;
    const Outcome v =
        RunProgram(kCtl, {"--port", box.DevicePath(), "get", "camcorder-on-delay-us", "18"}, comma);
    EXPECT_EQ(v.Out, "1.5\n1.5\n") << v.Err;
    // Typed with a comma it is still taken.
    const Outcome s = RunProgram(kCtl, {"--port", box.DevicePath(), "set", "18", "0,5"}, comma);
    // "0,5" is taken as 0.5, and the reply is printed with a point.
    EXPECT_EQ(s.Out, "power-off-time-s := 0.5 stored (typed 0,5)\n") << s.Err;

    // A saved run: its summary as printed, and as drawn under the picture's
    // caption.
    const std::string run = dir.File("r.dat");
    // Readings 1, -2, 4: mean 1. Deviations 0, -3, 3 square to 18; over n - 1 = 2 that is 9, root
    // 3.000. Only 4 exceeds 3 in size: 1 of 3, 33.33 %.
    WriteFileBytes(run, "0\t1\r\n1\t-2\r\n2\t4\r\n");
    const Outcome stats = RunProgram(kCtl, {"stats", run, "--tolerance-us", "3"}, comma);
    EXPECT_TRUE(Contains(stats.Out, "mean 1.000 us, standard deviation 3.000 us")) << stats.Out;
    EXPECT_TRUE(Contains(stats.Out, "Outside +-3 us: 1 (33.33 %)")) << stats.Out;
    const std::string picture = dir.File("r.svg");
    const Outcome plot = RunProgram(kCtl, {"plot", run, "--picture", picture, "--tolerance-us", "3"}, comma);
    ASSERT_EQ(plot.Exit, 0) << plot.Err;
    EXPECT_FALSE(Contains(plot.Err, "XDG_RUNTIME_DIR")) << plot.Err;
    const std::string svg = ReadFileBytes(picture);
    EXPECT_TRUE(Contains(svg, "mean 1.000 us, standard deviation 3.000 us"))
        << "a summary drawn by the locale";
    EXPECT_TRUE(Contains(svg, "Outside +-3 us: 1 (33.33 %)"));
}

TEST_F(ZyntractlJobs, OutputThatCannotBeWrittenIsReported)
{
    // Every write to /dev/full fails with ENOSPC. The exit is 11, and the .dat still receives the
    // samples.
    const std::string dat = dir.File("full.dat");
    const Outcome full = RunProgram(
        kCtl, {"--port", box.DevicePath(), "measure", "--interval-ms", "20", "--samples", "50", "--dat", dat},
        RunOptions{.StdoutFile = "/dev/full"});
    EXPECT_EQ(full.Exit, 11) << full.Err;
    EXPECT_TRUE(Contains(full.Err, "standard output could not be written: No space left on device"))
        << full.Err;
    EXPECT_FALSE(ReadFileBytes(dat).empty()) << "the run's samples were lost";

    // get fails the same way, with exit 11.
    const Outcome get =
        RunProgram(kCtl, {"--port", box.DevicePath(), "get", "0"}, RunOptions{.StdoutFile = "/dev/full"});
    EXPECT_EQ(get.Exit, 11) << get.Err;
}

TEST_F(ZyntractlJobs, APictureThatCannotBeWrittenIsNamedWithItsCauseAndNotListed)
{
    // The folder goes away during the run, after the check before it.
    const std::filesystem::path folder = dir.Path() / "gone";
    std::filesystem::create_directory(folder);
    const std::string picture = (folder / "m.svg").string();
    const std::string dat = dir.File("kept.dat");
    bool removed = false;
    const Outcome o = RunProgram(kCtl,
                                 {"--port", box.DevicePath(), "measure", "--interval-ms", "20", "--samples",
                                  "10", "--dat", dat, "--picture", picture},
                                 RunOptions{.Watch =
                                                [&](const std::string& out, pid_t) {
                                                    // The folder is removed at the first ok sample,
                                                    // after the start-up checks have passed. The picture
                                                    // then cannot be created (exit 1), while the .dat in
                                                    // another folder is written and listed.
                                                    if (!removed && Contains(out, "\tok\n")) {
                                                        std::filesystem::remove_all(folder);
                                                        removed = true;
                                                    }
                                                },
                                            // Qt would warn about it on standard error.
                                            .Env = {{"XDG_RUNTIME_DIR", ""}}});
    ASSERT_TRUE(removed);
    EXPECT_EQ(o.Exit, 1) << o.Err;
    EXPECT_TRUE(Contains(o.Err, "Cannot create file " + picture + ": No such file or directory")) << o.Err;
    EXPECT_FALSE(Contains(o.Out, "# picture")) << o.Out;
    EXPECT_TRUE(Contains(o.Out, "# measurement file " + dat)) << o.Out;
    EXPECT_FALSE(Contains(o.Err, "XDG_RUNTIME_DIR")) << o.Err;
}

TEST_F(ZyntractlJobs, OneNumberGrammarAndTheUpFrontChecks)
{
    // "xF" is hex for 15 in the shared number grammar. For measure, "x14" is 20 ms and "$2" is two
    // samples.
    const Outcome w = Ctl({"write", "5", "xF", "read", "5"});
    EXPECT_EQ(w.Exit, 0) << w.Err;
    EXPECT_TRUE(Contains(w.Out, "5 = 15 ($F)")) << w.Out;
    const Outcome m = Ctl({"measure", "--interval-ms", "x14", "--samples", "$2"});
    EXPECT_EQ(m.Exit, 0) << m.Err;
    EXPECT_TRUE(Contains(m.Out, "# samples 2, missed 0")) << m.Out;

    const std::size_t sent = HostBytes();
    // 256 n plus ".dat" is 260 characters, more than the 255 a Linux file name allows; it is
    // refused with exit 2 before any byte is sent. 251 plus 4 is 255, which is accepted.
    const std::string longName = dir.File(std::string(256, 'n') + ".dat");
    const Outcome tooLong = Ctl({"measure", "--samples", "1", "--dat", longName});
    EXPECT_EQ(tooLong.Exit, 2);
    EXPECT_TRUE(Contains(tooLong.Err, "File name too long")) << tooLong.Err;
    EXPECT_EQ(HostBytes(), sent);
    const Outcome longest =
        Ctl({"measure", "--samples", "1", "--dat", dir.File(std::string(251, 'n') + ".dat")});
    EXPECT_EQ(longest.Exit, 0) << longest.Err;

    const Outcome version = RunProgram(kCtl, {"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("zyntractl ", 0), 0u) << version.Out;
    // Each job's help lists the exit statuses, including 128+N for a stop by signal.
    for (const char* job : {"vars", "get", "set", "copy-e2prom", "backup", "restore", "measure"}) {
        const Outcome help = Ctl({job, "--help"});
        EXPECT_TRUE(Contains(help.Out, "exit status:")) << job;
        EXPECT_TRUE(Contains(help.Out, "128+N")) << job;
    }
}

} // namespace
} // namespace zyntra
