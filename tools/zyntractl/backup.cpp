// backup and restore: every configuration variable to a small JSON file and
// back, by the window's rules: restore writes only values the window could
// write, only where the box differs, and reads each write back.
#include "app/core/atomic_file.h"
#include "app/core/config_variables.h"
#include "zyntractl/jobs.h"

#include "platform/file_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
#include <optional>

namespace zyntra::ctl {

namespace {

// ReadBackup refuses any file whose format field differs from this text, so changing it makes
// every earlier backup unreadable.
constexpr const char* kFormat = "zyntra-box-backup";
// Goes up whenever the variable table changes rows, registers or widths.
constexpr int kLayout = 1;
// The row of the tele/wide variable, whose read and write registers differ. A restore never
// compares or reads it back, and writes it only with --tele-wide.
constexpr int kTeleWideRow = 17;
// Far above any backup of this layout (about 6 KB).
constexpr std::size_t kMaxBackupBytes = 1 << 20;

const char* kBackupHelp = "usage: zyntractl [PORT] backup FILE\n"
                          "Reads every configuration variable and writes them to FILE as JSON: for each\n"
                          "its row, key, caption, registers, register value and value in the operator's\n"
                          "units, with the time and the port. Nothing is written when any read fails\n"
                          "or a signal stops it.\n";
const char* kRestoreHelp = "usage: zyntractl [PORT] restore FILE --yes [--tele-wide] [--json]\n"
                           "Writes the variables of a backup back to the box: only those that differ,\n"
                           "each read back to check it, in row order, stopping at the first failure with\n"
                           "lists of what was written, what was not, and what changed but not as asked,\n"
                           "each read back from the box. SIGINT, SIGTERM and SIGHUP stop it between two\n"
                           "variables with the same lists, never inside a write. --json prints them as one\n"
                           "object at the end, however it ends: written, not-written, not-as-asked,\n"
                           "unknown, equal, skipped, status, and error or signal (ended before the first\n"
                           "write, written is empty and not-written holds the differing variables found\n"
                           "so far). Needs --yes. The tele/wide command is read from register 102 but\n"
                           "written to 98, so its backed-up value is what the box showed, not what was\n"
                           "written; it is restored only with --tele-wide (and cannot be checked by\n"
                           "reading back). When a value that differs is one the window would refuse to\n"
                           "write, nothing is written (exit status 10). A file that is not a backup of\n"
                           "this layout is refused before anything is sent.\n";

// One variable to restore: its table row and the raw register value, which ReadBackup has checked
// against the file's other fields.
struct Entry
{
    const ConfigVariable* Variable;
    std::uint32_t Raw;
};

// Splits raw into register words, low word first. A 32-bit variable holding 0x00012345 gives
// [0x2345, 1]; a 16-bit one gives only the low word.
QJsonArray Registers(const ConfigVariable& v, std::uint32_t raw)
{
    QJsonArray a;
    a.append(static_cast<int>(raw & 0xFFFFu));
    if (v.Width == 32) a.append(static_cast<int>(raw >> 16));
    return a;
}

// The first address alone, or first and first+1 for a 32-bit variable, in the same low-word-first
// order as Registers.
QJsonArray Addresses(const ConfigVariable& v, std::uint8_t first)
{
    QJsonArray a;
    a.append(static_cast<int>(first));
    if (v.Width == 32) a.append(first + 1);
    return a;
}

// Compared by value: a number read from a file may come back as a double.
bool SameNumbers(const QJsonValue& read, const QJsonArray& expected)
{
    // toArray turns a missing or non-array field into an empty array, so the isArray test is what
    // makes such a field fail.
    const QJsonArray a = read.toArray();
    if (!read.isArray() || a.size() != expected.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i].isDouble() || a[i].toDouble() != expected[i].toDouble()) return false;
    return true;
}

class BackupJob : public Job
{
  public:
    explicit BackupJob(std::string path) : path_(std::move(path)) {}
    // Every variable is read before anything is saved, so a failed read or a stop signal returns
    // before the file is written. The JSON is then saved in one call.
    int Run(JobContext& context) override
    {
        QJsonArray variables;
        for (const ConfigVariable& v : ConfigVariables()) {
            // The stop request is checked before each read, so a signal lets at most the read in
            // progress finish.
            if (const int sig = context.Stop.Requested()) return Stopped(sig, "no backup was written");
            const LinkResult<std::uint32_t> r = ReadVariableRaw(context.Link, v);
            if (!r.Ok())
                return Fail(LinkFailureExit(r.Error), std::string("reading ") + v.Key + " failed: " +
                                                          LinkErrorText(r.Error) + "; no backup was written");
            QJsonObject o;
            // Row, key, read-from, written-to, registers, raw and value are all checked by
            // ReadBackup on restore; caption, time and port are for the reader only.
            o["row"] = v.Index;
            o["key"] = v.Key;
            o["caption"] = v.Caption;
            o["read-from"] = Addresses(v, v.ReadAddress);
            o["written-to"] = Addresses(v, v.WriteAddress);
            o["registers"] = Registers(v, r.Value);
            // Stored as qint64 because a 32-bit raw value up to 4294967295 does not fit an int.
            o["raw"] = static_cast<qint64>(r.Value);
            o["value"] = QString::fromStdString(FormatVariable(v, r.Value));
            variables.append(o);
        }
        QJsonObject root;
        root["format"] = kFormat;
        root["layout"] = kLayout;
        root["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        root["port"] = QString::fromStdString(context.Device);
        root["variables"] = variables;
        try {
            SaveFileAtomically(path_, QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString());
        } catch (const std::exception& e) {
            return Fail(kExitOther, e.what());
        }
        // The count is the table size; any failed read returned above, so every row was saved.
        Print("%zu variables saved to %s\n", ConfigVariables().size(), path_.c_str());
        return kExitOk;
    }

  private:
    std::string path_;
};

class RestoreJob : public Job
{
  public:
    RestoreJob(std::vector<Entry> entries, bool teleWide, bool json)
        : entries_(std::move(entries)), teleWide_(teleWide), json_(json)
    {
    }

