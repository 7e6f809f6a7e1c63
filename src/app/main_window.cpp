#include "app/main_window.h"

#include "app/core/config_variables.h"
#include "app/core/number_format.h"
#include "app/linavo_sync_chart.h"
#include "app/picture_saving.h"
#include "app/stored_settings.h"
#include "chart/linavo.h"
#include "chart/qt/linavo_widget.h"
#include "device/serial_line.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/timer.h"
#include "serial/serialdrv.h"
#include "ui_form1.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zyntra {

TForm1* Form1 = nullptr;

namespace {

QColor ToQt(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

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

constexpr const char* kNothingToSave = "There are no measurements to save yet: start a measurement first.";

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>())
{
    Form1 = this;
    ui_->setupUi(this);
    pointerReadout_ = new QLabel(this);
    pointerReadout_->setObjectName(QStringLiteral("PointerReadout"));
    const QRect chart = ui_->Linavo1->geometry();
    pointerReadout_->setGeometry(chart.right() - 300, 1, 300, chart.top() - 2);
    pointerReadout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chartView_ = std::make_unique<LinavoSyncChart>(Linavo1());
    workflow_ = std::make_unique<zyntra::Workflow>(LineLink(), *chartView_);
    serialPortDriver1_ = std::make_unique<TSerialPortDriver>();
    ApplyStoredSettings();
    WireEvents();
    Dispatch([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (!closed_) FormClose();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::ApplyStoredSettings()
{
    // The form file gives a top-level window only its size; the stored
    // position is applied here.
    move(200, 191);
    setFont(StoredFont(font()));
    // Colours of the layout: the window in the button face colour, the status
    // label bold black on the menu colour.
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, ToQt(clBtnFace));
    setPalette(windowPalette);
    QPalette labelPalette = ui_->Label1->palette();
    labelPalette.setColor(QPalette::Window, ToQt(clMenu));
    labelPalette.setColor(QPalette::WindowText, ToQt(clBlack));
    ui_->Label1->setPalette(labelPalette);
    // Group captions sit on the frame line, where the layout's positions
    // expect them.
    setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 3px;"
                       " margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; }"));
    // Labels take the size of their text, as the layout's labels do.
    for (QLabel* label : {ui_->Label1, ui_->Label17, ui_->Label18})
        label->adjustSize();
    ui_->ComboBox_E2PROM->setCurrentIndex(-1);
    editTypedLimit_ = ui_->Edit_E2PROM->maxLength();

    ApplyLinavo1Settings(Linavo1());
    ApplySerialPortDriver1Settings(*serialPortDriver1_);
    ApplyTimer1Settings(Timer1());
}

void TForm1::WireEvents()
{
    connect(ui_->RadioGroup1_COM1, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { RadioGroup1Click(0); }); });
    connect(ui_->RadioGroup1_COM2, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { RadioGroup1Click(1); }); });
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
    connect(ui_->Button_Working, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { Button_WorkingClick(); }); });
    connect(ui_->Button_Switch, &QAbstractButton::clicked, this,
            [this] { Dispatch([this] { Button_SwitchClick(); }); });
    connect(ui_->Button1, &QAbstractButton::clicked, this, [this] { Dispatch([this] { Button1Click(); }); });
    connect(ui_->Button2, &QAbstractButton::clicked, this, [this] { Dispatch([this] { Button2Click(); }); });
    Timer1().OnTimer = [this] { Dispatch([this] { Timer1Timer(); }); };
    workflow_->OnSample = [this](const SampleEvent& sample) {
        if (!sample.Ok) ShowGroupCaption();
    };
    Linavo1().OnDblClick = [this](TObject*) { Dispatch([this] { Linavo1DblClick(); }); };
    Linavo1().OnZoomPan = [this](TObject*) { Dispatch([this] { Linavo1ZoomPan(); }); };
    Linavo1().OnMouseMoveInChart = [this](TObject*, bool inChart, TShiftState, double x, double y) {
        Linavo1MouseMoveInChart(inChart, x, y);
    };
    Linavo1().OnMouseLeave = [this](TObject*) { pointerReadout_->clear(); };
}

void TForm1::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        AppDialogs().ShowError(e.what());
    }
}

