// vars, get, set and copy-e2prom: the configuration variables as the window
// shows and writes them, through the same workflow. What is printed about a
// write is what the box holds: the value as get shows it, read back.
#include "app/core/number_format.h"
#include "app/core/workflow.h"
#include "zyntractl/jobs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace zyntra::ctl {

namespace {

// Each of the four help texts goes to Help on a help request and with every UsageFailure of its
// command.
const char* kVarsHelp = "usage: zyntractl [PORT] vars [--json]\n"
                        "Reads every configuration variable and prints one line each, tab-separated:\n"
                        "row, key, caption, value as the window shows it (or ERROR), the values the\n"
                        "box can hold (as the window's \"Allowed:\"; a value typed between two of them\n"
                        "is stored as the nearer), and whether writing needs --yes. --json prints a\n"
                        "JSON array of objects: row, key, caption, unit, value (a number; null when the\n"
                        "read failed), text (as shown), raw (the register value), min and max (the\n"
                        "least and greatest number set accepts), limits (the values the box can hold,\n"
                        "as text), confirm, and error or note. Exits with the first failed read's\n"
                        "status (6 for no reply); the others are still read. A signal stops it\n"
                        "between two variables; with --json the array then holds those read.\n";
const char* kGetHelp = "usage: zyntractl [PORT] get KEY|ROW... [--json]\n"
                       "Reads the variables and prints each value as the window shows it, one line\n"
                       "each in the order given. --json prints a JSON array of objects: row, key,\n"
                       "unit, value (a number, or null), text, raw, and error when the read failed.\n"
                       "A signal stops it between two variables; with --json the array then holds\n"
                       "those read. 'zyntractl vars' lists the keys and rows.\n";
const char* kSetHelp = "usage: zyntractl [PORT] set KEY|ROW VALUE [--yes] [--json]\n"
                       "Writes one variable as \"Write to E2PROM\" does: VALUE in the operator's units\n"
                       "(decimal with '.' or ',', integers also as $F, 0xF or xF), the same limits and\n"
                       "messages. Variables the window asks about before writing need --yes; without\n"
                       "it nothing is sent. The variable is read before and after the write and the\n"
                       "value the box then holds is printed as get shows it, with the text typed\n"
                       "where that differs (\"power-off-time-s := 1.96666666666667 stored (typed\n"
                       "1.98)\"). A write is never cut off by a signal: both words of a 32-bit value\n"
                       "and the read-back are done first; a signal that comes before the write begins\n"
                       "stops it with nothing written. --json prints one object: key, row, typed,\n"
                       "unit, text, value, raw, was, status (stored, failed, not-as-asked, or\n"
                       "not-written when a signal came before the write began), held, error, and\n"
                       "signal when one stopped the job.\n"
                       "Exit status 10 when the value is out of range (nothing is sent), 2 when it is\n"
                       "no number or --yes is missing, 7 when the box holds another value than the\n"
                       "one written.\n";
const char* kCopyHelp = "usage: zyntractl [PORT] copy-e2prom\n"
                        "Makes the box copy its E2PROM values into its working registers\n"
                        "(\"E2PROM -> working\").\n";

// The last tab-separated column of vars. It is empty when no --yes is needed, so that line ends in
// a tab.
std::string Confirmation(const ConfigVariable& v)
{
    return v.Confirm ? "needs --yes" : "";
}

// One compact line, used for set's single report object.
std::string JsonLine(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Indented text, used for the arrays of vars and get, which are printed once as a whole document.
std::string JsonText(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Indented).toStdString();
}

// A variable's reading for scripts: its number as well as the text shown.
QJsonObject ReadingObject(const ConfigVariable& v, const VariableReading& r)
{
    QJsonObject o;
    o["row"] = v.Index;
    o["key"] = v.Key;
    o["unit"] = VariableUnit(v);
    // A failed read still carries the text the window would show, next to a null value and the
    // link error. raw is left out, since no register value came back.
    if (r.Raw.Ok()) {
        o["value"] = VariableValue(v, r.Raw.Value);
        o["text"] = QString::fromStdString(r.Text);
        o["raw"] = static_cast<qint64>(r.Raw.Value);
    } else {
        o["value"] = QJsonValue::Null;
        o["text"] = QString::fromStdString(r.Text);
        o["error"] = LinkErrorText(r.Raw.Error);
    }
    // The note is added whether or not the read succeeded.
    if (v.ReadNote) o["note"] = v.ReadNote;
    return o;
}

// Reads every variable of ConfigVariables in table order through the workflow, one read at a time.
class VarsJob : public Job
{
  public:
    explicit VarsJob(bool json) : json_(json) {}
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        int status = kExitOk;
        QJsonArray array;
        for (const ConfigVariable& v : ConfigVariables()) {
            // The stop is checked only before a read begins, never during one. With --json the
            // partial array is still printed as valid JSON before stopping.
            if (const int sig = context.Stop.Requested()) {
                // The variables read so far, still as one document.
                if (json_) Print("%s", JsonText(array).c_str());
                return Stopped(sig, "read " + std::to_string(v.Index) + " of " +
                                        std::to_string(ConfigVariables().size()) + " variables");
            }
            // Now turns the workflow's callback-style read into a returned value, so the next
            // variable is read only after this one finishes.
            const VariableReading r =
                Now<VariableReading>([&](auto done) { flow.ReadVariable(v.Index, done); });
            // status keeps the first failed read's exit code, and later failures do not replace
            // it. For example, if row 3 has no reply (6) and row 7 fails otherwise, the exit is 6,
            // while all rows are still read.
            if (!r.Raw.Ok() && status == kExitOk) status = LinkFailureExit(r.Raw.Error);
            if (json_) {
                QJsonObject o = ReadingObject(v, r);
                o["caption"] = v.Caption;
                // min and max are the numbers set accepts, while limits is the text of the values
                // the box can hold. A value typed between two of those is stored as the nearer
                // one.
                const AcceptedRange accepted = AcceptedInput(v);
                o["min"] = accepted.Min;
                o["max"] = accepted.Max;
                o["limits"] = QString::fromStdString(WriteLimitsText(v));
                o["confirm"] = v.Confirm;
                array.append(o);
            } else {
                Print("%d\t%s\t%s\t%s\t%s\t%s\n", v.Index, v.Key, v.Caption, r.Text.c_str(),
                      WriteLimitsText(v).c_str(), Confirmation(v).c_str());
            }
        }
        if (json_) Print("%s", JsonText(array).c_str());
        return status;
    }

