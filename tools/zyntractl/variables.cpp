// vars, get, set and copy-e2prom: the configuration variables as the window
// shows and writes them, through the same workflow.
#include "app/core/number_format.h"
#include "app/core/workflow.h"
#include "zyntractl/jobs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace zyntra::ctl {

namespace {

const char* kVarsHelp = "usage: zyntractl [PORT] vars [--json]\n"
                        "Reads every configuration variable and prints one line each, tab-separated:\n"
                        "row, key, caption, value as the window shows it (or ERROR), the values\n"
                        "writing accepts, and whether writing needs --yes. --json prints the same as\n"
                        "a JSON array. Exit status 6 (or the link's) when any read failed.\n";
const char* kGetHelp = "usage: zyntractl [PORT] get KEY|ROW\n"
                       "Reads one variable and prints its value as the window shows it.\n"
                       "'zyntractl vars' lists the keys and rows.\n";
const char* kSetHelp = "usage: zyntractl [PORT] set KEY|ROW VALUE [--yes]\n"
                       "Writes one variable as \"Write to E2PROM\" does: VALUE in the operator's units\n"
                       "(decimal with '.', integers also as $F, 0xF or xF), the same limits and\n"
                       "messages. Variables the window asks about before writing need --yes; without\n"
                       "it nothing is sent. Exit status 10 when the value is out of range (nothing\n"
                       "is sent), 2 when it is no number or --yes is missing.\n";
const char* kCopyHelp = "usage: zyntractl [PORT] copy-e2prom\n"
                        "Makes the box copy its E2PROM values into its working registers\n"
                        "(\"E2PROM -> working\").\n";

// Jobs on the variables work through the workflow; its measurement chart
// stays empty.

std::string Confirmation(const ConfigVariable& v)
{
    return v.Confirm ? "needs --yes" : "";
}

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
            const VariableReading r =
                Now<VariableReading>([&](auto done) { flow.ReadVariable(v.Index, done); });
            if (!r.Raw.Ok() && status == kExitOk) status = LinkFailureExit(r.Raw.Error);
            if (json_) {
                QJsonObject o;
                o["row"] = v.Index;
                o["key"] = v.Key;
                o["caption"] = v.Caption;
                o["value"] = QString::fromStdString(r.Text);
                if (r.Raw.Ok())
                    o["raw"] = static_cast<qint64>(r.Raw.Value);
                else
                    o["error"] = LinkErrorText(r.Raw.Error);
                o["limits"] = QString::fromStdString(WriteLimitsText(v));
                o["confirm"] = v.Confirm;
                if (v.ReadNote) o["note"] = v.ReadNote;
                array.append(o);
            } else {
                std::printf("%d\t%s\t%s\t%s\t%s\t%s\n", v.Index, v.Key, v.Caption, r.Text.c_str(),
                            WriteLimitsText(v).c_str(), Confirmation(v).c_str());
            }
        }
        if (json_) std::fputs(QJsonDocument(array).toJson(QJsonDocument::Indented).constData(), stdout);
        return status;
    }

  private:
    bool json_;
};

class GetJob : public Job
{
  public:
    explicit GetJob(const ConfigVariable& v) : v_(v) {}
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        const VariableReading r = Now<VariableReading>([&](auto done) { flow.ReadVariable(v_.Index, done); });
        if (!r.Raw.Ok())
            return Fail(LinkFailureExit(r.Raw.Error), std::string("reading ") + v_.Key +
                                                          " failed: " + LinkErrorText(r.Raw.Error) +
                                                          " (the window shows " + kReadError + ")");
        std::printf("%s\n", r.Text.c_str());
        if (v_.ReadNote) std::fprintf(stderr, "zyntractl: %s\n", v_.ReadNote);
        return kExitOk;
    }

  private:
    const ConfigVariable& v_;
};

