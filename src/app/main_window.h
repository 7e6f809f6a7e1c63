#pragma once
// The program's one window, Form1 of class TForm1: the port choice and its
// status, the configuration variables of the box, and the sync measurement
// with its chart. The controls come from forms/form1.ui; the stored settings
// of the chart, the serial port component and the timer are applied in the
// constructor, which then runs FormCreate.
//
// Handlers are public so that tests can drive the window as its events do.
// Events from Qt reach them through Dispatch, which shows any error they
// raise in the standard error box and lets the window carry on.
#include "app/core/workflow.h"

#include <QLabel>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

namespace zyntra {

class IntervalTimer;
class TLinavo;
class TSerialPortDriver;
class LinavoSyncChart;

class TForm1 : public QWidget
{
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Event handlers.
    void FormCreate();
    void FormClose();
    void RadioGroup1Click(int itemIndex);
    void ComboBox_E2PROMChange();
    void Button_E2PROMClick();
    void Button_WorkingClick();
    void Button_SwitchClick();
    void Timer1Timer();
    void Linavo1DblClick();
    // The operator zoomed or panned: during a run the view stays there.
    void Linavo1ZoomPan();
    // Shows the sample number and offset under the pointer over the plot.
    void Linavo1MouseMoveInChart(bool inChart, double x, double y);
    void Button1Click();
    void Button2Click();

    // Runs a handler as the event loop does: an error it raises is shown in
    // the standard error box.
    void Dispatch(const std::function<void()>& handler);

    // Components and controls, for the program and for tests.
    Ui::TForm1& Controls() { return *ui_; }
    TLinavo& Linavo1();
    IntervalTimer& Timer1() { return workflow_->Timer(); }
    // The work the handlers forward to.
    zyntra::Workflow& Workflow() { return *workflow_; }
    SyncMeasurement& Measurement() { return workflow_->Measurement(); }
    // The view stays where the operator zoomed it until a double click.
    bool ViewHeld() const;
    // The sample number and offset under the pointer, empty off the plot.
    std::string PointerReadout() const;
    // Whether SerialPortDriver1 still exists (it lives only until the start-up open).
    bool HasSerialPortDriver1() const { return serialPortDriver1_ != nullptr; }

    // The window drawn into an image of its own size, as it would appear on screen.
    QImage Snapshot();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ApplyStoredSettings();
    void WireEvents();
    void SetStatus(const std::string& text);
    void SetE2promStatus(const std::string& text);
    void SetEditText(const std::string& text);
    // "Sync Graph", with the missed samples and a held view when there are.
    void ShowGroupCaption();
    void HoldView(bool held);
    void ShowWriteOutcome(const WriteOutcome& outcome);

    std::unique_ptr<Ui::TForm1> ui_;
    // Above the chart's top right corner, in the band the layout leaves free.
    QLabel* pointerReadout_ = nullptr;
    std::unique_ptr<LinavoSyncChart> chartView_;
    std::unique_ptr<zyntra::Workflow> workflow_;
    std::unique_ptr<TSerialPortDriver> serialPortDriver1_;
    int editTypedLimit_ = 8;
    bool closed_ = false;
};

// The one window of the program while it exists.
extern TForm1* Form1;

} // namespace zyntra