  private:
    bool json_;
};

// Reads the variables in the order given. A variable named twice is read twice.
class GetJob : public Job
{
  public:
    GetJob(std::vector<const ConfigVariable*> variables, bool json)
        : variables_(std::move(variables)), json_(json)
    {
    }
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        int status = kExitOk;
        QJsonArray array;
        for (std::size_t i = 0; i < variables_.size(); ++i) {
            const ConfigVariable& v = *variables_[i];
            if (const int sig = context.Stop.Requested()) {
                if (json_) Print("%s", JsonText(array).c_str());
                // i is the number already read, because the check comes before the i-th read.
                return Stopped(sig, "read " + std::to_string(i) + " of " + std::to_string(variables_.size()) +
                                        " variables");
            }
            const VariableReading r =
                Now<VariableReading>([&](auto done) { flow.ReadVariable(v.Index, done); });
            if (json_) {
                array.append(ReadingObject(v, r));
            } else if (r.Raw.Ok()) {
                Print("%s\n", r.Text.c_str());
            } else {
                // The line is kept, so that the values of several stay in
                // their places.
                Print("%s\n", kReadError);
            }
            // The failure goes to standard error through Fail, whose status is dropped. The exit
            // code stays the first failure's.
            if (!r.Raw.Ok()) {
                if (status == kExitOk) status = LinkFailureExit(r.Raw.Error);
                Fail(status, std::string("reading ") + v.Key + " failed: " + LinkErrorText(r.Raw.Error) +
                                 " (the window shows " + kReadError + ")");
            } else if (v.ReadNote) {
                std::fprintf(stderr, "zyntractl: %s\n", v.ReadNote);
            }
        }
        if (json_) Print("%s", JsonText(array).c_str());
        return status;
    }

  private:
    std::vector<const ConfigVariable*> variables_;
    bool json_;
};

