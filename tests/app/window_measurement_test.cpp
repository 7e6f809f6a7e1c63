// The sync measurement through the window's handlers against the simulated
// box; ticks are driven by calling the tick handler, not by waiting.
#include "app/core/atomic_file.h"
#include "chart/linavo.h"
#include "device/port_status.h"
#include "no_dac_override.h"
#include "run_lines.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include <filesystem>

namespace zyntra {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WindowFixture;

// Before every test the fixture opens the window's port and insists on "Status: OK", so each test
// starts with a live link to the simulated box and can go straight to the start button.
class WindowMeasurement : public WindowFixture
{
  protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Open();
        ASSERT_EQ(PortStatus(), "Status: OK");
    }
    // Each round queues the tick handler on the window's thread, then waits for the exchange it
    // started, so one call of Tick(n) yields n samples in order, or n missed ones when the box
    // stays silent.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            form->Dispatch([this] { form->Timer1Timer(); });
            form->FinishExchanges(); // the tick's read runs off the window's thread
        }
    }
    // Arguments come as x low, y low, x high, y high, and each is checked against scale 1 of the
    // chart within 1e-9.
    void ExpectRange(double xLow, double yLow, double xHigh, double yHigh)
    {
        TLinavo& chart = form->Linavo1();
        EXPECT_NEAR(chart.ScaleX(1).RangeLow(), xLow, 1e-9);
        EXPECT_NEAR(chart.ScaleX(1).RangeHigh(), xHigh, 1e-9);
        EXPECT_NEAR(chart.ScaleY(1).RangeLow(), yLow, 1e-9);
        EXPECT_NEAR(chart.ScaleY(1).RangeHigh(), yHigh, 1e-9);
    }
    // The current run's lines as text, each "number TAB value", in the order they were taken.
    std::vector<std::string> Lines() { return test::DatLines(form->Measurement().Run()); }
};

// The timer runs only between the two clicks, with a period of 1000 ms; before the first start the
// caption is spelled "Start measurement", after a stop "Start Measurement".
TEST_F(WindowMeasurement, StartAndStopCaptionsAndTimer)
{
    EXPECT_EQ(SwitchCaption(), "Start measurement");
    EXPECT_FALSE(form->Timer1().Enabled());
    EXPECT_EQ(form->Timer1().Interval(), 1000u);
    Ui().Button_Switch->click();
    EXPECT_EQ(SwitchCaption(), "Stop Measurement");
    EXPECT_TRUE(form->Timer1().Enabled());
    Ui().Button_Switch->click();
    EXPECT_EQ(SwitchCaption(), "Start Measurement");
    EXPECT_FALSE(form->Timer1().Enabled());
}

// The first sample adds a move-to and a line-to; each further sample adds one line-to, so two
// samples give three items.
TEST_F(WindowMeasurement, FirstAndSecondTickFitTheChart)
{
    box.SetSignalValues({-12, 8});
    Ui().Button_Switch->click();
    Tick();
    TLinavo& chart = form->Linavo1();
    ASSERT_EQ(chart.ItemCount(), 2);
    EXPECT_EQ(chart.Item(0).Kind, ikMoveTo);
    EXPECT_EQ(chart.Item(1).Kind, ikLineTo);
    EXPECT_EQ(chart.Item(1).Y, -12);
    EXPECT_EQ(Lines(), std::vector<std::string>{"0\t-12"});
    // With one sample the y span is zero, so the fit pads by 0.11 on each side: -12 becomes -12.11
    // to -11.89.
    ExpectRange(0, -12.11, 1, -11.89);

    Tick();
    EXPECT_EQ(chart.ItemCount(), 3);
    // Samples -12 and 8 span 20; a margin of 5 % of that, 1, on each side gives -13 to 9.
    ExpectRange(0, -13, 1, 9);
}

// The box's 16-bit readings come out signed: the two extremes stay -32768 and 32767 in the logged
// lines.
TEST_F(WindowMeasurement, ExtremeReadingsAreSigned)
{
    box.SetSignalValues({-32768, 32767});
    Ui().Button_Switch->click();
    Tick(2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0\t-32768", "1\t32767"}));
}

// Ticks without an answer log no line but still use up a sample number, so after two misses the
// next sample is number 3, not 1.
TEST_F(WindowMeasurement, SilentBoxLeavesGapsAndCountsThem)
{
    box.SetSignalValues({5});
    Ui().Button_Switch->click();
    Tick();
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    Tick(2);
    EXPECT_EQ(Ui().GroupBox1->title().toStdString(), "Sync Graph (2 samples missed)");
    box.SetFaults({});
    box.SetSignalValues({7});
    Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0\t5", "3\t7"}));
    TLinavo& chart = form->Linavo1();
    ASSERT_EQ(chart.ItemCount(), 4);
    EXPECT_EQ(chart.Item(2).Kind, ikMoveTo); // the line starts again after the gap
    EXPECT_EQ(chart.Item(2).X, 3);
    // A missed sample is never drawn as a zero.
    for (int i = 0; i < chart.ItemCount(); ++i)
        EXPECT_NE(chart.Item(i).Y, 0);

    // Stopping and starting again with unsaved lines asks the save question; Discard lets the new
    // run begin, and its caption drops the missed count.
    Ui().Button_Switch->click();
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Discard);
    Ui().Button_Switch->click(); // a new run counts afresh
    EXPECT_EQ(Ui().GroupBox1->title().toStdString(), "Sync Graph");
}

