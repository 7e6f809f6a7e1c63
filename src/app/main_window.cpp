#include "app/main_window.h"

#include "app/chart_palette.h"
#include "app/core/atomic_file.h"
#include "app/core/config_variables.h"
#include "app/core/link_status.h"
#include "app/core/number_format.h"
#include "app/core/run_files.h"
#include "app/core/short_forms.h"
#include "app/linavo_sync_chart.h"
#include "app/picture_saving.h"
#include "app/stored_settings.h"
#include "chart/linavo.h"
#include "chart/qt/linavo_widget.h"
#include "device/port_status.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/port_map.h"
#include "platform/timer.h"
#include "serial/serialdrv.h"
#include "ui_form1.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zyntra {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The stored face "MS Sans Serif" at 11 pixels. Its widths are those of
// Arial, so a face with Arial's metrics keeps every caption inside its control
// as the layout was drawn. Widget text is antialiased and needs no hinting, so
// the URW face serves where Liberation is missing; the drawing layer's table
// is the last resort.
QFont StoredFont(QFont font)
{
    std::vector<std::string> faces = {"Liberation Sans", "Nimbus Sans", "Arimo"};
    for (const std::string& face : InstalledFontCandidates("MS Sans Serif"))
        faces.push_back(face);
    for (const std::string& face : faces)
        if (QFontDatabase::hasFamily(QString::fromStdString(face))) {
            font.setFamily(QString::fromStdString(face));
            break;
        }
    font.setPixelSize(11);
    return font;
}

// Where the chart sits in the stored layout, as margins of the window's
// client area; the chart takes whatever room the window gains or loses.
constexpr int kChartLeft = 256, kChartTop = 16, kChartRight = 3, kChartBottom = 4;
// A chart narrower than this has too few ticks to read; the left column's
// controls end at 297, above the stored bottom margin.
constexpr int kMinChartWidth = 240;
constexpr int kLeftColumnBottom = 297;
// Where a group's caption begins on its frame line, and the gap either side
// of its text; a caption keeps the same distance from the frame's right end.
constexpr int kGroupTitleLeft = 7, kGroupTitlePadding = 2;

// The run in the recovery file, and the question before samples are dropped.
std::string RunSummary(std::int64_t samples, std::int64_t startMs)
{
    return std::to_string(samples) + (samples == 1 ? " sample" : " samples") + " measured from " +
           QDateTime::fromMSecsSinceEpoch(startMs)
               .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
               .toStdString();
}

// The filters of "Save measurements": the measurement file as stored, and a
// CSV for spreadsheets.
constexpr const char* kMeasurementFilter = "Dat files|*.dat|CSV files|*.csv|All files|*.*";
constexpr int kCsvFilterIndex = 2;

constexpr const char* kStatusRunNotOnDisk = "Status: Error - samples not written to disk";

constexpr const char* kNothingToSave = "There are no measurements to save yet: start a measurement first.";

// The event that has the window take the workflow's outcomes. It carries
// nothing: the outcomes wait in the window's own queue, under a lock the
// thread checker sees.
QEvent::Type OutcomesEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

TForm1::TForm1(Services& services, QWidget* parent, WindowSetup setup)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), services_(services), setup_(std::move(setup))
{
    ui_->setupUi(this);
    // The form file made the chart before the window had services to give.
    Linavo1().UseServices(services_);
    pointerReadout_ = new QLabel(this);
    pointerReadout_->setObjectName(QStringLiteral("PointerReadout"));
    pointerReadout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    syncNumbers_ = new QLabel(this);
    syncNumbers_->setObjectName(QStringLiteral("SyncNumbers"));
    syncNumbers_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    linkState_ = new QLabel(this);
    linkState_->setObjectName(QStringLiteral("LinkState"));
    chartView_ = std::make_unique<LinavoSyncChart>(Linavo1());
    workflow_ = std::make_unique<zyntra::Workflow>(
        services_, *chartView_, [this](std::function<void()> outcome) { PostOutcome(std::move(outcome)); });
    workflow_->OnStatus = [this](const PortStatus& status) { SetStatus(status.Text); };
    workflow_->SetRecoveryPath(setup_.RecoveryPath);
    reconnectTimer_ = services_.MakeTimer();
    reconnectTimer_->SetInterval(1000);
    serialPortDriver1_ = std::make_unique<TSerialPortDriver>(services_);
    ApplyStoredSettings();
    ApplyRememberedSettings();
    FitIntoScreen();
    WireEvents();
    WireKeyboard();
    BuildChartMenu();
    PlaceChartBand();
    Dispatch([this] { FormCreate(); });
    ShowSyncNumbers();
}

TForm1::~TForm1()
{
    if (!closed_) FormClose();
}

void TForm1::ApplyStoredSettings()
{
    // The form file gives a top-level window only its size; the stored
    // position is applied here.
    move(200, 191);
    setMinimumSize(MinimumWindowSize());
    // Texts, backgrounds and frames take the palette's roles (the status
    // label's menu-coloured background is the window colour of a theme), so
    // they stay readable in light and dark themes alike. The sheet also gives
    // the controls at the left their stored font.
    FollowPalette();
    // The sheet's fonts take effect when the controls are polished; the
    // layout's metrics are wanted from the start.
    ensurePolished();
    // Labels take the size of their text, as the layout's labels do.
    for (QLabel* label : {ui_->Label1, ui_->Label17, ui_->Label18})
        label->adjustSize();
    ui_->ComboBox_E2PROM->setCurrentIndex(-1);
    editTypedLimit_ = ui_->Edit_E2PROM->maxLength();

    ApplyLinavo1Settings(Linavo1());
    FollowChartPalette();
    ApplySerialPortDriver1Settings(*serialPortDriver1_);
    ApplyTimer1Settings(Timer1());
}

