#pragma once
// Dialogs answered by a script: confirmations and file dialogs take their
// answers from queues, and everything shown is recorded for the test to read.
//
//   ScriptedDialogs dialogs;
//   services.Operator = &dialogs;
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zyntra::test {

class ScriptedDialogs : public Dialogs
{
  public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    DialogAnswer Confirm(const std::string& text) override
    {
        Confirmations.push_back(text);
        if (Answers.empty()) {
            ADD_FAILURE() << "unexpected confirmation: " << text;
            return DialogAnswer::No;
        }
        const DialogAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    DialogAnswer AskSaveDiscardCancel(const std::string& text) override
    {
        SaveQuestions.push_back(text);
        if (SaveQuestionAnswers.empty()) {
            ADD_FAILURE() << "unexpected save question: " << text;
            return DialogAnswer::Cancel;
        }
        const DialogAnswer a = SaveQuestionAnswers.front();
        SaveQuestionAnswers.pop_front();
        return a;
    }
    SaveDialogResult SaveFile(const SaveDialogOptions& options) override
    {
        SaveRequests.push_back(options);
        if (SaveAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return {};
        }
        const SaveDialogResult r = SaveAnswers.front();
        SaveAnswers.pop_front();
        // The operator takes his time: what goes on meanwhile happens here.
        if (WhileSaveDialogOpen) WhileSaveDialogOpen();
        return r;
    }

    SaveDialogResult OpenFile(const SaveDialogOptions& options) override
    {
        OpenRequests.push_back(options);
        if (OpenAnswers.empty()) {
            ADD_FAILURE() << "unexpected open dialog";
            return {};
        }
        const SaveDialogResult r = OpenAnswers.front();
        OpenAnswers.pop_front();
        return r;
    }

    DeviceDialogResult ChooseDevice(const DeviceDialogOptions& options) override
    {
        DeviceRequests.push_back(options);
        if (DeviceAnswers.empty()) {
            ADD_FAILURE() << "unexpected device dialog";
            return {};
        }
        const DeviceDialogResult r = DeviceAnswers.front();
        DeviceAnswers.pop_front();
        return r;
    }

    // Shorthand for an operator who picks Path in the save dialog.
    void WillSaveAs(const std::string& path) { SaveAnswers.push_back({true, path, 1}); }
    void WillCancelSave() { SaveAnswers.push_back({}); }

    // Runs while the next file dialog is open (ticks of the window's timer).
    std::function<void()> WhileSaveDialogOpen;
    std::deque<DialogAnswer> Answers;
    std::deque<DialogAnswer> SaveQuestionAnswers;
    std::vector<std::string> SaveQuestions;
    std::deque<SaveDialogResult> SaveAnswers;
    std::deque<DeviceDialogResult> DeviceAnswers;
    std::deque<SaveDialogResult> OpenAnswers;
    std::vector<SaveDialogOptions> OpenRequests;
    std::vector<std::string> Messages;
    std::vector<std::string> Confirmations;
    std::vector<std::string> Errors;
    std::vector<SaveDialogOptions> SaveRequests;
    std::vector<DeviceDialogOptions> DeviceRequests;
};

} // namespace zyntra::test