// On an empty chart a refit gives x 0 to 1 and y -0.11 to 0.11.
TEST_F(WindowMeasurement, DoubleClickRefitsTheView)
{
    form->Linavo1DblClick();
    ExpectRange(0, -0.11, 1, 0.11);

    box.SetSignalValues({10, 30});
    Ui().Button_Switch->click();
    Tick(2);
    form->Linavo1().SetLayerRange(0, -50, -50, 50, 50); // as a mouse zoom leaves it
    const QPointF inside(300, 100);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inside, Ui().Linavo1->mapToGlobal(inside),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A real double click on the chart widget refits as the handler does: 10 and 30 span 20, so y
    // is 9 to 31; the samples stay as they were.
    QApplication::sendEvent(Ui().Linavo1, &doubleClick);
    ExpectRange(0, 9, 1, 31);
    EXPECT_EQ(form->Measurement().SampleCount(), 2);
}

// The operator's zoom window, drawn with real mouse events on the chart.
class WindowZoom : public WindowMeasurement
{
  protected:
    // The buttons argument is the state after the event: held during a press or a drag, empty
    // after the release.
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* chart = Ui().Linavo1;
        QMouseEvent e(type, QPointF(pos), chart->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
    }
    // Press, drag, release, in that order, outline one zoom rectangle from one corner to the
    // other.
    void ZoomWindow(QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    std::string Caption() { return Ui().GroupBox1->title().toStdString(); }
    // The four ranges of scale 1, compared exactly by the defaulted equality.
    struct View
    {
        double xLow, xHigh, yLow, yHigh;
        friend bool operator==(const View&, const View&) = default;
    };
    View Current()
    {
        TLinavo& c = form->Linavo1();
        return {c.ScaleX(1).RangeLow(), c.ScaleX(1).RangeHigh(), c.ScaleY(1).RangeLow(),
                c.ScaleY(1).RangeHigh()};
    }
};

// The stored layout lets a left drag draw a zoom window; no override cursor is set during the
// drag, and the y range stays ascending although the drag runs down the screen.
TEST_F(WindowZoom, StoredLayoutDrawsZoomWindowsWithTheNormalCursor)
{
    TLinavo& chart = form->Linavo1();
    EXPECT_EQ(chart.MouseAction(), maZoomWindPos);
    EXPECT_TRUE(chart.MouseCursorFixed());
    box.SetSignalValues({10, 30, 20});
    Ui().Button_Switch->click();
    Tick(3);
    const View fitted = Current();
    Mouse(QEvent::MouseButtonPress, {200, 60}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {500, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Mouse(QEvent::MouseButtonRelease, {500, 200}, Qt::LeftButton, Qt::NoButton);
    const View zoomed = Current();
    EXPECT_LT(zoomed.xHigh - zoomed.xLow, fitted.xHigh - fitted.xLow);
    EXPECT_LT(zoomed.yLow, zoomed.yHigh) << "the axes keep their orientation";
}

// A zoom during a run holds the view and says so in the caption; new samples are still logged and
// drawn, five items for four samples.
TEST_F(WindowZoom, ZoomDuringARunHoldsTheViewUntilADoubleClick)
{
    box.SetSignalValues({10, 30, 20, 25, 15, 5});
    Ui().Button_Switch->click();
    Tick(2);
    EXPECT_EQ(Caption(), "Sync Graph");
    ZoomWindow({200, 60}, {500, 200});
    EXPECT_TRUE(form->ViewHeld());
    EXPECT_EQ(Caption(), "Sync Graph (view held: double click to follow)");
    const View held = Current();

    Tick(2);
    EXPECT_TRUE(Current() == held) << "samples do not move the held view";
    EXPECT_EQ(Lines().size(), 4u) << "but are still logged";
    EXPECT_EQ(form->Linavo1().ItemCount(), 5);

    // A second zoom inside the held view keeps holding.
    ZoomWindow({300, 100}, {400, 150});
    EXPECT_TRUE(form->ViewHeld());

    const QPointF inside(300, 100);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inside, Ui().Linavo1->mapToGlobal(inside),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Ui().Linavo1, &doubleClick);
    // The release that follows the double click must not start a new hold.
    Mouse(QEvent::MouseButtonRelease, {300, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(form->ViewHeld());
    EXPECT_EQ(Caption(), "Sync Graph");
    ExpectRange(0, 9, 3, 31); // samples 10, 30, 20, 25 and 5 % of 20 around them
    Tick();
    // A fifth sample, 15, widens x to 4; y stays at 9 to 31, as 15 lies within it.
    ExpectRange(0, 9, 4, 31);
}

TEST_F(WindowZoom, HeldViewIsSaidBesideMissedSamplesAndEndsWithTheRun)
{
    box.SetSignalValues({10, 30});
    Ui().Button_Switch->click();
    Tick(2);
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    Tick();
    ZoomWindow({200, 60}, {500, 200});
    // Both in one caption would not fit the group box: the hint moves to the
    // tool tip.
    EXPECT_EQ(Caption(), "Sync Graph (1 missed; view held)");
    EXPECT_EQ(Ui().GroupBox1->toolTip().toStdString(), "Double click the graph to follow the data again");
    // Each long caption, plus 20 pixels, must fit the group box's width in its font.
    const QFontMetrics metrics(Ui().GroupBox1->font());
    for (const QString& caption : {QStringLiteral("Sync Graph (view held: double click to follow)"),
                                   QStringLiteral("Sync Graph (100000 missed; view held)"),
                                   QStringLiteral("Sync Graph (following the last 5 minutes)"),
                                   QStringLiteral("Sync Graph (100000 missed; last 5 minutes)")})
        EXPECT_LE(metrics.horizontalAdvance(caption) + 20, Ui().GroupBox1->width()) << caption.toStdString();
    // Stopping the run ends the hold; the caption keeps only the missed count, and the tool tip is
    // cleared.
    Ui().Button_Switch->click();
    EXPECT_FALSE(form->ViewHeld());
    EXPECT_EQ(Caption(), "Sync Graph (1 sample missed)");
    EXPECT_TRUE(Ui().GroupBox1->toolTip().isEmpty());
    // Outside a run a zoom holds nothing: no fit would move the view.
    ZoomWindow({200, 60}, {500, 200});
    EXPECT_FALSE(form->ViewHeld());
    EXPECT_EQ(Caption(), "Sync Graph (1 sample missed)");
}

// The readout names the sample nearest to the pointer and the value measured
// for it, not the pointer's height, and follows the view without a move.
TEST_F(WindowZoom, PointerReadoutNamesTheNearestSampleAndItsValue)
{
    box.SetSignalValues({0, 100, -72});
    Ui().Button_Switch->click();
    Tick(3);
    TLinavo& chart = form->Linavo1();
    const TPoint p = chart.WorldToPixel(1, 1, 50); // halfway below sample 1
    Mouse(QEvent::MouseMove, {p.X, p.Y}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->PointerReadout(), "Sample 1   Offset 100 us");
    // At x 1.8 sample 2 is the nearest, so its value, -72, is named and not the pointer's -60.
    const TPoint q = chart.WorldToPixel(1, 1.8, -60);
    Mouse(QEvent::MouseMove, {q.X, q.Y}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->PointerReadout(), "Sample 2   Offset -72 us");

    // The same pixel over another view names another sample at once.
    chart.SetLayerRange(0, -1, -100, 0.5, 100);
    // With x now from -1 to 0.5, the pixel that was over sample 2 lies nearest sample 0; the
    // handler renames it without a mouse move.
    form->Linavo1ZoomPan();
    EXPECT_EQ(form->PointerReadout(), "Sample 0   Offset 0 us");
    form->Linavo1DblClick();
    EXPECT_EQ(form->PointerReadout(), "Sample 2   Offset -72 us");
    // A missed sample: the view follows it, and the readout with it.
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    // The missed sample 3 moves the followed view to take it in, so the same readout now has a
    // sample 3 to name.
    Tick();
    const TPoint r = chart.WorldToPixel(1, 3, 0);
    Mouse(QEvent::MouseMove, {r.X, r.Y}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->PointerReadout(), "Sample 3   missed");
    // At one sample per second, sample 3 reads as an elapsed 0:00:03.
    form->SetXAxis(XAxisChoice::ElapsedTime);
    EXPECT_EQ(form->PointerReadout(), "Elapsed 0:00:03   missed");
    form->SetXAxis(XAxisChoice::SampleNumber);

    // Pixel (10, 100) lies on the chart's rim, outside the plot, so nothing is named; leaving the
    // widget clears the readout as well.
    Mouse(QEvent::MouseMove, {10, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->PointerReadout(), "") << "over the rim";
    Mouse(QEvent::MouseMove, {p.X, p.Y}, Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Ui().Linavo1, &leave);
    EXPECT_EQ(form->PointerReadout(), "");
}

// Each line is saved as number, TAB and value with a CR LF ending; the dialog offers the dat, CSV
// and all-files filters, adds .dat, and asks before overwriting.
TEST_F(WindowMeasurement, SavedFileHoldsTheLinesByteForByte)
{
    TempDir dir;
    box.SetSignalValues({-12, -10, 3});
    Ui().Button_Switch->click();
    Tick(3);
    Ui().Button_Switch->click();
    dialogs.WillSaveAs(dir.File("run.dat"));
    Ui().Button1->click();
    EXPECT_TRUE(dialogs.Errors.empty());
    EXPECT_EQ(ReadFileBytes(dir.File("run.dat")), "0\t-12\r\n1\t-10\r\n2\t3\r\n");
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_EQ(dialogs.SaveRequests[0].Filter, "Dat files|*.dat|CSV files|*.csv|All files|*.*");
    EXPECT_EQ(dialogs.SaveRequests[0].DefaultExt, ".dat");
    EXPECT_TRUE(dialogs.SaveRequests[0].OverwritePrompt);

    // A new run saved at once writes an empty file over the old one.
    Ui().Button_Switch->click();
    dialogs.WillSaveAs(dir.File("run.dat"));
    Ui().Button1->click();
    EXPECT_TRUE(std::filesystem::exists(dir.File("run.dat")));
    EXPECT_EQ(std::filesystem::file_size(dir.File("run.dat")), 0u);

    // Cancelling the save dialog reports no error.
    dialogs.WillCancelSave();
    Ui().Button1->click();
    EXPECT_TRUE(dialogs.Errors.empty());
}

// Before any run, Save shows a message and never opens the file dialog.
TEST_F(WindowMeasurement, NothingToSaveBeforeAnyMeasurement)
{
    Ui().Button1->click();
    EXPECT_TRUE(dialogs.SaveRequests.empty());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find("no measurements to save"), std::string::npos);
}

// The directory is made read-only, so the file cannot be created; the earlier bytes and the run's
// lines survive, and the run goes on.
TEST_F(WindowMeasurement, FailedSaveKeepsTheEarlierFileAndTheLines)
{
    TempDir dir;
    const std::string path = dir.File("run.dat");
    test::WriteFileBytes(path, "earlier\r\n");
    box.SetSignalValues({4, 6});
    Ui().Button_Switch->click();
    Tick(2);
    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        test::NoDacOverride asUser;
        dialogs.WillSaveAs(path);
        Ui().Button1->click();
    }
    // The permissions are restored before the checks, so the second save can write and the
    // directory can be removed afterwards.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Cannot create file " + path + ": Permission denied"});
    EXPECT_EQ(ReadFileBytes(path), "earlier\r\n");
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_TRUE(form->Measurement().Measuring()); // the run goes on

    dialogs.WillSaveAs(path);
    Ui().Button1->click();
    EXPECT_EQ(ReadFileBytes(path), "0\t4\r\n1\t6\r\n");
}

// The second box is on COM2; after the switch the run and its timer go on, and the next sample,
// number 1, comes from the new box with 9.
TEST_F(WindowMeasurement, PortChangeDuringAMeasurementGoesOnOverTheNewPort)
{
    boxsim::BoxSimulator second;
    std::string error;
    ASSERT_TRUE(second.Start(&error)) << error;
    services.Ports.SetPath(2, second.DevicePath());
    box.SetSignalConstant(5);
    second.SetSignalConstant(9);
    Ui().Button_Switch->click();
    Tick();
    Ui().RadioGroup1_COM2->click();
    test::Settle(*form);
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_TRUE(form->Timer1().Enabled());
    EXPECT_TRUE(form->Measurement().Measuring());
    Tick();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"0\t5", "1\t9"}));
    form.reset(); // closes the port before the second box goes away
}

// With unsaved lines, closing asks the save question once; Discard lets close() succeed, and the
// port, the timer and the lines are all gone afterwards.
TEST_F(WindowMeasurement, ClosingDuringAMeasurementClosesThePort)
{
    Ui().Button_Switch->click();
    Tick();
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Discard);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.SaveQuestions.size(), 1u);
    EXPECT_FALSE(form->Workflow().PortOpen());
    EXPECT_FALSE(form->Timer1().Enabled());
    EXPECT_FALSE(form->Measurement().HasLines());
}

} // namespace
} // namespace zyntra