QSize TForm1::MinimumWindowSize()
{
    return {kChartLeft + kMinChartWidth + kChartRight, kLeftColumnBottom + kChartBottom};
}

QRect TForm1::FitWindowRect(const QRect& wanted, const QSize& minimum, const QRect& available,
                            const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = wanted.size().boundedTo(room).expandedTo(minimum);
    // Left and top win where even the minimum does not fit: the title bar and
    // the controls at the left stay reachable.
    const int left = available.left() + frame.left();
    const int top = available.top() + frame.top();
    const int x = std::max(left, std::min(wanted.x(), available.right() + 1 - frame.right() - size.width()));
    const int y =
        std::max(top, std::min(wanted.y(), available.bottom() + 1 - frame.bottom() - size.height()));
    return {QPoint(x, y), size};
}

void TForm1::FitIntoScreen()
{
    if (isMaximized() || isFullScreen()) return;
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QMargins frame = windowHandle() && isVisible() ? windowHandle()->frameMargins() : QMargins();
    const QRect fitted = FitWindowRect(geometry(), minimumSize(), screen->availableGeometry(), frame);
    if (fitted != geometry()) setGeometry(fitted);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui_->Linavo1->setGeometry(
        QRect(QPoint(kChartLeft, kChartTop), QPoint(width() - 1 - kChartRight, height() - 1 - kChartBottom)));
    PlaceChartBand();
}

void TForm1::PlaceChartBand()
{
    // The band above the chart: the numbers at its left, the pointer readout
    // at its right, over the chart's width.
    const QRect chart = ui_->Linavo1->geometry();
    // "Sample 3600   Offset -32768 us" fits; the numbers take the rest.
    const int readoutWidth = std::min(200, chart.width() / 3);
    pointerReadout_->setGeometry(chart.right() - readoutWidth, 1, readoutWidth, chart.top() - 2);
    syncNumbers_->setGeometry(chart.left() + 2, 1, chart.width() - readoutWidth - 8, chart.top() - 2);
    if (!syncNumbersLine_.isEmpty()) ShowFittedSyncNumbers();
    PlaceStatusRow();
}

void TForm1::PlaceStatusRow()
{
    // Beside "Status: ...", to the end of the left column: the status keeps
    // its words, the link state takes the fullest of its forms that fits
    // the rest of the row.
    if (!linkState_ || !workflow_) return;
    const QRect status = ui_->Label1->geometry();
    const int left = status.x() + ui_->Label1->sizeHint().width() + 6;
    const int room = std::max(0, kChartLeft - 8 - left);
    const QFontMetrics metrics = linkState_->fontMetrics();
    const std::string shown =
        FirstThatFits(workflow_->Status().ShortForms(), room,
                      [&](const std::string& t) { return metrics.horizontalAdvance(Q(t)); });
    linkState_->setText(metrics.horizontalAdvance(Q(shown)) <= room ? Q(shown) : QString());
    linkState_->setGeometry(left, status.top(), room, status.height());
}

void TForm1::ShowFittedSyncNumbers()
{
    if (!syncNumbers_) return;
    const QString full = syncNumbersLine_;
    const QFontMetrics metrics = syncNumbers_->fontMetrics();
    syncNumbers_->setText(
        Q(FitFields(full.toStdString(), "   ", syncNumbers_->width(),
                    [&](const std::string& t) { return metrics.horizontalAdvance(Q(t)); })));
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only now does the window know its frame.
    if (!fittedOnShow_) {
        fittedOnShow_ = true;
        FitIntoScreen();
        // Once the window is up and the event loop runs (so that a stop
        // signal can still end the program while the question is open). A
        // start asked for offers the run itself: one question, whose Cancel
        // keeps the run and starts nothing.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (quitKeepingRun_ || closed_) return;
                Dispatch([this] {
                    if (setup_.StartMeasurement)
                        Button_SwitchClick();
                    else
                        OfferRecoveredRun();
                });
            },
            Qt::QueuedConnection);
    }
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new sheet polishes the window again, which under an application
    // style sheet reports a palette change of its own.
    if (event->type() == QEvent::PaletteChange && !followingPalette_) {
        followingPalette_ = true;
        FollowPalette();
        FollowChartPalette();
        // The window hears of a new palette before its children have it.
        QMetaObject::invokeMethod(
            this, [this] { FollowChartPalette(); }, Qt::QueuedConnection);
        followingPalette_ = false;
    }
}

void TForm1::FollowPalette()
{
    // Group frames halfway between background and text show in any theme;
    // the style's own frame colours vanish on some dark palettes. Captions sit
    // on the frame line, where the layout's positions expect them.
    const QColor back = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor frame((back.red() + text.red()) / 2, (back.green() + text.green()) / 2,
                       (back.blue() + text.blue()) / 2);
    //
    // The window keeps the desktop's font; the controls at the left stand at
    // fixed places laid out for the stored face and size, so they keep those
    // metrics. With a style sheet Qt passes a parent's font down over a
    // child's own, so the sheet is what sets it.
    const QString family = StoredFont(QFont()).family();
    const QString sheet =
        QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 3px; margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: %3px; padding: 0 %4px; }"
                       "QGroupBox, QGroupBox QWidget, QLabel#Label1, QLabel#LinkState"
                       " { font-family: \"%2\"; font-size: 11px; }"
                       "QLabel#Label1 { font-weight: bold; }")
            .arg(frame.name(), family)
            .arg(kGroupTitleLeft)
            .arg(kGroupTitlePadding);
    if (styleSheet() != sheet) setStyleSheet(sheet);
}

void TForm1::FollowChartPalette()
{
    // The window's palette as its sheet left it: the chart sits on it.
    ensurePolished();
    ApplyChartColours(Linavo1(), storedChartColours_ ? StoredChartColours() : ChartColoursFor(palette()));
}