    // Runs in two passes. The first reads each variable except tele/wide and builds plan, the
    // indices to write in row order, without writing anything. The second writes the plan one
    // variable at a time and reads each back, stopping at the first one that does not hold what
    // was asked. Every exit goes through Unwritten or Finish, so each variable ends on the list
    // its read-back supports.
    int Run(JobContext& context) override
    {
        BoxLink& link = context.Link;
        // First what the box holds, so that a value the window would refuse
        // to write stops the restore before anything is written.
        std::vector<std::size_t> plan;
        // Holds what the box showed in the first pass; entries for the tele/wide row and for equal
        // rows stay 0 and are never shown.
        before_.assign(entries_.size(), 0);
        // Collects every refused value, not just the first, so one run lists them all.
        std::string refused;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const ConfigVariable& v = *entries_[i].Variable;
            if (const int sig = context.Stop.Requested())
                return Unwritten(plan, kExitSignal + sig,
                                 "stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) +
                                     ") before anything was written",
                                 sig);
            // Tele/wide joins the plan without being read, since its read register would not show
            // what was written.
            if (v.Index == kTeleWideRow) {
                if (teleWide_) {
                    plan.push_back(i);
                } else {
                    skipped_.append(v.Key);
                    if (!json_)
                        Print("%s: not restored: it is read from register %u but written to %u; give "
                              "--tele-wide to write %s\n",
                              v.Key, v.ReadAddress, v.WriteAddress,
                              FormatVariable(v, entries_[i].Raw).c_str());
                }
                continue;
            }
            const LinkResult<std::uint32_t> r = ReadVariableRaw(link, v);
            if (!r.Ok())
                return Unwritten(plan, LinkFailureExit(r.Error),
                                 std::string("reading ") + v.Key + " failed: " + LinkErrorText(r.Error) +
                                     "; nothing was written");
            before_[i] = r.Value;
            if (r.Value == entries_[i].Raw) {
                equal_.append(v.Key);
                continue;
            }
            // A box may hold what the window would not write (a factory
            // value); the restore does not write such a value either.
            if (!WritableRawValue(v, entries_[i].Raw))
                refused += std::string("\n  ") + v.Key + " " + FormatVariable(v, entries_[i].Raw) +
                           " (writing takes " + WriteLimitsText(v) + ")";
            plan.push_back(i);
        }
        // Any refusal ends the restore before the second pass, with no register written.
        if (!refused.empty())
            return Unwritten(plan, kExitOutOfRange,
                             "the backup holds values the window would refuse to write:" + refused +
                                 "\nnothing was written");

