#pragma once
// The program's one window, Form1 of class TForm1: the port choice and its
// status, the configuration variables of the box, and the sync measurement
// with its chart. The controls come from forms/form1.ui; the stored settings
// of the chart, the serial port component and the timer are applied in the
// constructor, which then runs FormCreate.
//
// Handlers are public so that tests can drive the window as its events do.
// Events from Qt reach them through Dispatch, which shows any error they
// raise in the standard error box and lets the window carry on. The window
// owns the workflow from its own thread: the workflow runs the exchanges on
// its worker and the window receives each outcome as an event of its own
// event loop, shown by the handler's continuation.
//
//   TForm1 form(services, nullptr, setup); // services built by RunProgram
//   form.show();
#include "app/core/run_reader.h"
#include "app/core/tolerance.h"
#include "app/core/workflow.h"
#include "app/remembered_settings.h"
#include "device/box_link.h"
#include "platform/graphics.h"
#include "platform/serial_devices.h"
#include "platform/services.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace Ui {
class TForm1;
}

namespace zyntra {

class IntervalTimer;
class TLinavo;
class TSerialPortDriver;
class LinavoSyncChart;

// What the program hands the window beyond its stored layout.
struct WindowSetup
{
    // Where choices are remembered between runs; none: nothing is remembered.
    QSettings* Store = nullptr;
    // A device given on the command line wins over the one remembered.
    bool Com1Given = false;
    bool Com2Given = false;
    // Where "Device..." looks for serial devices.
    SerialDeviceRoots DeviceRoots;
    // The recovery file of unsaved runs; empty: none is kept or offered.
    std::string RecoveryPath;
    // Starts a measurement when the window is first shown, from its event
    // loop (a stop signal ends the program while a question the start asks
    // is open); the start offers a run an earlier program left first.
    bool StartMeasurement = false;
};

class TForm1 : public QWidget
{
    Q_OBJECT

  public:
    // Services (the program's, kept by reference: they must outlive the
    // window) give the window, its workflow and its chart their ports,
    // timers, dialogs, colours, text measurement and locale.
    explicit TForm1(Services& services, QWidget* parent = nullptr, WindowSetup setup = {});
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
    // Names the sample nearest to the pointer over the plot and its value.
    void Linavo1MouseMoveInChart(bool inChart, double x, double y);
    void Button1Click();
    void Button2Click();
    // "Device...": picks a serial device present and makes it COM1 or COM2.
    void Button_DeviceClick();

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
    // The sample nearest to the pointer and its measured value (or
    // "missed"), empty off the plot; it follows zooms, pans and new samples.
    std::string PointerReadout() const;
    // The device and the box's state, as the line beside "Status:" shows it.
    std::string LinkStateText() const;
    // The numbers beside the graph: latest offset and the run's statistics.
    std::string SyncNumbersText() const;
    // The chart in the stored layout's own colours instead of the window's
    // palette (its context menu).
    void SetChartInLayoutColours(bool stored);
    bool ChartInLayoutColours() const { return storedChartColours_; }
    // The chart's X axis as elapsed time or sample numbers (its context menu).
    void SetXAxis(XAxisChoice choice);
    XAxisChoice XAxis() const { return remembered_.XAxis; }
    QMenu* ChartMenu() { return chartMenu_; }
    // A run left in the recovery file by an earlier program is offered for
    // saving (when the window is first shown, and before a run would take
    // the file); a saved or discarded one removes the file. False when it is
    // kept (the operator cancelled): no new run may take the file then.
    bool OfferRecoveredRun();
    // Whether the window's samples may be dropped: asks Save / Discard /
    // Cancel when the run has unsaved samples. False: keep them.
    bool MayDropRun(const std::string& reason);
    // Closes without asking (a signal to end): an unsaved run stays in the
    // recovery file.
    void QuitKeepingRun();