void TForm1::SetStatus(const std::string& text)
{
    ui_->Label1->setText(Q(text));
    ui_->Label1->adjustSize();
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

void TForm1::ShowGroupCaption()
{
    QStringList notes;
    const std::int32_t missed = Measurement().MissedCount();
    if (missed != 0)
        notes << QStringLiteral("%1 %2 missed")
                     .arg(missed)
                     .arg(missed == 1 ? QStringLiteral("sample") : QStringLiteral("samples"));
    if (chartView_->ViewHeld()) notes << QStringLiteral("view held: double click to follow");
    ui_->GroupBox1->setTitle(notes.isEmpty() ? QStringLiteral("Sync Graph")
                                             : QStringLiteral("Sync Graph (%1)").arg(notes.join("; ")));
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
    const bool opened = StartupOpen(
        index, [this](const std::string& text) { SetStatus(text); },
        [this](const std::string& comDeviceName) {
            // The component leaves the port configured for the program's own
            // open and is not needed afterwards.
            if (serialPortDriver1_->Connected()) serialPortDriver1_->Disconnect();
            serialPortDriver1_->SetPortName(comDeviceName);
            serialPortDriver1_->Connect();
            serialPortDriver1_->Disconnect();
            serialPortDriver1_.reset();
        });
    serialPortDriver1_.reset();
    if (!opened) return;
    Measurement().Reset();
    Timer1().SetEnabled(false);
    ShowGroupCaption();
}

void TForm1::RadioGroup1Click(int itemIndex)
{
    ChangePort(itemIndex, [this](const std::string& text) { SetStatus(text); });
}

void TForm1::FormClose()
{
    closed_ = true;
    Timer1().SetEnabled(false);
    CloseLine();
    Measurement().ReleaseLines();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Dispatch([this] { FormClose(); });
    QWidget::closeEvent(event);
}

// ---- configuration variables -----------------------------------------------

// The three handlers of "Read/Write to E2PROM" forward to the workflow and
// show its outcome.

// The variable list: reads the chosen variable.
void TForm1::ComboBox_E2PROMChange()
{
    SetE2promStatus("");
    const VariableReading reading = workflow_->ReadVariable(ui_->ComboBox_E2PROM->currentIndex());
    if (!reading.Variable) return;
    if (reading.Variable->ReadNote) SetE2promStatus(reading.Variable->ReadNote);
    SetEditText(reading.Text);
}

// "Write to E2PROM"
void TForm1::Button_E2PROMClick()
{
    SetE2promStatus("");
    const std::string text = ui_->Edit_E2PROM->text().toStdString();
    ShowWriteOutcome(workflow_->WriteVariable(ui_->ComboBox_E2PROM->currentIndex(), text, [](const ConfigVariable&) {
        return AppDialogs().Confirm(kConfirmWrite) == DialogAnswer::Yes;
    }));
}

void TForm1::ShowWriteOutcome(const WriteOutcome& outcome)
{
    switch (outcome.Status) {
    case WriteStatus::NoVariable:
    case WriteStatus::Declined:
        return;
    case WriteStatus::OutOfRange:
        // Nothing was sent, so the line is not to blame.
        if (outcome.Variable->Refusal == VarRefusal::Message)
            AppDialogs().ShowMessage(outcome.Variable->RefusalMessage);
        else
            SetEditText(kReadError);
        SetE2promStatus(kValueOutOfRange);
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
    SetE2promStatus(workflow_->CopyE2promToWorking().Ok() ? kValuesCopied : kCommError);
}

// ---- sync measurement ------------------------------------------------------

// "Start measurement" / "Stop Measurement"
void TForm1::Button_SwitchClick()
{
    if (workflow_->Measuring()) {
        workflow_->Stop();
        ui_->Button_Switch->setText(QStringLiteral("Start Measurement"));
        // Nothing follows the data any more: the view is simply where it is.
        HoldView(false);
    } else {
        HoldView(false);
        workflow_->Start();
        ui_->Button_Switch->setText(QStringLiteral("Stop Measurement"));
        ShowGroupCaption();
    }
}

// The measurement timer's tick: one sample.
void TForm1::Timer1Timer()
{
    workflow_->Tick();
}

// Double click on the chart: fit the view to the data again.
void TForm1::Linavo1DblClick()
{
    HoldView(false);
    chartView_->Fit();
}

// The operator zoomed or panned: during a run the view stays there.
void TForm1::Linavo1ZoomPan()
{
    // Outside a run no fit moves the view, so there is nothing to hold.
    if (workflow_->Measuring()) HoldView(true);
}

void TForm1::Linavo1MouseMoveInChart(bool inChart, double x, double y)
{
    if (!inChart || !std::isfinite(x) || !std::isfinite(y)) {
        pointerReadout_->clear();
        return;
    }
    // Samples are whole seconds and whole microseconds; a tenth shows where
    // the pointer lies between two values of a deep zoom. Adding zero turns
    // a negative zero into "0".
    const double sample = std::round(x) + 0.0;
    const double offset = std::round(y * 10) / 10 + 0.0;
    pointerReadout_->setText(
        QString::fromStdString("Sample " + FormatGeneral(sample) + "   Offset " + FormatGeneral(offset) + " us"));
}

// "Save measurements"
void TForm1::Button1Click()
{
    if (!workflow_->HasMeasurement()) {
        AppDialogs().ShowMessage(kNothingToSave);
        return;
    }
    const SaveDialogResult chosen = AppDialogs().SaveFile(SaveDialog1Settings());
    if (!chosen.Accepted) return;
    workflow_->SaveMeasurements(chosen.FileName);
}

// "Save picture"
void TForm1::Button2Click()
{
    SaveChartPicture(Linavo1());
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