        for (std::size_t step = 0; step < plan.size(); ++step) {
            // A signal is checked only between writes; this variable and every later one in plan
            // go on the not-written list.
            if (const int sig = context.Stop.Requested()) {
                NotWritten(plan, step);
                return Finish(kExitSignal + sig,
                              "stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) +
                                  ") between two variables",
                              sig);
            }
            const std::size_t i = plan[step];
            const ConfigVariable& v = *entries_[i].Variable;
            const std::uint32_t raw = entries_[i].Raw;
            const std::string shown = FormatVariable(v, raw);
            const LinkResult<void> w = WriteVariableRaw(link, v, raw);
            // Tele/wide cannot be read back, so a failed write leaves it unknown rather than not
            // written.
            if (v.Index == kTeleWideRow) {
                if (!w.Ok()) {
                    // Written elsewhere than it is read: whether it took is unknown.
                    Unknown(v, raw, LinkErrorText(w.Error));
                    NotWritten(plan, step + 1);
                    return Finish(LinkFailureExit(w.Error),
                                  std::string("restoring ") + v.Key + " failed: " + LinkErrorText(w.Error));
                }
                if (!json_)
                    Print("%s := %s written to register %u (it cannot be read back to check)\n", v.Key,
                          shown.c_str(), v.WriteAddress);
                Written(v, raw, std::nullopt);
                continue;
            }
            // Read back even when the write failed: what the box now holds decides the list and,
            // partly, the status.
            const LinkResult<std::uint32_t> after = ReadVariableRaw(link, v);
            if (w.Ok() && after.Ok() && after.Value == raw) {
                if (!json_)
                    Print("%s := %s (was %s) written and checked\n", v.Key, shown.c_str(),
                          FormatVariable(v, before_[i]).c_str());
                Written(v, raw, before_[i]);
                continue;
            }
            // What the box holds now decides which list the variable is on.
            std::string why = w.Ok() ? std::string() : LinkErrorText(w.Error);
            int status = w.Ok() ? kExitRefused : LinkFailureExit(w.Error);
            // Say the box held 5 and 7 was asked. A failed read-back makes it unknown, 7 makes it
            // written, 5 makes it not written, and 6 makes it not-as-asked with status refused.
            if (!after.Ok()) {
                why +=
                    std::string(why.empty() ? "" : "; ") + "reading it back: " + LinkErrorText(after.Error);
                // The write itself succeeded, so the status comes from the failed read-back.
                if (w.Ok()) status = LinkFailureExit(after.Error);
                Unknown(v, raw, why);
            } else if (after.Value == raw) {
                // Stored, although the acknowledge was lost.
                Written(v, raw, before_[i]);
            } else if (after.Value == before_[i]) {
                if (w.Ok())
                    why = "the box acknowledged the write but still holds " + FormatVariable(v, after.Value);
                notWritten_.append(v.Key);
            } else {
                why += std::string(why.empty() ? "" : "; ") + "the box holds " +
                       FormatVariable(v, after.Value) + " after writing " + shown;
                NotAsAsked(v, raw, after.Value, before_[i]);
                status = kExitRefused;
            }
            // The variables after this one are all not written, and this one is already on exactly
            // one list. Even when a lost acknowledge still stored the value, the restore stops
            // with the write's failure status.
            NotWritten(plan, step + 1);
            return Finish(status, std::string("restoring ") + v.Key + " failed: " + why);
        }
        // Every planned variable was handled, but a signal that came during the last write still
        // sets the exit status.
        if (const int sig = context.Stop.Requested())
            return Finish(kExitSignal + sig,
                          "stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) +
                              ") after the last variable",
                          sig);
        return Finish(kExitOk, {});
    }

  private:
    // was is nullopt only for tele/wide, whose earlier value was never read.
    void Written(const ConfigVariable& v, std::uint32_t raw, std::optional<std::uint32_t> was)
    {
        QJsonObject o;
        o["key"] = v.Key;
        o["text"] = QString::fromStdString(FormatVariable(v, raw));
        o["value"] = VariableValue(v, raw);
        if (was) o["was"] = QString::fromStdString(FormatVariable(v, *was));
        written_.append(o);
    }

    void NotAsAsked(const ConfigVariable& v, std::uint32_t asked, std::uint32_t holds, std::uint32_t was)
    {
        QJsonObject o;
        o["key"] = v.Key;
        o["asked"] = QString::fromStdString(FormatVariable(v, asked));
        o["holds"] = QString::fromStdString(FormatVariable(v, holds));
        o["was"] = QString::fromStdString(FormatVariable(v, was));
        notAsAsked_.append(o);
    }