void TForm1::SetChartInLayoutColours(bool stored)
{
    storedChartColours_ = stored;
    if (storedColoursAction_) storedColoursAction_->setChecked(stored);
    FollowChartPalette();
}

void TForm1::ApplyRememberedSettings()
{
    if (!setup_.Store) return;
    remembered_ = LoadRememberedSettings(*setup_.Store);
    for (int com : {1, 2})
        if (!remembered_.Device(com).empty() && !(com == 1 ? setup_.Com1Given : setup_.Com2Given))
            services_.Ports.SetPath(com, remembered_.Device(com));
    (remembered_.PortIndex == 1 ? ui_->RadioGroup1_COM2 : ui_->RadioGroup1_COM1)->setChecked(true);
    if (!remembered_.Geometry.isEmpty()) restoreGeometry(remembered_.Geometry);
    ShowPortDevices();
}

void TForm1::SaveRememberedSettings()
{
    if (!setup_.Store) return;
    remembered_.PortIndex = ui_->RadioGroup1_COM2->isChecked() ? 1 : 0;
    remembered_.Geometry = saveGeometry();
    zyntra::SaveRememberedSettings(*setup_.Store, remembered_);
}

void TForm1::ShowPortDevices()
{
    ui_->RadioGroup1_COM1->setToolTip(QStringLiteral("COM 1: %1").arg(Q(services_.Ports.Path(1))));
    ui_->RadioGroup1_COM2->setToolTip(QStringLiteral("COM 2: %1").arg(Q(services_.Ports.Path(2))));
}

void TForm1::WireKeyboard()
{
    // Each shortcut clicks its button, so it takes the button's path and
    // shows as a press.
    const struct
    {
        QKeySequence Keys;
        QAbstractButton* Button;
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), ui_->Button1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), ui_->Button2},
        {QKeySequence(Qt::Key_F5), ui_->Button_Switch},
    };
    for (const auto& s : shortcuts) {
        auto* shortcut = new QShortcut(s.Keys, this);
        QAbstractButton* button = s.Button;
        connect(shortcut, &QShortcut::activated, button, [button] { button->click(); });
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->text().remove(QLatin1Char('&')),
                                                         s.Keys.toString(QKeySequence::NativeText)));
    }
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // Return and Enter press a focused button, as Space does.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && !key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::WireEvents()
{
    // The port chosen is remembered with the click, whatever the open gives.
    connect(ui_->RadioGroup1_COM1, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { RadioGroup1Click(0); }); });
    connect(ui_->RadioGroup1_COM2, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { RadioGroup1Click(1); }); });
    connect(ui_->Button_Device, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { Button_DeviceClick(); }); });
    // Every choice the operator makes reads the variable, also choosing the
    // item already shown: that is how the box's value is seen again after a
    // write.
    connect(ui_->ComboBox_E2PROM, &QComboBox::activated, this,
            [this] { Dispatch([this] { ComboBox_E2PROMChange(); }); });
    // The limit holds for what the operator types; a longer value the window
    // showed can still be shortened, and grows no further.
    connect(ui_->Edit_E2PROM, &QLineEdit::textEdited, this, [this](const QString& text) {
        ui_->Edit_E2PROM->setMaxLength(std::max(editTypedLimit_, static_cast<int>(text.size())));
    });
    connect(ui_->Button_E2PROM, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { Button_E2PROMClick(); }); });
    // Enter in the value field writes, as "Write to E2PROM" does.
    connect(ui_->Edit_E2PROM, &QLineEdit::returnPressed, this,
            [this] { Dispatch([this] { Button_E2PROMClick(); }); });
    for (const ConfigVariable& v : ConfigVariables())
        ui_->ComboBox_E2PROM->setItemData(v.Index,
                                          Q(std::string(v.Caption) + "\nAllowed: " +
                                            WriteLimitsWithUnit(v, services_.Locale.DecimalSeparator)),
                                          Qt::ToolTipRole);
    connect(ui_->Button_Working, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { Button_WorkingClick(); }); });
    connect(ui_->Button_Switch, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { Button_SwitchClick(); }); });
    connect(ui_->Button1, &QAbstractButton::clicked, this, [this] { Dispatch([this] { Button1Click(); }); });
    connect(ui_->Button2, &QAbstractButton::clicked, this, [this] { Dispatch([this] { Button2Click(); }); });
    Timer1().OnTimer = [this] { Dispatch([this] { Timer1Timer(); }); };
    workflow_->OnSample = [this](const SampleEvent& sample) {
        const bool alarm = ToleranceAlarm();
        WatchTolerance(sample);
        if (!sample.Ok || alarm != ToleranceAlarm() || FollowedNote() != captionNote_) ShowGroupCaption();
        ShowSyncNumbers();
        ShowPointerReadout();
    };
    reconnectTimer_->OnTimer = [this] { Dispatch([this] { TryReconnect(); }); };
    Linavo1().OnDblClick = [this](TObject*) { Dispatch([this] { Linavo1DblClick(); }); };
    Linavo1().OnZoomPan = [this](TObject*) { Dispatch([this] { Linavo1ZoomPan(); }); };
    Linavo1().OnMouseMoveInChart = [this](TObject*, bool inChart, TShiftState, double x, double y) {
        Linavo1MouseMoveInChart(inChart, x, y);
    };
    Linavo1().OnMouseLeave = [this](TObject*) {
        pointerInPlot_ = false;
        pointerReadout_->clear();
    };
}

void TForm1::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        services_.Ask().ShowError(e.what());
    }
    // Every handler that talks to the box may have learnt something of it,
    // and may have asked for an exchange or taken one's outcome.
    ShowLinkDetail();
    ShowActionStates();
}