// Flushes, reads the old value, writes through the workflow, and reads back. It fills one report
// object as it goes and prints it once with --json.
class SetJob : public Job
{
  public:
    SetJob(const ConfigVariable& v, std::string text, bool yes, bool json)
        : v_(v), text_(std::move(text)), yes_(yes), json_(json)
    {
    }
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        // The tele/wide command is written to another register than it is
        // read from: nothing to compare before or after.
        const bool checkable = v_.ReadAddress == v_.WriteAddress;
        // Fields are added to report as they become known; "was", "held" and "error" appear only
        // when there is something to say.
        QJsonObject report;
        report["key"] = v_.Key;
        report["row"] = v_.Index;
        report["typed"] = QString::fromStdString(text_);
        report["unit"] = VariableUnit(v_);
        // The wait after the open (for an earlier program's late reply)
        // comes first, so that a signal during it is seen before anything
        // is sent.
        if (const LinkResult<void> quiet = context.Link.Flush(); !quiet.Ok())
            return Fail(LinkFailureExit(quiet.Error), std::string(kCommError) + ": " +
                                                          LinkErrorText(quiet.Error) + "; " + v_.Key +
                                                          " was not written");
        // The read before is skipped when the variable cannot be read back or a signal is already
        // pending, so no command is sent before stopping.
        VariableReading before;
        if (checkable && !context.Stop.Requested()) {
            before = Now<VariableReading>([&](auto done) { flow.ReadVariable(v_.Index, done); });
            if (before.Raw.Ok()) report["was"] = QString::fromStdString(before.Text);
        }
        // A signal that came before the write began (while the port opened,
        // or during the first read) stops the job with the box untouched.
        if (const int sig = context.Stop.Requested()) {
            // With --json the report is still printed, marked not-written, so a script sees that
            // nothing changed.
            report["status"] = "not-written";
            report["signal"] = sig;
            if (json_) Print("%s\n", JsonLine(report).c_str());
            return Stopped(sig, std::string(v_.Key) + " was not written");
        }
        // The value was checked before the port was opened; the workflow
        // checks it again in the window's order. The signals are held back
        // until the write and its read-back are done.
        const WriteOutcome o = Now<WriteOutcome>([&](auto done) {
            // The workflow asks for confirmation through this callback, which answers with yes_.
            // ParseSet already refused a Confirm variable without --yes.
            flow.WriteVariable(
                v_.Index, text_, [this](const ConfigVariable&) { return yes_; }, done);
        });
        // ParseSet checked the range too, so both places give the same message through RefusalText
        // and exit with kExitOutOfRange.
        if (o.Status == WriteStatus::OutOfRange) return Fail(kExitOutOfRange, RefusalText(v_));
        // Any status other than Stored or CommError ends here without a report. A CommError goes
        // on, because the write may have been taken anyway.
        if (o.Status != WriteStatus::Stored && o.Status != WriteStatus::CommError) return kExitOther;
        // asked is the encoded value as get would show it. It can differ from the text typed, as
        // in the help's 1.98 that is stored as 1.96666666666667.
        const std::string asked = FormatVariable(v_, o.Raw);
        report["text"] = QString::fromStdString(asked);
        report["value"] = VariableValue(v_, o.Raw);
        report["raw"] = static_cast<qint64>(o.Raw);
        // The read-back also follows a CommError, since only it can show what the box now holds.
        const VariableReading after =
            checkable ? Now<VariableReading>([&](auto done) { flow.ReadVariable(v_.Index, done); })
                      : VariableReading{};
        // The signal is looked at only after the write and read-back, so it can stop the job but
        // never cut the write short. The message says whether the write had succeeded.
        const int status = Report(o, before, after, checkable, asked, report);
        const int sig = context.Stop.Requested();
        if (sig != 0) report["signal"] = sig;
        if (json_) Print("%s\n", JsonLine(report).c_str());
        if (sig != 0)
            return Stopped(sig,
                           status == kExitOk ? "the write was completed first" : "after the write above");
        return status;
    }

    // Static so that ParseSet can give the same refusal before any port is opened.
    static std::string RefusalText(const ConfigVariable& v)
    {
        std::string text = kValueOutOfRange;
        if (v.RefusalMessage) text += std::string(": ") + v.RefusalMessage;
        return text + " (" + v.Key + " takes " + WriteLimitsText(v) + "); nothing was sent";
    }

  private:
    // Says what the box holds now, from the read-back (or, for a variable
    // that cannot be read back, from the acknowledge).
    int Report(const WriteOutcome& o, const VariableReading& before, const VariableReading& after,
               bool checkable, const std::string& asked, QJsonObject& report) const
    {
        // The typed text is trimmed before comparing. For example, " 1.98 " against
        // "1.96666666666667" adds " (typed 1.98)", and "5" against "5" adds nothing.
        const std::string typed = Trimmed(text_);
        const std::string note = typed == asked ? "" : " (typed " + typed + ")";
        // readBack is true only when the variable could be read back and that read succeeded.
        const bool readBack = checkable && after.Raw.Ok();
        if (readBack) report["held"] = QString::fromStdString(after.Text);
        if (o.Status == WriteStatus::CommError) report["error"] = LinkErrorText(o.Error);
        // With a read-back, success means the box holds the encoded raw value, whatever the
        // acknowledge said. Without one, success means the write was acknowledged.
        if (readBack ? after.Raw.Value == o.Raw : o.Status == WriteStatus::Stored) {
            report["status"] = "stored";
            if (!json_) Print("%s := %s stored%s\n", v_.Key, asked.c_str(), note.c_str());
            // Fail with kExitOk prints a warning only; the job still exits 0.
            if (o.Status == WriteStatus::CommError)
                Fail(kExitOk, std::string("the write of ") + v_.Key + " was not acknowledged (" +
                                  LinkErrorText(o.Error) + "), but reading it back shows " + asked);
            else if (!checkable)
                Fail(kExitOk, std::string(v_.Key) + " is read from register " +
                                  std::to_string(v_.ReadAddress) + ", not from " +
                                  std::to_string(v_.WriteAddress) + ": it cannot be read back to check");
            else if (!readBack)
                Fail(kExitOk, std::string("the write was acknowledged, but reading it back failed: ") +
                                  LinkErrorText(after.Raw.Error));
            return kExitOk;
        }
        // held describes the value before the write, for the not-as-asked message.
        const std::string held = before.Raw.Ok() ? before.Text : std::string("an unknown value");
        // The result is not-as-asked when the read-back differs and one of three things holds: the
        // write was acknowledged, the old value is unknown, or the value changed. A CommError with
        // the value unchanged falls through to failed, reporting what the box still holds.
        if (readBack &&
            (o.Status == WriteStatus::Stored || !before.Raw.Ok() || after.Raw.Value != before.Raw.Value)) {
            // The box changed, or took the write and kept its value: either
            // way it does not hold what was asked.
            report["status"] = "not-as-asked";
            return Fail(kExitRefused, std::string(kCommError) + ": " + v_.Key + " holds " + after.Text +
                                          " after writing " + asked + note + "; it held " + held);
        }
        report["status"] = "failed";
        // A 32-bit value is two writes: the low word may have been taken
        // before the high word failed.
        std::string holds =
            std::string("; reading it back failed too: the box may hold the old or the new value") +
            (v_.Width == 32 ? ", or the new low word under the old high word" : "");
        // A successful read-back replaces the uncertain wording. A variable that cannot be read
        // back gets no remark about what it holds.
        if (readBack)
            holds = "; the box still holds " + after.Text;
        else if (!checkable)
            holds = "";
        return Fail(LinkFailureExit(o.Error), std::string(kCommError) + ": writing " + v_.Key +
                                                  " failed: " + LinkErrorText(o.Error) + holds);
    }

    // Strips spaces and tabs only; text that is all blanks becomes empty.
    static std::string Trimmed(const std::string& text)
    {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    }

    // Refers to the variable table's entry found by ParseSet and is not a copy, so that entry must
    // outlive the job.
    const ConfigVariable& v_;
    std::string text_;
    bool yes_;
    bool json_;
};

