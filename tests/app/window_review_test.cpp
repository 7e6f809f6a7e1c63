// The window with a saved run under review and the sync tolerance, through
// its handlers against the simulated box with scripted dialogs: opening a
// run (and refusing what is no run), a measurement that would replace it,
// the chart's views, the count outside the tolerance with its alarm, and the
// picture of a run that says what it shows.
#include "app/core/run_files.h"
#include "app/program.h"
#include "chart/linavo.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QAction>
#include <QDateTime>
#include <QImage>
#include <QMenu>
#include <QSettings>

namespace zyntra {
namespace {

using test::TempDir;
using test::WindowFixture;

constexpr std::int64_t kStart = 1797084151250; // 2026-12-12T14:02:31.250Z

class WindowReview : public WindowFixture
{
  protected:
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            form->Dispatch([this] { form->Timer1Timer(); });
            form->FinishExchanges();
        }
    }
    // Two hours of samples: 0 us for the first, 100 us for the second, with
    // sample 10 missed.
    std::string TwoHourCsv()
    {
        std::string text = std::string(kCsvHeader) + "\r\n";
        for (int n = 0; n < 7200; ++n)
            text += CsvRow({n, kStart + n * 1000, n != 10, n < 3600 ? 0.0 : 100.0}) + "\r\n";
        const std::string path = dir.File("run.csv");
        test::WriteFileBytes(path, text);
        return path;
    }
    std::string Caption() { return Ui().GroupBox1->title().toStdString(); }
    // A reviewed run's caption as a whole; the group shows as much as fits.
    std::string WholeCaption() { return Ui().GroupBox1->toolTip().toStdString(); }
    double XLow() { return form->Linavo1().ScaleX(1).RangeLow(); }
    double XHigh() { return form->Linavo1().ScaleX(1).RangeHigh(); }

    TempDir dir;
};

TEST_F(WindowReview, AnOpenedRunIsShownWholeWithItsCaptionAndNumbers)
{
    Open();
    dialogs.OpenAnswers.push_back({true, TwoHourCsv(), 1});
    form->OpenMeasurementsClick();
    ASSERT_TRUE(form->Reviewing()) << (dialogs.Errors.empty() ? "" : dialogs.Errors.back());
    const std::string started =
        QDateTime::fromMSecsSinceEpoch(kStart).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    EXPECT_EQ(WholeCaption(), "Sync Graph: run.csv, " + started + ", 7,200 samples");
    EXPECT_EQ(Caption(), "run.csv, " + started + ", 7,200 samples");
    EXPECT_EQ(form->SyncNumbersText(), "Mean 50   SD 50   Min 0   Max 100   Missed 1");
    // The whole run: two lines (the gap at 10) of 7,199 samples.
    EXPECT_EQ(form->Linavo1().ItemCount(), 7199 + 2);
    EXPECT_EQ(XLow(), 0);
    EXPECT_EQ(XHigh(), 7199);

    // The menu's views, and back step by step.
    form->ShowPreset(TForm1::ChartPreset::LastFiveMinutes);
    EXPECT_EQ(XLow(), 6899);
    EXPECT_EQ(XHigh(), 7199);
    form->ShowPreset(TForm1::ChartPreset::LastHour);
    EXPECT_EQ(XLow(), 3599);
    form->ZoomOutClick();
    EXPECT_EQ(XLow(), 6899);
    form->ZoomOutClick();
    EXPECT_EQ(XLow(), 0);
    // The readout names the reviewed run's samples, missed ones too.
    form->ShowPreset(TForm1::ChartPreset::LastFiveMinutes);
    form->Linavo1MouseMoveInChart(true, 7000.1, 50);
    EXPECT_EQ(form->PointerReadout(), "Sample 7000   Offset 100 us");
    form->Linavo1().SetLayerRange(0, 0, -10, 40, 110);
    form->Linavo1MouseMoveInChart(true, 10, 50);
    EXPECT_EQ(form->PointerReadout(), "Sample 10   missed");
    // A double click shows the whole run again.
    form->ShowPreset(TForm1::ChartPreset::LastFiveMinutes);
    form->Linavo1DblClick();
    EXPECT_EQ(XLow(), 0);
    EXPECT_EQ(XHigh(), 7199);
    EXPECT_EQ(form->Linavo1().ViewHistoryDepth(), 0);
}

