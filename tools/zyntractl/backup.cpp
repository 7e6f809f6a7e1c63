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
#include <optional>

namespace zyntra::ctl {

namespace {

constexpr const char* kFormat = "zyntra-box-backup";
// Goes up whenever the variable table changes rows, registers or widths.
constexpr int kLayout = 1;
constexpr int kTeleWideRow = 17;
// Far above any backup of this layout (about 6 KB).
constexpr std::size_t kMaxBackupBytes = 1 << 20;

const char* kBackupHelp = "usage: zyntractl [PORT] backup FILE\n"
                          "Reads every configuration variable and writes them to FILE as JSON: for each\n"
                          "its row, key, caption, registers, register value and value in the operator's\n"
                          "units, with the time and the port. Nothing is written when any read fails.\n";
const char* kRestoreHelp = "usage: zyntractl [PORT] restore FILE --yes [--tele-wide]\n"
                           "Writes the variables of a backup back to the box: only those that differ,\n"
                           "each read back to check it, in row order, stopping at the first failure with\n"
                           "a list of what was and was not written. Needs --yes. The tele/wide command is\n"
                           "read from register 102 but written to 98, so its backed-up value is what the\n"
                           "box showed, not what was written; it is restored only with --tele-wide (and\n"
                           "cannot be checked by reading back). When a value that differs is one the\n"
                           "window would refuse to write, nothing is written (exit status 10). A file\n"
                           "that is not a backup of this layout is refused before anything is sent.\n";

struct Entry
{
    const ConfigVariable* Variable;
    std::uint32_t Raw;
};

QJsonArray Registers(const ConfigVariable& v, std::uint32_t raw)
{
    QJsonArray a;
    a.append(static_cast<int>(raw & 0xFFFFu));
    if (v.Width == 32) a.append(static_cast<int>(raw >> 16));
    return a;
}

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
    int Run(JobContext& context) override
    {
        QJsonArray variables;
        for (const ConfigVariable& v : ConfigVariables()) {
            const LinkResult<std::uint32_t> r = ReadVariableRaw(context.Link, v);
            if (!r.Ok())
                return Fail(LinkFailureExit(r.Error), std::string("reading ") + v.Key + " failed: " +
                                                          LinkErrorText(r.Error) + "; no backup was written");
            QJsonObject o;
            o["row"] = v.Index;
            o["key"] = v.Key;
            o["caption"] = v.Caption;
            o["read-from"] = Addresses(v, v.ReadAddress);
            o["written-to"] = Addresses(v, v.WriteAddress);
            o["registers"] = Registers(v, r.Value);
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
        std::printf("%zu variables saved to %s\n", ConfigVariables().size(), path_.c_str());
        return kExitOk;
    }

  private:
    std::string path_;
};

class RestoreJob : public Job
{
  public:
    RestoreJob(std::vector<Entry> entries, bool teleWide) : entries_(std::move(entries)), teleWide_(teleWide)
    {
    }

    int Run(JobContext& context) override
    {
        BoxLink& link = context.Link;
        // First what the box holds, so that a value the window would refuse
        // to write stops the restore before anything is written.
        std::vector<std::size_t> plan;
        std::vector<std::uint32_t> before(entries_.size());
        std::string refused;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const ConfigVariable& v = *entries_[i].Variable;
            if (v.Index == kTeleWideRow) {
                if (teleWide_)
                    plan.push_back(i);
                else
                    std::printf("%s: not restored: it is read from register %u but written to %u; give "
                                "--tele-wide to write %s\n",
                                v.Key, v.ReadAddress, v.WriteAddress,
                                FormatVariable(v, entries_[i].Raw).c_str());
                continue;
            }
            const LinkResult<std::uint32_t> r = ReadVariableRaw(link, v);
            if (!r.Ok())
                return Fail(LinkFailureExit(r.Error), std::string("reading ") + v.Key + " failed: " +
                                                          LinkErrorText(r.Error) + "; nothing was written");
            before[i] = r.Value;
            if (r.Value == entries_[i].Raw) continue;
            // A box may hold what the window would not write (a factory
            // value); the restore does not write such a value either.
            if (!WritableRawValue(v, entries_[i].Raw))
                refused += std::string("\n  ") + v.Key + " " + FormatVariable(v, entries_[i].Raw) +
                           " (writing takes " + WriteLimitsText(v) + ")";
            plan.push_back(i);
        }
        if (!refused.empty())
            return Fail(kExitOutOfRange, "the backup holds values the window would refuse to write:" +
                                             refused + "\nnothing was written");