    // Whether SerialPortDriver1 still exists (it lives only until the start-up open).
    bool HasSerialPortDriver1() const { return serialPortDriver1_ != nullptr; }
    // Retries the open of a disconnected device once a second while it is away.
    IntervalTimer& ReconnectTimer() { return *reconnectTimer_; }
    // Waits until the exchanges running off the window's thread are done and
    // takes their outcomes, as the window's event loop would.
    void FinishExchanges();

    // The window drawn into an image of its own size, as it would appear on screen.
    QImage Snapshot();

    // The smallest size at which every control stays usable.
    static QSize MinimumWindowSize();
    // The window's rectangle (without its frame) moved and, where it must be,
    // shrunk so that the window with its frame lies inside the available area.
    static QRect FitWindowRect(const QRect& wanted, const QSize& minimum, const QRect& available,
                               const QMargins& frame);
    // Fits the window into the available area of the screen it is on.
    void FitIntoScreen();
    const RememberedSettings& Remembered() const { return remembered_; }

    // ---- saved runs under review (run_review.cpp) ----
    // "Open measurements..." (Ctrl+O): the file dialog, then OpenRun.
    void OpenMeasurementsClick();
    // Shows the run saved in the file on the chart for review: a measurement
    // file, a CSV of "Save measurements" or a recovery file. A file that is
    // no run is refused with the reason; a last line cut short is left out
    // and said. Not while a measurement runs; unsaved samples of the last
    // run are asked for first. False when nothing was opened.
    bool OpenRun(const std::string& path);
    bool Reviewing() const { return review_.has_value(); }
    const LoadedRun* ReviewedRun() const { return review_ ? &review_->Run : nullptr; }
    // The chart's views: back to the view before the last zoom or pan, and
    // the presets of the chart's menu.
    enum class ChartPreset
    {
        LastFiveMinutes,
        LastHour,
        WholeRun,
    };
    void ShowPreset(ChartPreset preset);
    void ZoomOutClick();
    // The sync tolerance (+-LimitUs, 0: none): limit lines on the chart, the
    // count outside in the numbers band, the warning colour while the latest
    // sample is outside, a beep once per excursion when BeepOn. Remembered.
    void SetToleranceUs(int limitUs);
    int ToleranceUs() const { return remembered_.ToleranceUs; }
    void SetToleranceBeep(bool on);
    const ToleranceWatch& Tolerance() const { return tolerance_; }
    // Whether the latest sample is outside the tolerance (caption and status
    // in the warning colour).
    bool ToleranceAlarm() const;
    // Beeps sounded for excursions, for tests and the curious.
    int ToleranceBeeps() const { return toleranceBeeps_; }
    // Whether "Save picture" writes the run's summary under the caption.
    void SetPictureSummary(bool on);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    void ApplyStoredSettings();
    void ApplyRememberedSettings();
    void SaveRememberedSettings();
    void FollowPalette();
    void FollowChartPalette();
    void PlaceStatusRow();
    void ShowFittedSyncNumbers();
    void WireEvents();
    void WireKeyboard();
    void ShowPortDevices();
    void SetStatus(const std::string& text);
    // Greys what would start an exchange while one the operator asked for is
    // under way, and gives it back (with the focus it lost) once it is done.
    void ShowActionStates();
    void SetE2promStatus(const std::string& text);
    void SetEditText(const std::string& text);
    // "Sync Graph", with the missed samples and a held view when there are.
    void ShowGroupCaption();
    void HoldView(bool held);
    void ShowWriteOutcome(const WriteOutcome& outcome);
    // Feeds the port's open outcome to the link state.
    void ShowLinkDetail();
    void ShowSyncNumbers();
    // The status line while samples of the run are held in memory only.
    void ShowRunKeeping();
    void ShowPointerReadout();
    void PlaceChartBand();
    void BuildChartMenu();
    // The save dialog of "Save measurements"; true when a file was written.
    bool SaveRunWithDialog();
    // Ends the run as "Stop Measurement" does; its samples stay for saving.
    void StopMeasurement();
    // "sync-2026-12-12_14-02-31.<ext>" for the run's start (now without a run).
    std::string SuggestedName(const std::string& ext) const;
    // The status line after an exchange: the device's loss and return.
    void ShowLinkState(LinkError error);
    void TryReconnect();
    // Review: a live run about to start replaces the run under review.
    bool MayReplaceReview();
    void EndReview();
    // Empties the chart's zoom-out steps.
    void ForgetViews();
    // "last hour" while the view follows the latest part of a live run and
    // some of it is out of view; empty otherwise.
    std::string FollowedNote() const;
    void AddReviewMenu();
    // Counts the live sample against the tolerance, beeping as it says.
    void WatchTolerance(const SampleEvent& sample);
    void RecountTolerance();
    // The lines under a run picture's caption, empty when none are wanted.
    std::vector<std::string> PictureSummaryLines() const;
    // The workflow's poster (called on its worker): the outcome is queued
    // and an event of this window's event loop has the window take it.
    void PostOutcome(std::function<void()> outcome);
    // Runs the queued outcomes, in order, on the window's thread.
    void TakeOutcomes();