void TForm1::ShowActionStates()
{
    // Clicks are not taken meanwhile either way: greyed, the controls say so
    // instead of ignoring a press.
    const bool busy = workflow_->Busy();
    const bool entering = busy && !actionsWaiting_;
    const bool leaving = !busy && actionsWaiting_;
    actionsWaiting_ = busy;
    const struct
    {
        QWidget* Control;
        bool Enabled;
    } states[] = {
        {ui_->RadioGroup1_COM1, !busy},
        {ui_->RadioGroup1_COM2, !busy},
        {ui_->Button_Device, !busy},
        {ui_->ComboBox_E2PROM, !busy},
        {ui_->Button_E2PROM, !busy},
        {ui_->Button_Working, !busy},
        // Stopping a run asks the box nothing: "Stop Measurement" stays at hand.
        {ui_->Button_Switch, !busy || workflow_->Measuring()},
        {ui_->Button1, !busy},
        {ui_->Button2, !busy},
    };
    if (entering) {
        // A greyed control would hand its focus to the next one in the tab
        // order, the value field, where keys typed meanwhile would go. The
        // focus waits nowhere instead and comes back, unless the operator
        // has put it somewhere meanwhile.
        focusBeforeWait_.clear();
        QWidget* const focused = focusWidget();
        for (const auto& s : states)
            if (!s.Enabled && focused && (focused == s.Control || s.Control->isAncestorOf(focused))) {
                focusBeforeWait_ = focused;
                focused->clearFocus();
            }
    }
    for (const auto& s : states)
        if (s.Control->isEnabled() != s.Enabled) s.Control->setEnabled(s.Enabled);
    if (leaving) {
        if (focusBeforeWait_ && !focusWidget() && focusBeforeWait_->isEnabled())
            focusBeforeWait_->setFocus(Qt::OtherFocusReason);
        focusBeforeWait_.clear();
    }
}

void TForm1::ShowLinkDetail()
{
    const QString text = Q(workflow_->Status().Text());
    // The whole sentence (with the advice for a port that cannot be opened)
    // stays readable as the tooltip where the line is too short for it.
    linkState_->setToolTip(text);
    PlaceStatusRow();
}

std::string TForm1::LinkStateText() const
{
    return linkState_->toolTip().toStdString();
}

void TForm1::ShowSyncNumbers()
{
    const SyncMeasurement& m = Measurement();
    const OffsetStatistics& s = review_ ? review_->Run.Statistics : m.Statistics();
    std::string text;
    // Offsets are whole microseconds; a tenth is as far as a mean or
    // deviation means anything.
    const std::string& separator = services_.Locale.DecimalSeparator;
    auto general = [&separator](double v) { return FormatGeneral(v, separator); };
    auto tenth = [&general](double v) { return general(std::round(v * 10) / 10 + 0.0); };
    if (review_ && s.Count() > 0) {
        text = "Mean " + tenth(s.Mean()) + "   SD " + tenth(s.StandardDeviation()) + "   Min " +
               general(s.Min()) + "   Max " + general(s.Max());
    } else if (s.Count() == 0) {
        text = "No samples";
    } else {
        const std::optional<SampleRecord> last = m.Run().Last();
        const bool lastOk = last && last->Ok;
        text = "Latest " + (lastOk ? general(last->Value) + " us" : std::string("missed")) + "   Mean " +
               tenth(s.Mean()) + "   SD " + tenth(s.StandardDeviation()) + "   Min " + general(s.Min()) +
               "   Max " + general(s.Max());
    }
    text += "   Missed " + std::to_string(review_ ? review_->Run.MissedCount : m.MissedCount());
    if (tolerance_.Active())
        text += "   " +
                ToleranceText(tolerance_.LimitUs(), tolerance_.Outside(), tolerance_.Counted(), separator);
    const std::string keeping = review_ ? std::string() : workflow_->RecoveryBrief();
    if (!keeping.empty()) text = keeping + "   " + text;
    // The whole line stays the tooltip; the band shows whole fields only.
    syncNumbersLine_ = Q(text);
    syncNumbers_->setToolTip(Q(keeping.empty() ? text : text + "\n" + workflow_->RecoveryError()));
    ShowFittedSyncNumbers();
    ShowRunKeeping();
}

void TForm1::ShowRunKeeping()
{
    const bool atRisk = Measurement().Run().Waiting() > 0;
    if (atRisk == runAtRisk_) return;
    runAtRisk_ = atRisk;
    SetStatus(portStatus_);
}

std::string TForm1::SyncNumbersText() const
{
    return syncNumbers_->text().toStdString();
}

void TForm1::BuildChartMenu()
{
    chartMenu_ = new QMenu(this);
    auto* group = new QActionGroup(chartMenu_);
    const struct
    {
        const char* Caption;
        XAxisChoice Choice;
    } choices[] = {{"X axis: sample numbers", XAxisChoice::SampleNumber},
                   {"X axis: elapsed time (hh:mm:ss)", XAxisChoice::ElapsedTime}};
    for (const auto& c : choices) {
        QAction* action = chartMenu_->addAction(QString::fromUtf8(c.Caption));
        action->setCheckable(true);
        action->setChecked(remembered_.XAxis == c.Choice);
        action->setData(static_cast<int>(c.Choice));
        group->addAction(action);
        const XAxisChoice choice = c.Choice;
        connect(action, &QAction::triggered, this, [this, choice] { SetXAxis(choice); });
    }
    chartMenu_->addSeparator();
    storedColoursAction_ = chartMenu_->addAction(QStringLiteral("Chart in the layout's colours"));
    storedColoursAction_->setCheckable(true);
    storedColoursAction_->setData(-1);
    connect(storedColoursAction_, &QAction::triggered, this,
            [this](bool on) { SetChartInLayoutColours(on); });
    // The chart leaves the right button to the window.
    ui_->Linavo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->Linavo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { chartMenu_->popup(ui_->Linavo1->mapToGlobal(at)); });
    SetXAxis(remembered_.XAxis);
    AddReviewMenu();
}

