// The window's review of saved runs and its views of the chart: opening a
// run (the menu's dialog, a file dropped on the window, one named on the
// command line), the zoom-out step and the presets of the chart's menu, and
// the sync tolerance with its lines, count, warning colour and beep.
#include "app/core/number_format.h"
#include "app/linavo_sync_chart.h"
#include "app/main_window.h"
#include "app/remembered_settings.h"
#include "app/run_chart.h"
#include "chart/linavo.h"
#include "chart/qt/linavo_widget.h"
#include "platform/dialogs.h"
#include "ui_form1.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QMetaObject>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace zyntra {

namespace {

constexpr const char* kOpenFilter = "Runs (*.dat *.csv *.txt)|*.dat;*.csv;*.txt|All files|*.*";

// The one file a drag carries, when it carries exactly one local file.
QString DraggedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// "2026-12-12 14:02" in the desktop's time zone.
std::string LocalMinutes(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

} // namespace

void TForm1::OpenMeasurementsClick()
{
    SaveDialogOptions options;
    options.Title = "Open measurements";
    options.Filter = kOpenFilter;
    options.InitialDir =
        remembered_.OpenFolder.empty() ? remembered_.MeasurementFolder : remembered_.OpenFolder;
    const SaveDialogResult chosen = services_.Ask().OpenFile(options);
    if (!chosen.Accepted || chosen.FileName.empty()) return;
    if (OpenRun(chosen.FileName)) {
        remembered_.OpenFolder = FolderOf(chosen.FileName);
        SaveRememberedSettings();
    }
}

bool TForm1::OpenRun(const std::string& path)
{
    if (workflow_->Measuring()) {
        services_.Ask().ShowMessage("A measurement is running: stop it before opening a saved run.");
        return false;
    }
    // Read first: a file that is refused leaves the chart as it is.
    RunReading reading = ReadRunFile(path);
    if (!reading.Ok) {
        services_.Ask().ShowError("Cannot open the run: " + reading.Error);
        return false;
    }
    if (!review_ && !MayDropRun("Opening a saved run replaces it on the chart.")) return false;
    HoldView(false);
    review_ =
        Review{QFileInfo(QString::fromStdString(path)).fileName().toStdString(), std::move(reading.Run)};
    TLinavo& chart = Linavo1();
    ForgetViews();
    DrawRun(chart, review_->Run.Records);
    RecountTolerance();
    ShowPreset(ChartPreset::WholeRun);
    ForgetViews();
    ShowGroupCaption();
    ShowSyncNumbers();
    if (!reading.Warning.empty()) services_.Ask().ShowMessage(reading.Warning);
    return true;
}

bool TForm1::MayReplaceReview()
{
    if (!review_) return true;
    if (services_.Ask().Confirm("The chart shows the saved run " + review_->Name +
                                ". A new measurement replaces it on the chart (the file stays as it is).\n"
                                "Start the measurement?") != DialogAnswer::Yes)
        return false;
    EndReview();
    return true;
}

void TForm1::EndReview()
{
    review_.reset();
    ForgetViews();
    tolerance_.Reset();
}

void TForm1::ShowPreset(ChartPreset preset)
{
    TLinavo& chart = Linavo1();
    // Samples before the latest one each view shows; 0: the whole run.
    const std::int32_t span = preset == ChartPreset::LastFiveMinutes ? 300
                              : preset == ChartPreset::LastHour      ? 3600
                                                                     : 0;
    if (workflow_->Measuring()) {
        // While measuring, a preset is a view that follows the data.
        if (chart.ItemCount() > 0) {
            if (chart.ViewHistoryDepth() == 0) spanBeforeViews_ = chartView_->FollowSpan();
            chart.PushView();
            viewDepth_ = chart.ViewHistoryDepth();
        }
        chartView_->SetFollowSpan(span);
        HoldView(false);
        chartView_->Fit();
        ShowPointerReadout();
        return;
    }
    double first = 0, last = 0;
    if (!DataSpan(chart, first, last)) return;
    if (review_) {
        first = 0;
        last = std::max<double>(last, review_->Run.SampleCount - 1);
    }
    chart.PushView();
    viewDepth_ = chart.ViewHistoryDepth();
    ShowSampleSpan(chart, span > 0 ? std::max(first, last - span) : first, last);
    ShowPointerReadout();
}

void TForm1::ForgetViews()
{
    Linavo1().ClearViewHistory();
    viewDepth_ = 0;
}

void TForm1::ZoomOutClick()
{
    Linavo1().ZoomOut();
}

void TForm1::SetToleranceUs(int limitUs)
{
    limitUs = std::clamp(limitUs, 0, kMaxToleranceUs);
    SetLimitLines(Linavo1(), limitUs);
    if (remembered_.ToleranceUs != limitUs) {
        remembered_.ToleranceUs = limitUs;
        SaveRememberedSettings();
    }
    RecountTolerance();
    ShowGroupCaption();
    ShowSyncNumbers();
}

void TForm1::SetToleranceBeep(bool on)
{
    if (remembered_.ToleranceBeep == on) return;
    remembered_.ToleranceBeep = on;
    if (beepAction_) beepAction_->setChecked(on);
    SaveRememberedSettings();
}

void TForm1::SetPictureSummary(bool on)
{
    if (remembered_.PictureSummary == on) return;
    remembered_.PictureSummary = on;
    if (summaryAction_) summaryAction_->setChecked(on);
    SaveRememberedSettings();
}

bool TForm1::ToleranceAlarm() const
{
    return tolerance_.Active() && tolerance_.LatestOutside();
}

void TForm1::RecountTolerance()
{
    tolerance_.SetLimitUs(remembered_.ToleranceUs);
    auto add = [this](const SampleRecord& r) {
        if (r.Ok) tolerance_.Add(r.Value);
    };
    if (review_) {
        for (const SampleRecord& r : review_->Run.Records)
            add(r);
    } else {
        // The live run is in its file: read back in pieces, not held whole.
        const RunStore& run = Measurement().Run();
        run.ForEach(0, run.Count(), add);
    }
}

void TForm1::WatchTolerance(const SampleEvent& sample)
{
    if (!sample.Ok) return;
    if (tolerance_.Add(sample.Value) && remembered_.ToleranceBeep) {
        ++toleranceBeeps_;
        QApplication::beep();
    }
}

std::vector<std::string> TForm1::PictureSummaryLines() const
{
    if (!review_ || !remembered_.PictureSummary) return {};
    return RunSummaryLines(review_->Run, review_->Name, remembered_.ToleranceUs);
}

void TForm1::AddReviewMenu()
{
    chartMenu_->addSeparator();
    QAction* zoomOut = chartMenu_->addAction(QStringLiteral("Zoom out\tBackspace"));
    connect(zoomOut, &QAction::triggered, this, [this] { Dispatch([this] { ZoomOutClick(); }); });
    const struct
    {
        const char* Caption;
        ChartPreset Preset;
    } presets[] = {{"Last 5 minutes", ChartPreset::LastFiveMinutes},
                   {"Last hour", ChartPreset::LastHour},
                   {"Whole run", ChartPreset::WholeRun}};
    for (const auto& p : presets) {
        const ChartPreset preset = p.Preset;
        connect(chartMenu_->addAction(QString::fromUtf8(p.Caption)), &QAction::triggered, this,
                [this, preset] { Dispatch([this, preset] { ShowPreset(preset); }); });
    }
    chartMenu_->addSeparator();
    QAction* tolerance = chartMenu_->addAction(QStringLiteral("Tolerance..."));
    connect(tolerance, &QAction::triggered, this, [this] {
        bool ok = false;
        const int value = QInputDialog::getInt(this, QStringLiteral("Tolerance"),
                                               QStringLiteral("Sync tolerance, +- microseconds (0: none):"),
                                               remembered_.ToleranceUs, 0, kMaxToleranceUs, 1, &ok);
        if (ok) Dispatch([this, value] { SetToleranceUs(value); });
    });
    beepAction_ = chartMenu_->addAction(QStringLiteral("Beep when the offset leaves the tolerance"));
    beepAction_->setCheckable(true);
    beepAction_->setChecked(remembered_.ToleranceBeep);
    connect(beepAction_, &QAction::toggled, this, [this](bool on) { SetToleranceBeep(on); });
    summaryAction_ = chartMenu_->addAction(QStringLiteral("Run summary under the caption in pictures"));
    summaryAction_->setCheckable(true);
    summaryAction_->setChecked(remembered_.PictureSummary);
    connect(summaryAction_, &QAction::toggled, this, [this](bool on) { SetPictureSummary(on); });
    chartMenu_->addSeparator();
    QAction* open = chartMenu_->addAction(QStringLiteral("Open measurements...\tCtrl+O"));
    connect(open, &QAction::triggered, this, [this] { Dispatch([this] { OpenMeasurementsClick(); }); });

    // The X axis's choices are told apart by their data; these have none.
    for (QAction* action : chartMenu_->actions())
        if (!action->data().isValid()) action->setData(-1);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(shortcut, &QShortcut::activated, this, [this] { Dispatch([this] { OpenMeasurementsClick(); }); });
    setAcceptDrops(true);
    SetLimitLines(Linavo1(), remembered_.ToleranceUs);
    tolerance_.SetLimitUs(remembered_.ToleranceUs);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString file = DraggedFile(event->mimeData());
    if (file.isEmpty()) return;
    event->acceptProposedAction();
    // The drag's source waits for the drop to end: the file is opened (and
    // any question asked) once it has.
    const std::string path = file.toStdString();
    QMetaObject::invokeMethod(
        this, [this, path] { Dispatch([this, path] { OpenRun(path); }); }, Qt::QueuedConnection);
}

namespace {

// What the caption of a run under review says after the file's name: when
// it ran (or was saved), and its samples.
std::vector<std::string> CaptionParts(const LoadedRun& run)
{
    std::vector<std::string> parts;
    if (run.StartMs)
        parts.push_back(LocalMinutes(*run.StartMs));
    else if (run.SavedMs)
        parts.push_back("saved " + LocalMinutes(*run.SavedMs));
    parts.push_back(GroupedCount(run.SampleCount) + (run.SampleCount == 1 ? " sample" : " samples"));
    return parts;
}

QString Joined(const QString& name, const std::vector<std::string>& parts)
{
    QString text = name;
    for (const std::string& part : parts)
        text += QStringLiteral(", ") + QString::fromStdString(part);
    return text;
}

} // namespace

// The caption of "Sync Graph" for a run under review.
std::string ReviewCaption(const std::string& name, const LoadedRun& run)
{
    return "Sync Graph: " + Joined(QString::fromStdString(name), CaptionParts(run)).toStdString();
}

QString FitReviewCaption(const std::string& name, const LoadedRun& run, const QFontMetrics& metrics, int room)
{
    // The file's name is what tells runs apart: it is shortened in its
    // middle (its start and its extension stay) before it goes, and it goes
    // last. Before that the caption gives up, in turn, the group's own name,
    // when the run ran and its samples, each whole: a number is shown whole
    // or not at all. The tool tip holds the whole caption.
    constexpr int kLeastNameChars = 8;
    const QString fullName = QString::fromStdString(name);
    const std::vector<std::string> parts = CaptionParts(run);
    const QString prefix = QStringLiteral("Sync Graph: ");
    const struct
    {
        bool Prefix;
        std::size_t Parts;
    } forms[] = {{true, parts.size()}, {false, parts.size()}, {false, 1}, {false, 0}};
    for (const auto& form : forms) {
        const std::vector<std::string> kept(
            parts.end() - static_cast<std::ptrdiff_t>(std::min(form.Parts, parts.size())), parts.end());
        const QString lead = form.Prefix ? prefix : QString();
        const QString whole = lead + Joined(fullName, kept);
        if (metrics.horizontalAdvance(whole) <= room) return whole;
        // The room the rest leaves for the name; elided, it must still be
        // recognisable.
        const int nameRoom = room - metrics.horizontalAdvance(lead + Joined(QString(), kept));
        const QString elided = metrics.elidedText(fullName, Qt::ElideMiddle, std::max(0, nameRoom));
        const bool last = form.Parts == 0;
        if (!elided.isEmpty() && (last || elided.size() - 1 >= kLeastNameChars)) {
            const QString shown = lead + Joined(elided, kept);
            if (metrics.horizontalAdvance(shown) <= room) return shown;
        }
    }
    return QString();
}

} // namespace zyntra