        std::vector<std::string> written;
        for (std::size_t step = 0; step < plan.size(); ++step) {
            const std::size_t i = plan[step];
            const ConfigVariable& v = *entries_[i].Variable;
            const std::uint32_t raw = entries_[i].Raw;
            const std::string shown = FormatVariable(v, raw);
            const LinkResult<void> w = WriteVariableRaw(link, v, raw);
            if (!w.Ok()) return Stop(plan, step, written, LinkFailureExit(w.Error), LinkErrorText(w.Error));
            if (v.Index == kTeleWideRow) {
                std::printf("%s := %s written to register %u (it cannot be read back to check)\n", v.Key,
                            shown.c_str(), v.WriteAddress);
                written.push_back(v.Key);
                continue;
            }
            const LinkResult<std::uint32_t> after = ReadVariableRaw(link, v);
            if (!after.Ok())
                return Stop(plan, step, written, LinkFailureExit(after.Error),
                            std::string("reading it back: ") + LinkErrorText(after.Error));
            if (after.Value != raw)
                return Stop(plan, step, written, kExitRefused,
                            "the box holds " + FormatVariable(v, after.Value) + " after writing " + shown);
            std::printf("%s := %s (was %s) written and checked\n", v.Key, shown.c_str(),
                        FormatVariable(v, before[i]).c_str());
            written.push_back(v.Key);
        }
        std::printf("restored: %zu written, %zu already equal\n", written.size(),
                    entries_.size() - plan.size() - (teleWide_ ? 0 : 1));
        return kExitOk;
    }

  private:
    // Says which variables were written and which were not, from the failed one on.
    int Stop(const std::vector<std::size_t>& plan, std::size_t failed,
             const std::vector<std::string>& written, int status, const std::string& why)
    {
        std::string done, rest;
        for (const auto& k : written)
            done += (done.empty() ? "" : ", ") + k;
        for (std::size_t step = failed; step < plan.size(); ++step)
            rest += (rest.empty() ? "" : ", ") + std::string(entries_[plan[step]].Variable->Key);
        std::fprintf(stderr,
                     "zyntractl: restoring %s failed: %s\n"
                     "zyntractl: written: %s\nzyntractl: not written: %s\n",
                     entries_[plan[failed]].Variable->Key, why.c_str(), done.empty() ? "none" : done.c_str(),
                     rest.c_str());
        return status;
    }

    std::vector<Entry> entries_;
    bool teleWide_;
};

// The backup's variables in row order, or a reason why the file is none of ours.
std::optional<std::vector<Entry>> ReadBackup(const std::string& path, std::string& error)
{
    // A backup is a few kilobytes; /dev/zero or a FIFO given by mistake must
    // neither fill the memory nor wait for ever.
    std::string text, readError;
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
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != kFormat) {
        error = path + " is no backup of zyntractl";
        return std::nullopt;
    }
    if (root.value("layout").toInt(-1) != kLayout) {
        error = path + " has variables of layout " + std::to_string(root.value("layout").toInt(-1)) +
                ", this zyntractl knows layout " + std::to_string(kLayout);
        return std::nullopt;
    }
    const QJsonArray variables = root.value("variables").toArray();
    const auto table = ConfigVariables();
    if (variables.size() != static_cast<qsizetype>(table.size())) {
        error = path + " holds " + std::to_string(variables.size()) + " variables, not " +
                std::to_string(table.size()) + " (truncated?)";
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (const ConfigVariable& v : table) {
        const QJsonObject o = variables[v.Index].toObject();
        const std::string where = path + ", variable " + std::to_string(v.Index) + ": ";
        if (o.value("row").toInt(-1) != v.Index || o.value("key").toString().toStdString() != v.Key ||
            !SameNumbers(o.value("read-from"), Addresses(v, v.ReadAddress)) ||
            !SameNumbers(o.value("written-to"), Addresses(v, v.WriteAddress))) {
            error = where + "not the variable " + v.Key + " of this layout";
            return std::nullopt;
        }
        const double rawNumber = o.value("raw").toDouble(-1);
        if (rawNumber < 0 || rawNumber > 4294967295.0 ||
            rawNumber != static_cast<double>(static_cast<std::uint32_t>(rawNumber))) {
            error = where + "no register value";
            return std::nullopt;
        }
        const auto raw = static_cast<std::uint32_t>(rawNumber);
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

ParsedJob ParseBackup(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kBackupHelp);
    if (args.size() != 1) return UsageFailure("backup needs one file name", kBackupHelp);
    const std::string problem = WriteProblem(args[0]);
    if (!problem.empty()) return {nullptr, Fail(kExitUsage, problem)};
    return {std::make_unique<BackupJob>(args[0])};
}

ParsedJob ParseRestore(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) return Help(kRestoreHelp);
    bool yes = false, teleWide = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (a == "--yes")
            yes = true;
        else if (a == "--tele-wide")
            teleWide = true;
        else if (!a.empty() && a[0] == '-')
            return UsageFailure("unknown argument '" + a + "' for restore", kRestoreHelp);
        else
            files.push_back(a);
    }
    if (files.size() != 1) return UsageFailure("restore needs one file name", kRestoreHelp);
    std::string error;
    auto entries = ReadBackup(files[0], error);
    if (!entries) return {nullptr, Fail(kExitUsage, error + "; nothing was sent")};
    if (!yes)
        return {nullptr, Fail(kExitUsage,
                              "restore writes the box's E2PROM: give --yes to go ahead; nothing was sent")};
    return {std::make_unique<RestoreJob>(std::move(*entries), teleWide)};
}

} // namespace zyntra::ctl