void TForm1::SetXAxis(XAxisChoice choice)
{
    // Sample numbers count the timer's seconds since the start (a missed
    // sample keeps its number), so the same values read as elapsed time on
    // the axis's time-of-day labels.
    Linavo1().Scale1X().SetLabelType(choice == XAxisChoice::ElapsedTime ? ftTime : ftNum);
    for (QAction* action : chartMenu_->actions())
        if (action->isCheckable() && action->data().toInt() >= 0)
            action->setChecked(action->data().toInt() == static_cast<int>(choice));
    if (remembered_.XAxis != choice) {
        remembered_.XAxis = choice;
        SaveRememberedSettings();
    }
    if (pointerReadout_) ShowPointerReadout();
}

std::string TForm1::SuggestedName(const std::string& ext) const
{
    // A run is named for when it began, however long after it is saved.
    const RunStore& run = workflow_->Measurement().Run();
    const QDateTime when =
        run.IsOpen() ? QDateTime::fromMSecsSinceEpoch(run.StartMs()) : QDateTime::currentDateTime();
    return "sync-" + when.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")).toStdString() + "." + ext;
}

bool TForm1::MayDropRun(const std::string& reason)
{
    if (!workflow_->HasUnsavedSamples()) return true;
    const std::string question = "The measurement (" +
                                 RunSummary(Measurement().Run().Count(), Measurement().Run().StartMs()) +
                                 ") has not been saved.\n" + reason + "\n\nSave it first?";
    switch (services_.Ask().AskSaveDiscardCancel(question)) {
    case DialogAnswer::Save:
        // The run ends with the answer, before the file dialog: the file gets
        // every sample up to the save, however long the dialog stays open,
        // and no run goes on measuring behind a window that was to close.
        if (workflow_->Measuring()) StopMeasurement();
        return SaveRunWithDialog();
    case DialogAnswer::Discard:
        workflow_->DiscardRun();
        return true;
    default:
        return false;
    }
}

bool TForm1::OfferRecoveredRun()
{
    const std::string& path = workflow_->RecoveryPath();
    // Once a run was started here, the file is that run's.
    if (path.empty() || workflow_->HasMeasurement()) return true;
    // Read from the file as it is saved: a week's run is never held whole.
    RunStore run;
    if (!run.Open(path) || run.Count() == 0) {
        RemoveRecoveryFile(path);
        return true;
    }
    const std::string question = "A measurement was not saved when the program last ended (" +
                                 RunSummary(run.Count(), run.StartMs()) + ").\n\nSave it now?";
    const DialogAnswer answer = services_.Ask().AskSaveDiscardCancel(question);
    if (answer == DialogAnswer::Discard) {
        RemoveRecoveryFile(path);
        return true;
    }
    if (answer != DialogAnswer::Save) return false; // kept for the next start
    SaveDialogOptions options = SaveDialog1Settings();
    options.Filter = kMeasurementFilter;
    options.InitialDir = remembered_.MeasurementFolder;
    options.FileName = "sync-" +
                       QDateTime::fromMSecsSinceEpoch(run.StartMs())
                           .toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
                           .toStdString() +
                       ".dat";
    SaveDialogResult chosen = services_.Ask().SaveFile(options);
    if (!chosen.Accepted || chosen.FileName.empty()) return false;
    if (chosen.FilterIndex == kCsvFilterIndex && !IsCsvName(chosen.FileName)) chosen.FileName += ".csv";
    SaveRunFile(chosen.FileName, run, services_.Locale.DecimalSeparator);
    RemoveRecoveryFile(path);
    remembered_.MeasurementFolder = FolderOf(chosen.FileName);
    SaveRememberedSettings();
    return true;
}

void TForm1::SetStatus(const std::string& text)
{
    portStatus_ = text;
    // Samples held in memory only are lost with the program: that outweighs
    // what the port says until the disk takes them again.
    ui_->Label1->setText(Q(runAtRisk_ ? std::string(kStatusRunNotOnDisk) : text));
    ui_->Label1->adjustSize();
    PlaceStatusRow();
}

void TForm1::SetE2promStatus(const std::string& text)
{
    ui_->Label_E2PROM->setText(Q(text));
}

void TForm1::SetEditText(const std::string& text)
{
    const QString q = Q(text);
    ui_->Edit_E2PROM->setMaxLength(std::max(editTypedLimit_, static_cast<int>(q.size())));
    ui_->Edit_E2PROM->setText(q);
}

void TForm1::PostOutcome(std::function<void()> outcome)
{
    QEvent* announce = nullptr;
    {
        std::lock_guard lock(outcomesMutex_);
        // One event takes everything queued until it is handled. It is made
        // under the lock that customEvent takes before looking at it: Qt's
        // queue hands it over too, but in code the thread checker cannot see.
        if (outcomes_.empty()) announce = new QEvent(OutcomesEventType());
        outcomes_.push_back(std::move(outcome));
    }
    if (announce) QCoreApplication::postEvent(this, announce);
}

void TForm1::TakeOutcomes()
{
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(outcomesMutex_);
        now.swap(outcomes_);
    }
    for (const auto& outcome : now)
        Dispatch(outcome);
}

void TForm1::customEvent(QEvent* event)
{
    bool outcomes = false;
    {
        std::lock_guard lock(outcomesMutex_);
        outcomes = event->type() == OutcomesEventType();
    }
    if (outcomes)
        TakeOutcomes();
    else
        QWidget::customEvent(event);
}

void TForm1::FinishExchanges()
{
    // An outcome may ask for another exchange.
    do {
        workflow_->WaitIdle();
        TakeOutcomes();
    } while (workflow_->Pending() != 0);
}