    std::unique_ptr<Ui::TForm1> ui_;
    // Above the chart's top right corner, in the band the layout leaves free.
    QLabel* pointerReadout_ = nullptr;
    // In the same band at the chart's left: the latest offset and statistics.
    QLabel* syncNumbers_ = nullptr;
    // Beside "Status: ...": the device and whether the box answers.
    QLabel* linkState_ = nullptr;
    QMenu* chartMenu_ = nullptr;
    std::unique_ptr<LinavoSyncChart> chartView_;
    std::unique_ptr<zyntra::Workflow> workflow_;
    std::unique_ptr<TSerialPortDriver> serialPortDriver1_;
    int editTypedLimit_ = 8;
    // The value last read for the variable shown, for the confirmation.
    std::string shownValue_;
    bool quitKeepingRun_ = false;
    std::string portStatus_; // the status line's text as the port gives it
    bool runAtRisk_ = false;
    bool pointerInPlot_ = false;
    TPoint pointerPixel_{}; // where the pointer is over the chart
    bool closed_ = false;
    bool fittedOnShow_ = false;
    bool followingPalette_ = false;
    bool storedChartColours_ = false;
    // The numbers band's whole line, fitted to the band's width when shown.
    QString syncNumbersLine_;
    QAction* storedColoursAction_ = nullptr;
    Services& services_;
    QAction* beepAction_ = nullptr;
    QAction* summaryAction_ = nullptr;
    WindowSetup setup_;
    RememberedSettings remembered_;

    std::unique_ptr<IntervalTimer> reconnectTimer_;
    bool showingDisconnected_ = false;
    // While actions wait for an exchange: the greyed control that had the
    // focus, to have it back.
    bool actionsWaiting_ = false;
    QPointer<QWidget> focusBeforeWait_;
    std::mutex outcomesMutex_;
    std::vector<std::function<void()>> outcomes_;

    struct Review
    {
        std::string Name; // the file's name, for the caption
        LoadedRun Run;
    };
    std::optional<Review> review_;
    ToleranceWatch tolerance_;
    // The chart's zoom-out steps at the last zoom or pan: a zoom-out that
    // empties them returns a live view to following the data.
    int viewDepth_ = 0;
    // What a zoom-out to the first step follows again.
    std::int32_t spanBeforeViews_ = kFollowedSpan;
    // The followed note the caption shows.
    std::string captionNote_;
    int toleranceBeeps_ = 0;
};

// "Sync Graph: run.dat, 2026-12-12 14:02, 3,600 samples": the group's caption
// while a saved run is under review.
std::string ReviewCaption(const std::string& name, const LoadedRun& run);
// The same caption made to fit Room pixels in Metrics' font, of whole parts
// (the file's name shortened in its middle before it goes); empty when not
// even that fits.
QString FitReviewCaption(const std::string& name, const LoadedRun& run, const QFontMetrics& metrics,
                         int room);

} // namespace zyntra
