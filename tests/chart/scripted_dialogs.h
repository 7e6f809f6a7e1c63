#pragma once
// Dialogs that record the messages shown instead of opening boxes.
#include "platform/dialogs.h"

#include <string>
#include <vector>

namespace zyntra::testing {

class RecordingDialogs : public Dialogs
{
  public:
    RecordingDialogs() { SetAppDialogs(this); }
    ~RecordingDialogs() override { SetAppDialogs(nullptr); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    DialogAnswer Confirm(const std::string& text) override
    {
        Messages.push_back(text);
        return DialogAnswer::No;
    }
    void ShowError(const std::string& text) override { Messages.push_back(text); }
    SaveDialogResult SaveFile(const SaveDialogOptions&) override { return {}; }

    std::vector<std::string> Messages;
};

} // namespace zyntra::testing