void TForm1::ShowLinkState(LinkError error)
{
    if (error == LinkError::Disconnected) {
        if (showingDisconnected_) return;
        // No dialog: the measurement goes on counting missed samples, and
        // the device is looked for once a second until it is back.
        showingDisconnected_ = true;
        SetStatus(kStatusDisconnected);
        reconnectTimer_->SetEnabled(true);
    } else if (showingDisconnected_ && error != LinkError::NotOpen) {
        showingDisconnected_ = false;
        SetStatus(kStatusOk);
        reconnectTimer_->SetEnabled(false);
    }
}

void TForm1::TryReconnect()
{
    // An open attempt costs next to nothing.
    if (!showingDisconnected_) return;
    workflow_->Reconnect([this](bool back) {
        if (back) ShowLinkState(LinkError::None);
    });
}

void TForm1::ShowGroupCaption()
{
    const std::int32_t missed = Measurement().MissedCount();
    const bool held = chartView_->ViewHeld();
    captionNote_ = FollowedNote();
    const QString followed = QString::fromStdString(captionNote_);
    QString title = QStringLiteral("Sync Graph");
    // Both notes in full would not fit the group's width: then the hint goes
    // to the tool tip.
    if (missed != 0 && held)
        title += QStringLiteral(" (%1 missed; view held)").arg(missed);
    else if (missed != 0 && !followed.isEmpty())
        title += QStringLiteral(" (%1 missed; %2)").arg(missed).arg(followed);
    else if (missed != 0)
        title += QStringLiteral(" (%1 %2 missed)")
                     .arg(missed)
                     .arg(missed == 1 ? QStringLiteral("sample") : QStringLiteral("samples"));
    else if (held)
        title += QStringLiteral(" (view held: double click to follow)");
    else if (!followed.isEmpty())
        title += QStringLiteral(" (following the %1)").arg(followed);
    // A reviewed run's caption says more than the group's width holds: the
    // fullest form that fits, whole in the tool tip.
    if (review_)
        title = FitReviewCaption(review_->Name, review_->Run, ui_->GroupBox1->fontMetrics(),
                                 ui_->GroupBox1->width() - 2 * (kGroupTitleLeft + kGroupTitlePadding));
    ui_->GroupBox1->setTitle(title);
    // While the latest offset is beyond the tolerance, the caption and the
    // status line say so in the warning colour.
    const bool alarm = ToleranceAlarm();
    for (QWidget* w : {static_cast<QWidget*>(ui_->GroupBox1), static_cast<QWidget*>(ui_->Label1)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText,
                   alarm ? QColor(0xC0, 0x00, 0x00) : palette().color(QPalette::WindowText));
        w->setPalette(p);
    }
    ui_->GroupBox1->setToolTip(review_ ? Q(ReviewCaption(review_->Name, review_->Run))
                               : held  ? QStringLiteral("Double click the graph to follow the data again")
                                       : QString());
}

std::string TForm1::FollowedNote() const
{
    // Said only while part of the run is out of the view that follows it.
    if (review_ || !workflow_->Measuring() || chartView_->ViewHeld()) return {};
    const std::int32_t span = chartView_->FollowSpan();
    const std::int32_t shown = span > 0 ? span : SyncMeasurement::ChartSpan;
    if (chartView_->LastSample() <= shown) return {};
    return shown == 300                          ? "last 5 minutes"
           : shown == 3600                       ? "last hour"
           : shown == SyncMeasurement::ChartSpan ? "last week"
                                                 : std::to_string(shown) + " samples";
}

void TForm1::HoldView(bool held)
{
    chartView_->HoldView(held);
    ShowGroupCaption();
}

bool TForm1::ViewHeld() const
{
    return chartView_->ViewHeld();
}

std::string TForm1::PointerReadout() const
{
    return pointerReadout_->text().toStdString();
}

// ---- start, port choice, close ---------------------------------------------

void TForm1::FormCreate()
{
    const int index = ui_->RadioGroup1_COM2->isChecked() ? 1 : 0;
    // The component primes the port here, before the open: its polling timer
    // belongs to the window's thread and cannot be started on the worker. It
    // leaves the port configured for the program's own open and is not needed
    // afterwards.
    if (serialPortDriver1_->Connected()) serialPortDriver1_->Disconnect();
    serialPortDriver1_->SetPortName(workflow_->ComDeviceNameFor(index));
    serialPortDriver1_->Connect();
    serialPortDriver1_->Disconnect();
    serialPortDriver1_.reset();
    workflow_->OpenPort(index, PortOpening::Startup, [this](const zyntra::PortStatus& status) {
        // A run started meanwhile keeps its samples, and a run opened for
        // review meanwhile (one named on the command line) stays on the chart.
        if (!status.Ok || workflow_->Measuring() || review_) return;
        Measurement().Reset();
        Timer1().SetEnabled(false);
        ShowGroupCaption();
    });
}

void TForm1::RadioGroup1Click(int itemIndex)
{
    if (workflow_->Busy()) return; // an exchange is pending: the click is ignored
    // The port's own status text replaces a disconnect's.
    showingDisconnected_ = false;
    reconnectTimer_->SetEnabled(false);
    // Kept at once, not only at a normal close: a crash must not forget it.
    SaveRememberedSettings();
    workflow_->OpenPort(itemIndex, PortOpening::Change);
}

void TForm1::FormClose()
{
    closed_ = true;
    Timer1().SetEnabled(false);
    reconnectTimer_->SetEnabled(false);
    // A running exchange ends within its time-out; nothing queued runs after it.
    workflow_->ClosePort();
    Measurement().ReleaseLines();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!quitKeepingRun_ && !MayDropRun("Closing the window ends the measurement.")) {
        event->ignore();
        return;
    }
    // The run ends here; one saved or discarded whole leaves no recovery file.
    if (workflow_->Measuring()) workflow_->Stop();
    SaveRememberedSettings();
    Dispatch([this] { FormClose(); });
    QWidget::closeEvent(event);
}

