#pragma once
// The operator's dialogs as Qt message boxes and the Qt file dialog. Every
// box is modal to the main window and runs its own event loop, so timer ticks
// go on while it is open.
#include "platform/dialogs.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace zyntra {

class QtDialogs final : public Dialogs
{
  public:
    // Parent: the window the boxes belong to (may be null). Title: the
    // caption of the message boxes, the program's name.
    explicit QtDialogs(QWidget* parent = nullptr, QString title = {});

    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowMessage(const std::string& text) override;
    DialogAnswer Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;
    DialogAnswer AskSaveDiscardCancel(const std::string& text) override;
    SaveDialogResult SaveFile(const SaveDialogOptions& options) override;
    SaveDialogResult OpenFile(const SaveDialogOptions& options) override;
    DeviceDialogResult ChooseDevice(const DeviceDialogOptions& options) override;

  private:
    QWidget* parent_;
    QString title_;
};

// "Dat files|*.dat|All files|*.*" as Qt's name filters:
// {"Dat files (*.dat)", "All files (*.*)"}. A description that already shows
// its patterns in brackets is kept as it is.
QStringList QtNameFilters(const std::string& filter);
// The suffix Qt appends to a typed name without one: "dat" for ".dat", "*.bmp"
// and "bmp"; empty when there is none.
QString QtDefaultSuffix(const std::string& defaultExt);

} // namespace zyntra
