#pragma once
// How the program talks to the operator in modal boxes and file dialogs. The
// program hands the Qt implementation to its parts in its services
// (platform/services.h); tests hand a scripted one.
//
//   if (services.Ask().Confirm("Overwrite?") == DialogAnswer::Yes) ...
#include <string>
#include <vector>

namespace zyntra {

enum class DialogAnswer
{
    Yes,
    No,
    Ok,
    Cancel,
    Save,
    Discard
};

struct SaveDialogOptions
{
    std::string Title;
    std::string Filter;     // "Text files (*.dat)|*.dat|All files (*.*)|*.*"
    int FilterIndex = 1;    // 1-based
    std::string DefaultExt; // without the full stop
    std::string FileName;   // initial name
    std::string InitialDir;
    bool OverwritePrompt = true;
};

struct SaveDialogResult
{
    bool Accepted = false;
    std::string FileName;
    int FilterIndex = 1;
};

// "Device...": a serial device picked from a list, and the port (1 or 2) it
// is to serve.
struct DeviceDialogOptions
{
    std::vector<std::string> Items; // one line per device
    int Selected = -1;              // 0-based, -1 for none
    int ComNumber = 1;
};

struct DeviceDialogResult
{
    bool Accepted = false;
    int Item = -1;
    int ComNumber = 1;
};

class Dialogs
{
  public:
    virtual ~Dialogs() = default;
    // An information box with OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // A confirmation with Yes and No.
    virtual DialogAnswer Confirm(const std::string& text) = 0;
    // Unsaved work: Save, Discard or Cancel (Cancel also when the box is
    // closed). Where there is no one to ask, nothing is thrown away.
    virtual DialogAnswer AskSaveDiscardCancel(const std::string&) { return DialogAnswer::Cancel; }
    // The standard error box for an error that reached the event loop.
    virtual void ShowError(const std::string& text) = 0;
    virtual SaveDialogResult SaveFile(const SaveDialogOptions& options) = 0;
    // The file-open dialog for an existing file (Title, Filter, FilterIndex,
    // InitialDir and FileName of the options are used). Where there is no
    // one to ask, nothing is chosen.
    virtual SaveDialogResult OpenFile(const SaveDialogOptions&) { return {}; }
    // Where there is no one to ask, nothing is chosen.
    virtual DeviceDialogResult ChooseDevice(const DeviceDialogOptions&) { return {}; }
};

// Where nobody can answer (a program without a window, a test that asks
// nothing): messages go to standard error and confirmations are declined.
class ConsoleDialogs final : public Dialogs
{
  public:
    void ShowMessage(const std::string& text) override;
    DialogAnswer Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;
    SaveDialogResult SaveFile(const SaveDialogOptions&) override { return {}; }
};

} // namespace zyntra