// ---- configuration variables -----------------------------------------------

// The three handlers of "Read/Write to E2PROM" forward to the workflow and
// show its outcome when the exchange is done; the window goes on meanwhile
// (the measurement ticks, it paints), but takes no second such click until
// then. The workflow runs the exchanges between the measurement's.

// The variable list: reads the chosen variable.
void TForm1::ComboBox_E2PROMChange()
{
    if (workflow_->Busy()) return; // an exchange is pending: the choice is not read
    SetE2promStatus("");
    workflow_->ReadVariable(ui_->ComboBox_E2PROM->currentIndex(), [this](const VariableReading& reading) {
        if (!reading.Variable) return;
        if (reading.Variable->ReadNote) SetE2promStatus(reading.Variable->ReadNote);
        SetEditText(reading.Text);
        shownValue_ = reading.Text;
    });
}

// "Write to E2PROM"
void TForm1::Button_E2PROMClick()
{
    if (workflow_->Busy()) return; // an exchange is pending: the click is ignored
    SetE2promStatus("");
    const int row = ui_->ComboBox_E2PROM->currentIndex();
    const ConfigVariable* variable = FindConfigVariable(row);
    if (!variable) {
        SetE2promStatus(kChooseVariable);
        return;
    }
    const std::string text = ui_->Edit_E2PROM->text().toStdString();
    try {
        // The value is checked before it is put to the operator; the
        // measurement goes on while the question is open.
        auto confirm = [&](const ConfigVariable& v) {
            // What is about to change, then the warning as it always read.
            const std::string unit = VariableUnit(v);
            const std::string trimmed = QString::fromStdString(text).trimmed().toStdString();
            const std::string question =
                std::string(v.Caption) +
                "\nValue now: " + (shownValue_.empty() ? std::string("not read") : shownValue_) +
                "\nNew value: " + trimmed + (unit.empty() ? "" : " " + unit) + "\n\n" + kConfirmWrite;
            return services_.Ask().Confirm(question) == DialogAnswer::Yes;
        };
        workflow_->WriteVariable(row, text, confirm,
                                 [this](const WriteOutcome& outcome) { ShowWriteOutcome(outcome); });
    } catch (const EConvertError&) {
        // The error box says what is wrong with the text; the status line
        // what would be right. The typed text stays for mending.
        SetE2promStatus(std::string(kNotANumber) +
                        WriteLimitsWithUnit(*variable, services_.Locale.DecimalSeparator));
        throw;
    }
}

void TForm1::ShowWriteOutcome(const WriteOutcome& outcome)
{
    switch (outcome.Status) {
    case WriteStatus::NoVariable:
    case WriteStatus::Declined:
        return;
    case WriteStatus::OutOfRange:
        // Nothing was sent, so the line is not to blame.
        // The typed text stays (also where it used to be replaced by
        // "ERROR") and the status line gives the limits.
        if (outcome.Variable->Refusal == VarRefusal::Message)
            services_.Ask().ShowMessage(outcome.Variable->RefusalMessage);
        SetE2promStatus(std::string(kValueOutOfRange) + ": " +
                        WriteLimitsWithUnit(*outcome.Variable, services_.Locale.DecimalSeparator));
        return;
    case WriteStatus::Stored:
        SetE2promStatus(kValueStored);
        return;
    case WriteStatus::CommError:
        SetE2promStatus(kCommError);
        return;
    }
}

// "E2PROM -> working"
void TForm1::Button_WorkingClick()
{
    if (workflow_->Busy()) return; // an exchange is pending: the click is ignored
    workflow_->CopyE2promToWorking([this](const LinkResult<void>& copied) {
        SetE2promStatus(copied.Ok() ? kValuesCopied : kCommError);
    });
}

// ---- sync measurement ------------------------------------------------------

// "Start measurement" / "Stop Measurement"
void TForm1::Button_SwitchClick()
{
    // Alt+S presses the button whatever its caption says.
    if (workflow_->Measuring()) {
        StopMeasurement();
    } else {
        // A new run replaces the last one: its unsaved samples are asked for,
        // and a run an earlier program left unsaved is offered first (its
        // file is about to take the new run).
        if (!MayReplaceReview() || !OfferRecoveredRun() || !MayDropRun("A new measurement replaces it."))
            return;
        HoldView(false);
        ForgetViews();
        chartView_->SetFollowSpan(kFollowedSpan);
        tolerance_.SetLimitUs(remembered_.ToleranceUs);
        workflow_->Start();
        ShowSyncNumbers();
        if (!workflow_->RecoveryError().empty())
            services_.Ask().ShowMessage(
                "The measurement runs, but its samples cannot be kept for recovery after a "
                "crash: " +
                workflow_->RecoveryError());
        ui_->Button_Switch->setText(QStringLiteral("&Stop Measurement"));
        ShowGroupCaption();
    }
    ShowActionStates();
}

void TForm1::StopMeasurement()
{
    workflow_->Stop();
    ShowSyncNumbers();
    ui_->Button_Switch->setText(QStringLiteral("&Start Measurement"));
    // Nothing follows the data any more: the view is simply where it is.
    HoldView(false);
    ShowActionStates();
}

// The measurement timer's tick: one sample. The read runs off the window's
// thread, which stays free to paint and take clicks; the workflow takes the
// sample and raises OnSample when it is back.
void TForm1::Timer1Timer()
{
    workflow_->Tick([this](LinkError error) { ShowLinkState(error); });
}

// Double click on the chart: fit the view to the data again.
void TForm1::Linavo1DblClick()
{
    HoldView(false);
    ForgetViews();
    if (review_)
        ShowPreset(ChartPreset::WholeRun);
    else
        chartView_->Fit();
    ForgetViews();
    ShowPointerReadout();
}