class SetJob : public Job
{
  public:
    SetJob(const ConfigVariable& v, std::string text, bool yes) : v_(v), text_(std::move(text)), yes_(yes) {}
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        // The value was checked before the port was opened; the workflow
        // checks it again in the window's order.
        const WriteOutcome o = Now<WriteOutcome>([&](auto done) {
            flow.WriteVariable(
                v_.Index, text_, [this](const ConfigVariable&) { return yes_; }, done);
        });
        switch (o.Status) {
        case WriteStatus::Stored:
            std::printf("%s := %s stored\n", v_.Key, text_.c_str());
            return kExitOk;
        case WriteStatus::CommError:
            return Fail(LinkFailureExit(o.Error), std::string(kCommError) + ": writing " + v_.Key +
                                                      " failed: " + LinkErrorText(o.Error));
        case WriteStatus::OutOfRange:
            return Fail(kExitOutOfRange, RefusalText(v_));
        case WriteStatus::Declined:
        case WriteStatus::NoVariable:
            break;
        }
        return kExitOther;
    }

    static std::string RefusalText(const ConfigVariable& v)
    {
        std::string text = kValueOutOfRange;
        if (v.RefusalMessage) text += std::string(": ") + v.RefusalMessage;
        return text + " (" + v.Key + " takes " + WriteLimitsText(v) + "); nothing was sent";
    }

  private:
    const ConfigVariable& v_;
    std::string text_;
    bool yes_;
};

class CopyJob : public Job
{
  public:
    int Run(JobContext& context) override
    {
        Workflow& flow = context.Flow;
        const LinkResult<void> r = Now<LinkResult<void>>([&](auto done) { flow.CopyE2promToWorking(done); });
        if (!r.Ok())
            return Fail(LinkFailureExit(r.Error), std::string(kCommError) + ": " + LinkErrorText(r.Error));
        std::printf("%s\n", kValuesCopied);
        return kExitOk;
    }
};

const ConfigVariable* Variable(const std::string& keyOrRow, std::string& error)
{
    const ConfigVariable* v = FindConfigVariable(keyOrRow);
    if (!v)
        error = "'" + keyOrRow + "' is no variable: give a key or a row 0..18 ('zyntractl vars' lists them)";
    return v;
}

} // namespace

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

ParsedJob ParseGet(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kGetHelp);
    if (args.size() != 1) return UsageFailure("get needs one variable", kGetHelp);
    std::string error;
    const ConfigVariable* v = Variable(args[0], error);
    if (!v) return UsageFailure(error, kGetHelp);
    return {std::make_unique<GetJob>(*v)};
}

ParsedJob ParseSet(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kSetHelp);
    bool yes = false;
    std::vector<std::string> words;
    for (const auto& a : args) {
        if (a == "--yes")
            yes = true;
        else
            words.push_back(a);
    }
    if (words.size() != 2) return UsageFailure("set needs a variable and a value", kSetHelp);
    std::string error;
    const ConfigVariable* v = Variable(words[0], error);
    if (!v) return UsageFailure(error, kSetHelp);
    // What the window would refuse is refused before the port is opened.
    try {
        const EncodedValue value = EncodeVariable(*v, words[1]);
        if (!value.InRange) return {nullptr, Fail(kExitOutOfRange, SetJob::RefusalText(*v))};
    } catch (const EConvertError& e) {
        return {nullptr, Fail(kExitUsage, std::string(e.what()) + "; nothing was sent")};
    }
    if (v->Confirm && !yes)
        return {nullptr, Fail(kExitUsage, std::string("writing ") + v->Key + " (" + v->Caption +
                                              ") needs --yes: the window asks \"" + kConfirmWrite +
                                              "\" first; nothing was sent")};
    return {std::make_unique<SetJob>(*v, words[1], yes)};
}

ParsedJob ParseCopy(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kCopyHelp);
    if (!args.empty()) return UsageFailure("copy-e2prom takes no arguments", kCopyHelp);
    return {std::make_unique<CopyJob>()};
}

} // namespace zyntra::ctl