TEST_F(WindowReview, AFileThatIsNoRunIsRefusedAndTheChartStays)
{
    Open();
    ASSERT_TRUE(form->OpenRun(TwoHourCsv()));
    const std::string caption = Caption();
    const std::string bad = dir.File("bad.dat");
    test::WriteFileBytes(bad, "0\t1\r\n1\t2\t3\r\n2\t5\r\n");
    EXPECT_FALSE(form->OpenRun(bad));
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(
        dialogs.Errors[0],
        "Cannot open the run: bad.dat, line 2: 3 fields where a measurement line (number TAB offset) has 2");
    EXPECT_EQ(Caption(), caption);
    EXPECT_EQ(form->Linavo1().ItemCount(), 7201);

    // A last line cut short: the rest is shown, and the window says so.
    const std::string cut = dir.File("cut.dat");
    test::WriteFileBytes(cut, "0\t1\r\n1\t2\r\n2\t-1");
    ASSERT_TRUE(form->OpenRun(cut));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("cut.dat, line 3: the line has no end"), std::string::npos);
    EXPECT_NE(WholeCaption().find("Sync Graph: cut.dat, saved "), std::string::npos);
    EXPECT_NE(WholeCaption().find(", 2 samples"), std::string::npos);
}

TEST_F(WindowReview, AMeasurementAsksBeforeReplacingTheRunUnderReview)
{
    Open();
    ASSERT_TRUE(form->OpenRun(TwoHourCsv()));
    dialogs.Answers.push_back(DialogAnswer::No);
    Ui().Button_Switch->click();
    EXPECT_FALSE(form->Workflow().Measuring());
    EXPECT_TRUE(form->Reviewing());
    ASSERT_EQ(dialogs.Confirmations.size(), 1u);
    EXPECT_NE(dialogs.Confirmations[0].find("saved run run.csv"), std::string::npos);
    dialogs.Answers.push_back(DialogAnswer::Yes);
    Ui().Button_Switch->click();
    EXPECT_TRUE(form->Workflow().Measuring());
    EXPECT_FALSE(form->Reviewing());
    EXPECT_EQ(form->Linavo1().ItemCount(), 0);
    // While measuring, no run is opened over the live one.
    EXPECT_FALSE(form->OpenRun(TwoHourCsv()));
    EXPECT_NE(dialogs.Messages.back().find("stop it before opening"), std::string::npos);
}

// A live run longer than an hour: the chart holds all of it, the view
// follows the last hour and says so, the presets choose what it follows,
// and zooming out step by step comes back to following the last hour.
TEST_F(WindowReview, ALiveRunStaysWholeOnTheChartWhileTheViewFollowsItsLastHour)
{
    box.SetSignalValues({5});
    Open();
    Ui().Button_Switch->click();
    // Over an hour of samples at once, as the ticks would have taken them.
    for (int n = 0; n < 4000; ++n)
        form->Measurement().Sample(true, static_cast<std::uint16_t>(n % 100));
    Tick(); // sample 4000, read from the box
    ASSERT_EQ(form->Measurement().SampleCount(), 4001);
    EXPECT_EQ(form->Linavo1().ItemCount(), 4001 + 1);
    EXPECT_EQ(XLow(), 400);
    EXPECT_EQ(XHigh(), 4000);
    EXPECT_EQ(Caption(), "Sync Graph (following the last hour)");

    const struct
    {
        TForm1::ChartPreset Preset;
        double XLow;
        const char* Caption;
    } presets[] = {
        {TForm1::ChartPreset::WholeRun, 0, "Sync Graph"},
        {TForm1::ChartPreset::LastFiveMinutes, 4002 - 300, "Sync Graph (following the last 5 minutes)"},
    };
    std::int32_t last = 4000;
    for (const auto& p : presets) {
        form->ShowPreset(p.Preset);
        Tick(); // the view follows the next sample
        ++last;
        SCOPED_TRACE(p.Caption);
        EXPECT_FALSE(form->ViewHeld());
        EXPECT_EQ(XLow(), p.XLow);
        EXPECT_EQ(XHigh(), last);
        EXPECT_EQ(Caption(), p.Caption);
    }
    // Back a step: the view the whole run showed, held there.
    form->ZoomOutClick();
    EXPECT_TRUE(form->ViewHeld());
    EXPECT_EQ(XLow(), 0);
    EXPECT_EQ(XHigh(), 4001);
    EXPECT_EQ(Caption(), "Sync Graph (view held: double click to follow)");
    // Back to the first step: following the last hour again.
    form->ZoomOutClick();
    EXPECT_FALSE(form->ViewHeld());
    EXPECT_EQ(XLow(), last - 3600);
    EXPECT_EQ(XHigh(), last);
    EXPECT_EQ(Caption(), "Sync Graph (following the last hour)");
    // The run is never cut to fit the view.
    EXPECT_EQ(form->Linavo1().ItemCount(), last + 2);
}

