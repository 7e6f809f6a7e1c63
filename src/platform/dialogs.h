#pragma once
// How the program talks to the operator in modal boxes and file dialogs. The
// application installs the Qt implementation; tests install a scripted one.
#include <string>
#include <vector>

namespace zyntra {

enum class DialogAnswer { Yes, No, Ok, Cancel };

struct SaveDialogOptions
{
    std::string Title;
    std::string Filter;       // "Text files (*.dat)|*.dat|All files (*.*)|*.*"
    int FilterIndex = 1;      // 1-based
    std::string DefaultExt;   // without the full stop
    std::string FileName;     // initial name
    std::string InitialDir;
    bool OverwritePrompt = true;
};

struct SaveDialogResult
{
    bool Accepted = false;
    std::string FileName;
    int FilterIndex = 1;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // An information box with OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // A confirmation with Yes and No.
    virtual DialogAnswer Confirm(const std::string& text) = 0;
    // The standard error box for an error that reached the event loop.
    virtual void ShowError(const std::string& text) = 0;
    virtual SaveDialogResult SaveFile(const SaveDialogOptions& options) = 0;
};

// The process-wide dialogs; before one is installed, messages go to stderr and
// confirmations are answered No.
Dialogs& AppDialogs();
void SetAppDialogs(Dialogs* dialogs);

} // namespace zyntra
