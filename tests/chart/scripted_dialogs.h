#pragma once
// Dialogs that record the messages shown instead of opening boxes.
//
//   RecordingDialogs dialogs;
//   services.Operator = &dialogs;
//   TLinavo chart(services);
#include "platform/dialogs.h"

#include <string>
#include <vector>

namespace zyntra::testing {

class RecordingDialogs : public Dialogs
{
  public:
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