TEST_F(WindowReview, ToleranceCountsOutsideAlarmsOncePerExcursionAndIsRemembered)
{
    const std::string samples = dir.File("samples.txt");
    test::WriteFileBytes(samples, "0\n60\n70\n0\n-80\n10\n");
    std::string error;
    ASSERT_TRUE(box.LoadSignalFile(samples, &error)) << error;
    QSettings store(QString::fromStdString(dir.File("settings.conf")), QSettings::IniFormat);
    WindowSetup setup;
    setup.Store = &store;
    form = std::make_unique<TForm1>(services, nullptr, setup);
    form->SetToleranceUs(50);
    form->SetToleranceBeep(true);
    Settle(); // "Start measurement" waits for the port's open
    Ui().Button_Switch->click();
    const struct
    {
        bool Alarm;
        int Beeps;
        const char* Outside;
    } ticks[] = {
        {false, 0, "Outside +-50 us: 0 (0 %)"},    {true, 1, "Outside +-50 us: 1 (50.00 %)"},
        {true, 1, "Outside +-50 us: 2 (66.67 %)"}, {false, 1, "Outside +-50 us: 2 (50.00 %)"},
        {true, 2, "Outside +-50 us: 3 (60.00 %)"}, {false, 2, "Outside +-50 us: 3 (50.00 %)"},
    };
    for (const auto& t : ticks) {
        Tick();
        SCOPED_TRACE(form->SyncNumbersText());
        EXPECT_EQ(form->ToleranceAlarm(), t.Alarm);
        EXPECT_EQ(form->ToleranceBeeps(), t.Beeps);
        EXPECT_NE(form->SyncNumbersText().find(t.Outside), std::string::npos);
        const QColor caption = Ui().GroupBox1->palette().color(QPalette::WindowText);
        EXPECT_EQ(caption == QColor(0xC0, 0, 0), t.Alarm);
    }
    form.reset();
    form = std::make_unique<TForm1>(services, nullptr, setup);
    EXPECT_EQ(form->ToleranceUs(), 50);
    EXPECT_TRUE(form->Remembered().ToleranceBeep);
}

TEST_F(WindowReview, APictureOfARunCarriesItsSummary)
{
    Open();
    ASSERT_TRUE(form->OpenRun(TwoHourCsv()));
    form->SetToleranceUs(50);
    const struct
    {
        bool Summary;
        bool Taller;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        form->SetPictureSummary(c.Summary);
        const std::string png = dir.File(c.Summary ? "with.png" : "without.png");
        dialogs.SaveAnswers.push_back({true, png, 4});
        Ui().Button2->click();
        const QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), form->Linavo1().Width());
        EXPECT_EQ(image.height() > form->Linavo1().Height(), c.Taller);
    }
}

TEST_F(WindowReview, TheChartMenuOffersTheViewsAndTheToleranceAndKeepsItsChecks)
{
    Open();
    form->SetToleranceBeep(true);
    std::vector<std::string> captions;
    for (QAction* a : form->ChartMenu()->actions())
        if (!a->isSeparator()) captions.push_back(a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"X axis: sample numbers", "X axis: elapsed time (hh:mm:ss)",
                                                  "Chart in the layout's colours", "Zoom out\tBackspace",
                                                  "Last 5 minutes", "Last hour", "Whole run", "Tolerance...",
                                                  "Beep when the offset leaves the tolerance",
                                                  "Run summary under the caption in pictures",
                                                  "Open measurements...\tCtrl+O"}));
    // Choosing the X axis leaves the other checks as they are.
    form->SetXAxis(XAxisChoice::ElapsedTime);
    form->SetXAxis(XAxisChoice::SampleNumber);
    int checked = 0;
    for (QAction* a : form->ChartMenu()->actions()) {
        if (a->text().startsWith(QStringLiteral("Run summary")) ||
            a->text().startsWith(QStringLiteral("Beep")))
            checked += a->isChecked();
    }
    EXPECT_EQ(checked, 2);
}

// The program opens a run named on its command line as soon as the window
// exists, while the port's open is still under way on the link's worker:
// the open's outcome leaves the run on the chart.
TEST_F(WindowReview, ARunOpenedBeforeThePortIsOpenStaysOnTheChart)
{
    form = std::make_unique<TForm1>(services);
    ASSERT_TRUE(form->OpenRun(TwoHourCsv()));
    Settle();
    EXPECT_TRUE(form->Workflow().PortOpen());
    EXPECT_TRUE(form->Reviewing());
    EXPECT_EQ(form->Linavo1().ItemCount(), 7199 + 2);
    EXPECT_EQ(XHigh(), 7199);
}

TEST_F(WindowReview, ARunNamedOnTheCommandLineIsOpened)
{
    std::string error;
    const auto options = ParseProgramOptions({"--simulate", "run.dat"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->RunFile, "run.dat");
    EXPECT_FALSE(ParseProgramOptions({"a.dat", "b.dat"}, error));
    EXPECT_EQ(error, "one run at a time, not also 'b.dat'");
}

} // namespace
} // namespace zyntra