    void Unknown(const ConfigVariable& v, std::uint32_t asked, const std::string& why)
    {
        QJsonObject o;
        o["key"] = v.Key;
        o["asked"] = QString::fromStdString(FormatVariable(v, asked));
        o["error"] = QString::fromStdString(why);
        unknown_.append(o);
    }

    // Adds the keys of plan from step from onwards; from 0 lists every planned variable, refused
    // ones included.
    void NotWritten(const std::vector<std::size_t>& plan, std::size_t from)
    {
        for (std::size_t step = from; step < plan.size(); ++step)
            notWritten_.append(entries_[plan[step]].Variable->Key);
    }

    // List items are plain key strings (not written, equal, skipped) or objects with a key. With
    // details, an object adds holds/asked/was or its error. An empty list reads "none".
    static std::string Keys(const QJsonArray& list, bool details)
    {
        std::string text;
        for (const QJsonValue& item : list) {
            std::string one = item.isString() ? item.toString().toStdString()
                                              : item.toObject()["key"].toString().toStdString();
            if (details && item.isObject()) {
                const QJsonObject o = item.toObject();
                if (o.contains("holds"))
                    one += " (holds " + o["holds"].toString().toStdString() + ", asked " +
                           o["asked"].toString().toStdString() + ", was " +
                           o["was"].toString().toStdString() + ")";
                else if (o.contains("error"))
                    one += " (" + o["error"].toString().toStdString() + ")";
            }
            text += (text.empty() ? "" : ", ") + one;
        }
        return text.empty() ? "none" : text;
    }