// Sends the single command that copies E2PROM into the working registers, checking for a signal
// before and after it.
class CopyJob : public Job
{
  public:
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        // The wait after the open first: a signal during it sends nothing.
        if (const LinkResult<void> quiet = context.Link.Flush(); !quiet.Ok())
            return Fail(LinkFailureExit(quiet.Error),
                        std::string(kCommError) + ": " + LinkErrorText(quiet.Error));
        // A signal that came during the open or the flush stops the job before the command is
        // sent.
        if (const int sig = context.Stop.Requested()) return Stopped(sig, "the copy command was not sent");
        const LinkResult<void> r = Now<LinkResult<void>>([&](auto done) { flow.CopyE2promToWorking(done); });
        if (!r.Ok())
            return Fail(LinkFailureExit(r.Error), std::string(kCommError) + ": " + LinkErrorText(r.Error));
        Print("%s\n", kValuesCopied);
        // Checked after the copy, so the stop message can say the command had gone out.
        if (const int sig = context.Stop.Requested()) return Stopped(sig, "the copy command was sent first");
        return kExitOk;
    }
};

// error is set only when no variable matches; on success it is left as it was.
const ConfigVariable* Variable(const std::string& keyOrRow, std::string& error)
{
    const ConfigVariable* v = FindConfigVariable(keyOrRow);
    if (!v)
        error = "'" + keyOrRow + "' is no variable: give a key or a row 0..18 ('zyntractl vars' lists them)";
    return v;
}

} // namespace

