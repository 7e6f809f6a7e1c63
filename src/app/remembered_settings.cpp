/*
 * Reads and writes the window's remembered settings in a QSettings store, one key at a time.
 * Loading checks each value and falls back to a default when a key is missing, unreadable or out
 * of range. Text keys holding an empty string are removed rather than stored, so reading one back
 * gives an empty string again. Saving ends with a sync, so the store is written out at once.
 */
#include "app/remembered_settings.h"

#include "app/core/tolerance.h"

#include <QSettings>
#include <QString>

#include <filesystem>

namespace zyntra {

namespace {

std::string Text(QSettings& store, const char* key)
{
    return store.value(QLatin1String(key)).toString().toStdString();
}

void SetText(QSettings& store, const char* key, const std::string& value)
{
    // An empty value removes the key, so a later Text() of it reads back as empty.
    if (value.empty())
        store.remove(QLatin1String(key));
    else
        store.setValue(QLatin1String(key), QString::fromStdString(value));
}

// Written as words so that the file stays readable and an added choice does
// not shift the meaning of an old number.
const char* XAxisWord(XAxisChoice choice)
{
    return choice == XAxisChoice::ElapsedTime ? "elapsed-time" : "sample-number";
}

} // namespace

RememberedSettings LoadRememberedSettings(QSettings& store)
{
    RememberedSettings s;
    bool ok = false;
    // ok is false when the key is missing or not a number; only 0 or 1 is kept, so a stored 2
    // loads as 0.
    const int port = store.value(QStringLiteral("port/index")).toInt(&ok);
    s.PortIndex = ok && (port == 0 || port == 1) ? port : 0;
    s.Com1Device = Text(store, "port/com1-device");
    s.Com2Device = Text(store, "port/com2-device");
    s.Geometry = store.value(QStringLiteral("window/geometry")).toByteArray();
    s.MeasurementFolder = Text(store, "folders/measurements");
    s.PictureFolder = Text(store, "folders/pictures");
    const int tolerance = store.value(QStringLiteral("tolerance/us")).toInt(&ok);
    // A tolerance outside kMinToleranceUs..kMaxToleranceUs, or one that is unreadable, loads as 0
    // (none).
    s.ToleranceUs = ok && tolerance >= kMinToleranceUs && tolerance <= kMaxToleranceUs ? tolerance : 0;
    s.ToleranceBeep = store.value(QStringLiteral("tolerance/beep"), false).toBool();
    s.PictureSummary = store.value(QStringLiteral("picture/run-summary"), true).toBool();
    s.OpenFolder = Text(store, "folders/open");
    // Any other word, or a missing key, gives SampleNumber.
    s.XAxis = Text(store, "chart/x-axis") == XAxisWord(XAxisChoice::ElapsedTime) ? XAxisChoice::ElapsedTime
                                                                                 : XAxisChoice::SampleNumber;
    return s;
}

void SaveRememberedSettings(QSettings& store, const RememberedSettings& s)
{
    store.setValue(QStringLiteral("port/index"), s.PortIndex);
    SetText(store, "port/com1-device", s.Com1Device);
    SetText(store, "port/com2-device", s.Com2Device);
    // Empty geometry removes the key instead of storing an empty array.
    if (s.Geometry.isEmpty())
        store.remove(QStringLiteral("window/geometry"));
    else
        store.setValue(QStringLiteral("window/geometry"), s.Geometry);
    SetText(store, "folders/measurements", s.MeasurementFolder);
    SetText(store, "folders/pictures", s.PictureFolder);
    store.setValue(QStringLiteral("chart/x-axis"), QLatin1String(XAxisWord(s.XAxis)));
    store.setValue(QStringLiteral("tolerance/us"), s.ToleranceUs);
    store.setValue(QStringLiteral("tolerance/beep"), s.ToleranceBeep);
    store.setValue(QStringLiteral("picture/run-summary"), s.PictureSummary);
    SetText(store, "folders/open", s.OpenFolder);
    // Writes the store out now instead of waiting for QSettings to do it later.
    store.sync();
}

std::string FolderOf(const std::string& fileName)
{
    // "/tmp/run.dat" gives "/tmp"; a bare "run.dat" gives "".
    return std::filesystem::path(fileName).parent_path().string();
}

} // namespace zyntra
