#pragma once
// What the window remembers between runs, kept with QSettings in the
// desktop's usual place (~/.config/Zyntra/Zyntra Communicator.conf): the port
// chosen and the device picked for each port, the window's geometry, the
// folders last saved into and how the chart's X axis is labelled. Anything
// missing or unreadable falls back to the stored layout's choice.
#include <QByteArray>

#include <string>

class QSettings;

namespace zyntra {

// How the chart's X axis is labelled. The choice is made from the chart's
// context menu, which the operator window for daily use adds; the store keeps
// it already, so that the menu needs only to read and write this field.
enum class XAxisChoice
{
    SampleNumber, // the sample number, as the stored layout draws it
    ElapsedTime,  // hh:mm:ss since the start of the run
};

struct RememberedSettings
{
    int PortIndex = 0;      // 0: COM 1, 1: COM 2
    std::string Com1Device; // device picked for COM1 with "Device...", or empty
    std::string Com2Device;
    QByteArray Geometry; // QWidget::saveGeometry()
    std::string MeasurementFolder;
    std::string PictureFolder;
    XAxisChoice XAxis = XAxisChoice::SampleNumber;
    // The sync tolerance in microseconds (0: none), whether leaving it beeps,
    // and whether pictures of a run carry its summary under the caption.
    int ToleranceUs = 0;
    bool ToleranceBeep = false;
    bool PictureSummary = true;
    // The folder a run was last opened from.
    std::string OpenFolder;

    const std::string& Device(int comNumber) const { return comNumber == 2 ? Com2Device : Com1Device; }
    void SetDevice(int comNumber, const std::string& path)
    {
        (comNumber == 2 ? Com2Device : Com1Device) = path;
    }
};

RememberedSettings LoadRememberedSettings(QSettings& store);
void SaveRememberedSettings(QSettings& store, const RememberedSettings& settings);

// The folder part of a file name the operator saved under, to start the next
// dialog in; empty for a name without one.
std::string FolderOf(const std::string& fileName);

} // namespace zyntra