// Accepts nothing but --json.
ParsedJob ParseVars(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kVarsHelp);
    bool json = false;
    for (const auto& a : args) {
        if (a == "--json")
            json = true;
        else
            return UsageFailure("unknown argument '" + a + "' for vars", kVarsHelp);
    }
    return {std::make_unique<VarsJob>(json)};
}

// Every word other than --json must name a variable. One unknown name refuses the whole command
// before any job is made.
ParsedJob ParseGet(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kGetHelp);
    bool json = false;
    std::vector<const ConfigVariable*> variables;
    for (const auto& a : args) {
        if (a == "--json") {
            json = true;
            continue;
        }
        std::string error;
        const ConfigVariable* v = Variable(a, error);
        if (!v) return UsageFailure(error, kGetHelp);
        variables.push_back(v);
    }
    if (variables.empty()) return UsageFailure("get needs a variable", kGetHelp);
    return {std::make_unique<GetJob>(std::move(variables), json)};
}

// --yes and --json may stand anywhere. Exactly two other words must remain: the variable and the
// value.
ParsedJob ParseSet(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kSetHelp);
    bool yes = false, json = false;
    std::vector<std::string> words;
    for (const auto& a : args) {
        if (a == "--yes")
            yes = true;
        else if (a == "--json")
            json = true;
        else
            words.push_back(a);
    }
    if (words.size() != 2) return UsageFailure("set needs a variable and a value", kSetHelp);
    std::string error;
    const ConfigVariable* v = Variable(words[0], error);
    if (!v) return UsageFailure(error, kSetHelp);
    // What the window would refuse is refused before the port is opened.
    try {
        // A text that is no number throws EConvertError and exits with kExitUsage. A number
        // outside the limits exits with kExitOutOfRange. In both cases nothing is sent and no job
        // is made.
        const EncodedValue value = EncodeVariable(*v, words[1]);
        if (!value.InRange) return {nullptr, Fail(kExitOutOfRange, SetJob::RefusalText(*v))};
    } catch (const EConvertError& e) {
        return {nullptr, Fail(kExitUsage, std::string(e.what()) + "; nothing was sent")};
    }
    // A variable that the window asks about before writing needs --yes; without it the command
    // stops here.
    if (v->Confirm && !yes)
        return {nullptr, Fail(kExitUsage, std::string("writing ") + v->Key + " (" + v->Caption +
                                              ") needs --yes: the window asks \"" + kConfirmWrite +
                                              "\" first; nothing was sent")};
    return {std::make_unique<SetJob>(*v, words[1], yes, json)};
}

ParsedJob ParseCopy(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kCopyHelp);
    // Any argument other than a help request is refused.
    if (!args.empty()) return UsageFailure("copy-e2prom takes no arguments", kCopyHelp);
    return {std::make_unique<CopyJob>()};
}

} // namespace zyntra::ctl