    // One compact line; status is always present, signal and error only when set.
    void PrintJson(int status, const std::string& why, int signal)
    {
        QJsonObject o;
        o["written"] = written_;
        o["not-written"] = notWritten_;
        o["not-as-asked"] = notAsAsked_;
        o["unknown"] = unknown_;
        o["equal"] = equal_;
        o["skipped"] = skipped_;
        o["status"] = status;
        if (signal != 0) o["signal"] = signal;
        if (!why.empty()) o["error"] = QString::fromStdString(why);
        Print("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    }

    // Ended while comparing, before the first write: a script reading the
    // JSON still gets its one object, with the differing variables found so
    // far as not written.
    int Unwritten(const std::vector<std::size_t>& plan, int status, const std::string& why, int signal = 0)
    {
        // Without --json only the message is returned, and plan is not needed.
        if (!json_) return Fail(status, why);
        NotWritten(plan, 0);
        PrintJson(status, why, signal);
        return Fail(status, why);
    }

    // The lists, each true of the box, and the status to end with.
    int Finish(int status, const std::string& why, int signal = 0)
    {
        // With --json the object is printed first, then on failure the same lists follow on
        // stderr.
        if (json_) PrintJson(status, why, signal);
        if (status == kExitOk) {
            if (!json_)
                Print("restored: %lld written, %lld already equal\n", static_cast<long long>(written_.size()),
                      static_cast<long long>(equal_.size()));
            return status;
        }
        // Flushes stdout so that anything already printed there comes out before the lists on
        // stderr.
        std::fflush(stdout);
        std::string lists = "zyntractl: " + why + "\nzyntractl: written: " + Keys(written_, false) +
                            "\nzyntractl: not written: " + Keys(notWritten_, false) + "\n";
        if (!notAsAsked_.isEmpty())
            lists += "zyntractl: changed, but not as asked: " + Keys(notAsAsked_, true) + "\n";
        if (!unknown_.isEmpty())
            lists +=
                "zyntractl: not known whether written (could not be read back): " + Keys(unknown_, true) +
                "\n";
        std::fputs(lists.c_str(), stderr);
        return status;
    }

    std::vector<Entry> entries_;
    bool teleWide_;
    bool json_;
    std::vector<std::uint32_t> before_;
    QJsonArray written_, notWritten_, notAsAsked_, unknown_, equal_, skipped_;
};

// The backup's variables in row order, or a reason why the file is none of ours.
std::optional<std::vector<Entry>> ReadBackup(const std::string& path, std::string& error)
{
    // A backup is a few kilobytes; /dev/zero or a FIFO given by mistake must
    // neither fill the memory nor wait for ever.
    std::string text, readError;
    // The size limit and the regular-file check happen here, before any parsing.
    if (!ReadRegularFile(path, kMaxBackupBytes, text, readError)) {
        error = "cannot read " + readError;
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    if (doc.isNull()) {
        error = path + " is no backup: " + parseError.errorString().toStdString() + " at byte " +
                std::to_string(parseError.offset);
        return std::nullopt;
    }
    // A document whose top level is an array gives an empty object, so its format check fails.
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != kFormat) {
        error = path + " is no backup of zyntractl";
        return std::nullopt;
    }
    // toInt(-1) makes a missing or non-integer layout read as -1, which never matches.
    if (root.value("layout").toInt(-1) != kLayout) {
        error = path + " has variables of layout " + std::to_string(root.value("layout").toInt(-1)) +
                ", this zyntractl knows layout " + std::to_string(kLayout);
        return std::nullopt;
    }
    const QJsonArray variables = root.value("variables").toArray();
    const auto table = ConfigVariables();
    // Checking the count first makes a truncated file fail with a clear reason before any row is
    // compared.
    if (variables.size() != static_cast<qsizetype>(table.size())) {
        error = path + " holds " + std::to_string(variables.size()) + " variables, not " +
                std::to_string(table.size()) + " (truncated?)";
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (const ConfigVariable& v : table) {
        // The file is indexed by row, and the row field must match too, so reordered or renumbered
        // entries are refused.
        const QJsonObject o = variables[v.Index].toObject();
        const std::string where = path + ", variable " + std::to_string(v.Index) + ": ";
        if (o.value("row").toInt(-1) != v.Index || o.value("key").toString().toStdString() != v.Key ||
            !SameNumbers(o.value("read-from"), Addresses(v, v.ReadAddress)) ||
            !SameNumbers(o.value("written-to"), Addresses(v, v.WriteAddress))) {
            error = where + "not the variable " + v.Key + " of this layout";
            return std::nullopt;
        }
        // A missing or non-number raw reads as -1 and fails. A fraction fails the round trip: 3.5
        // casts to 3, and 3.0 is not 3.5.
        const double rawNumber = o.value("raw").toDouble(-1);
        if (rawNumber < 0 || rawNumber > 4294967295.0 ||
            rawNumber != static_cast<double>(static_cast<std::uint32_t>(rawNumber))) {
            error = where + "no register value";
            return std::nullopt;
        }
        const auto raw = static_cast<std::uint32_t>(rawNumber);
        // registers and value must both follow from raw, so editing only raw in the file is
        // refused.
        if (!SameNumbers(o.value("registers"), Registers(v, raw)) ||
            o.value("value").toString().toStdString() != FormatVariable(v, raw)) {
            error = where + "its registers, register value and value disagree";
            return std::nullopt;
        }
        entries.push_back({&v, raw});
    }
    return entries;
}

} // namespace

// The target path is checked while parsing, so a bad path fails with the usage status and no
// BackupJob is made.
ParsedJob ParseBackup(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kBackupHelp);
    if (args.size() != 1) return UsageFailure("backup needs one file name", kBackupHelp);
    const std::string problem = WriteProblem(args[0]);
    if (!problem.empty()) return {nullptr, Fail(kExitUsage, problem)};
    return {std::make_unique<BackupJob>(args[0])};
}

// Options and the file name may come in any order. Any other word starting with '-', '-' alone
// included, is a usage failure.
ParsedJob ParseRestore(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kRestoreHelp);
    bool yes = false, teleWide = false, json = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (a == "--yes")
            yes = true;
        else if (a == "--tele-wide")
            teleWide = true;
        else if (a == "--json")
            json = true;
        else if (!a.empty() && a[0] == '-')
            return UsageFailure("unknown argument '" + a + "' for restore", kRestoreHelp);
        else
            files.push_back(a);
    }
    if (files.size() != 1) return UsageFailure("restore needs one file name", kRestoreHelp);
    std::string error;
    auto entries = ReadBackup(files[0], error);
    if (!entries) return {nullptr, Fail(kExitUsage, error + "; nothing was sent")};
    // --yes is checked only after the file has been read and checked, so a bad file is reported
    // even when --yes is missing.
    if (!yes)
        return {nullptr, Fail(kExitUsage,
                              "restore writes the box's E2PROM: give --yes to go ahead; nothing was sent")};
    return {std::make_unique<RestoreJob>(std::move(*entries), teleWide, json)};
}

} // namespace zyntra::ctl