// The operator zoomed or panned: during a run the view stays there.
void TForm1::Linavo1ZoomPan()
{
    // Zoomed out step by step to where the operator began, the view follows
    // the data once more; any other zoom or pan holds it.
    const int depth = Linavo1().ViewHistoryDepth();
    const bool backToStart = depth == 0 && viewDepth_ > 0;
    if (depth > 0 && viewDepth_ == 0) spanBeforeViews_ = chartView_->FollowSpan();
    viewDepth_ = depth;
    // Outside a run no fit moves the view, so there is nothing to hold.
    if (workflow_->Measuring()) {
        if (backToStart) chartView_->SetFollowSpan(spanBeforeViews_);
        HoldView(!backToStart);
        if (backToStart) chartView_->Fit();
    }
    ShowPointerReadout();
}

void TForm1::Linavo1MouseMoveInChart(bool inChart, double x, double y)
{
    pointerInPlot_ = inChart && std::isfinite(x) && std::isfinite(y);
    // Kept as a pixel: after a zoom, a pan or a new fit the same place of the
    // plot stands for another sample.
    if (pointerInPlot_) pointerPixel_ = Linavo1().WorldToPixel(1, x, y);
    ShowPointerReadout();
}

void TForm1::ShowPointerReadout()
{
    if (!pointerInPlot_) {
        pointerReadout_->clear();
        return;
    }
    double x = 0, y = 0;
    Linavo1().PixelToWorld(1, pointerPixel_.X, pointerPixel_.Y, x, y);
    const bool elapsed = remembered_.XAxis == XAxisChoice::ElapsedTime;
    if (review_) {
        // The run under review, not the last live one, is what the chart shows.
        const std::optional<SampleRecord> near = SampleNear(review_->Run, x);
        pointerReadout_->setText(near ? Q(SampleReadout(*near, elapsed, services_.Locale.DecimalSeparator))
                                      : QString());
        return;
    }
    pointerReadout_->setText(
        Q(SampleReadout(Measurement().Run(), x, elapsed, services_.Locale.DecimalSeparator)));
}

// "Save measurements"
void TForm1::Button1Click()
{
    if (review_) {
        services_.Ask().ShowMessage("The chart shows the saved run " + review_->Name +
                                    ": it is in its file already. Start a measurement to save a new run.");
        return;
    }
    if (!workflow_->HasMeasurement()) {
        services_.Ask().ShowMessage(kNothingToSave);
        return;
    }
    SaveDialogOptions options = SaveDialog1Settings();
    options.Filter = kMeasurementFilter;
    options.InitialDir = remembered_.MeasurementFolder;
    options.FileName = SuggestedName("dat");
    SaveDialogResult chosen = services_.Ask().SaveFile(options);
    if (!chosen.Accepted) return;
    if (chosen.FilterIndex == kCsvFilterIndex && !IsCsvName(chosen.FileName)) chosen.FileName += ".csv";
    workflow_->SaveMeasurements(chosen.FileName);
    remembered_.MeasurementFolder = FolderOf(chosen.FileName);
    SaveRememberedSettings();
}

bool TForm1::SaveRunWithDialog()
{
    const std::int32_t before = Measurement().SampleCount();
    try {
        Button1Click();
    } catch (const std::exception& e) {
        services_.Ask().ShowError(e.what());
        return false;
    }
    // Saved when nothing is left unsaved (the dialog may have been cancelled).
    return !workflow_->HasUnsavedSamples() && Measurement().SampleCount() == before;
}

void TForm1::QuitKeepingRun()
{
    // Nobody is there to answer: the run stays in the recovery file and is
    // offered at the next start.
    quitKeepingRun_ = true;
    // A question left open would keep the program waiting for an answer.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (!modal->close()) break;
    }
    close();
}

// "Save picture"
void TForm1::Button2Click()
{
    const std::string written = SaveChartPicture(Linavo1(), remembered_.PictureFolder, SuggestedName("wmf"),
                                                 PictureSummaryLines(), remembered_.ToleranceUs);
    if (written.empty()) return;
    remembered_.PictureFolder = FolderOf(written);
    SaveRememberedSettings();
}

void TForm1::Button_DeviceClick()
{
    const std::vector<SerialDevice> devices = ListSerialDevices(setup_.DeviceRoots);
    const int com = ui_->RadioGroup1_COM2->isChecked() ? 2 : 1;
    DeviceDialogOptions options;
    options.ComNumber = com;
    for (const SerialDevice& d : devices) {
        if (d.StablePath() == services_.Ports.Path(com) || d.Path == services_.Ports.Path(com))
            options.Selected = static_cast<int>(options.Items.size());
        options.Items.push_back(d.Description());
    }
    const DeviceDialogResult chosen = services_.Ask().ChooseDevice(options);
    if (!chosen.Accepted || chosen.Item < 0 || chosen.Item >= static_cast<int>(devices.size())) return;
    const int target = chosen.ComNumber == 2 ? 2 : 1;
    const std::string path = devices[chosen.Item].StablePath();
    services_.Ports.SetPath(target, path);
    remembered_.SetDevice(target, path);
    ShowPortDevices();
    // The port is opened again on its new device, as choosing it does.
    QAbstractButton* radio = target == 2 ? ui_->RadioGroup1_COM2 : ui_->RadioGroup1_COM1;
    radio->setChecked(true);
    RadioGroup1Click(target - 1);
    SaveRememberedSettings();
}

// ---- chart display ---------------------------------------------------------

TLinavo& TForm1::Linavo1()
{
    return ui_->Linavo1->Chart();
}

QImage TForm1::Snapshot()
{
    return grab().toImage();
}

} // namespace zyntra
