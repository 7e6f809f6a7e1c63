// The window for a day's work, through its handlers against the simulated
// box with scripted dialogs: no run lost on close or restart, a run left by a
// crash offered back, the numbers beside the graph, a link state that tells
// the truth, the file dialogs and the chart's X axis.
#include "app/core/run_files.h"
#include "chart/linavo.h"
#include "device/port_status.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QAction>
#include <QDateTime>
#include <QSettings>

#include <algorithm>
#include <cctype>

#include <cmath>
#include <set>

namespace zyntra {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WindowFixture;

constexpr std::int64_t kStart = 1797084151250; // 2026-12-12T14:02:31.250Z

class WindowDailyUse : public WindowFixture
{
  protected:
    // The window as the program makes it: with a recovery file.
    TForm1& OpenWithRecovery(QSettings* store = nullptr)
    {
        WindowSetup setup;
        setup.RecoveryPath = recovery;
        setup.Store = store;
        form = std::make_unique<TForm1>(services, nullptr, setup);
        test::Settle(*form);
        std::int64_t* now = &now_;
        form->Workflow().WallClock = [now] { return *now += 1000; };
        // Shown as the program shows it: a run left behind is offered then.
        form->show();
        QApplication::processEvents();
        return *form;
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            form->Dispatch([this] { form->Timer1Timer(); });
            form->FinishExchanges();
        }
    }
    // A stopped run of n samples, not saved.
    void RunAndStop(int n)
    {
        Ui().Button_Switch->click();
        Tick(n);
        Ui().Button_Switch->click();
    }

    TempDir dir;
    const std::string recovery = dir.File("state/zyntra-communicator/unsaved-run.txt");
    std::int64_t now_ = kStart - 2000;
};

struct QuestionCase
{
    const char* name;
    DialogAnswer answer;
    bool saveDialogAccepts; // for Save: whether a file name is then chosen
    bool goesOn;            // the window closes, or the new run starts
    bool fileWritten;
};

const QuestionCase kQuestionCases[] = {
    {"save", DialogAnswer::Save, true, true, true},
    {"save, then cancel the file dialog", DialogAnswer::Save, false, false, false},
    {"discard", DialogAnswer::Discard, false, true, false},
    {"cancel", DialogAnswer::Cancel, false, false, false},
};

// Scripts the operator's answer to the question and, after Save, to the
// file dialog; returns the file the run would be saved in.
std::string WillAnswerCase(test::ScriptedDialogs& dialogs, const TempDir& dir, const QuestionCase& c,
                           const std::string& prefix)
{
    dialogs.SaveQuestionAnswers.push_back(c.answer);
    const std::string file = dir.File(prefix + std::to_string(&c - kQuestionCases) + ".dat");
    if (c.answer == DialogAnswer::Save) {
        if (c.saveDialogAccepts)
            dialogs.WillSaveAs(file);
        else
            dialogs.WillCancelSave();
    }
    return file;
}

TEST_F(WindowDailyUse, ClosingWithAnUnsavedRunAsksSaveDiscardCancel)
{
    for (const auto& c : kQuestionCases) {
        SCOPED_TRACE(c.name);
        box.SetSignalValues({5, 6, 7});
        OpenWithRecovery();
        Ui().Button_Switch->click();
        Tick(3); // closing while measuring
        dialogs.SaveQuestions.clear();
        const std::string file = WillAnswerCase(dialogs, dir, c, "close-");
        EXPECT_EQ(form->close(), c.goesOn);
        ASSERT_EQ(dialogs.SaveQuestions.size(), 1u);
        EXPECT_NE(dialogs.SaveQuestions[0].find("3 samples"), std::string::npos) << dialogs.SaveQuestions[0];
        EXPECT_EQ(std::filesystem::exists(file), c.fileWritten);
        if (c.fileWritten) {
            EXPECT_EQ(ReadFileBytes(file), "0\t5\r\n1\t6\r\n2\t7\r\n");
        }
        // Kept for recovery exactly while the samples are neither saved nor discarded.
        EXPECT_EQ(ReadRecoveryFile(recovery).Found,
                  !c.goesOn || (!c.fileWritten && c.answer != DialogAnswer::Discard));
        // Cancel leaves the run going; Save ends it with the answer, also
        // when the file dialog is then cancelled.
        if (c.answer == DialogAnswer::Cancel) {
            EXPECT_TRUE(form->Workflow().Measuring()) << "a cancelled close must not stop the run";
        }
        if (c.answer == DialogAnswer::Save) {
            EXPECT_FALSE(form->Workflow().Measuring());
        }
        form.reset();
        RemoveRecoveryFile(recovery);
    }
    // Nothing unsaved: no question.
    OpenWithRecovery();
    dialogs.SaveQuestions.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.SaveQuestions.empty());
}

// The operator answers Save and leaves the file dialog open a long while:
// ticks fall due meanwhile, but the run ended with the answer, so the file
// holds every sample up to the save and the window closes.
TEST_F(WindowDailyUse, CloseThenSaveWithTheDialogOpenLongClosesWithEverySample)
{
    box.SetSignalValues({5, 6, 7, 8, 9, 10});
    OpenWithRecovery();
    Ui().Button_Switch->click();
    Tick(3);
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Save);
    const std::string file = dir.File("closing.dat");
    dialogs.WillSaveAs(file);
    dialogs.WhileSaveDialogOpen = [this] { Tick(3); }; // three seconds of the dialog
    EXPECT_TRUE(form->close());
    dialogs.WhileSaveDialogOpen = nullptr;
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Workflow().Measuring());
    EXPECT_EQ(form->Measurement().SampleCount(), 3);
    EXPECT_EQ(ReadFileBytes(file), "0\t5\r\n1\t6\r\n2\t7\r\n");
    EXPECT_FALSE(ReadRecoveryFile(recovery).Found) << "saved whole: nothing left to recover";
}

TEST_F(WindowDailyUse, StartingANewRunOverAnUnsavedOneAsks)
{
    for (const auto& c : kQuestionCases) {
        SCOPED_TRACE(c.name);
        box.SetSignalValues({-3, 4});
        OpenWithRecovery();
        RunAndStop(2);
        const std::string file = WillAnswerCase(dialogs, dir, c, "restart-");
        Ui().Button_Switch->click();
        EXPECT_EQ(form->Workflow().Measuring(), c.goesOn);
        EXPECT_EQ(form->Measurement().SampleCount(), c.goesOn ? 0 : 2)
            << "the old run must be kept when not started";
        EXPECT_EQ(std::filesystem::exists(file), c.fileWritten);
        if (c.fileWritten) {
            EXPECT_EQ(ReadFileBytes(file), "0\t-3\r\n1\t4\r\n");
        }
        EXPECT_TRUE(dialogs.SaveAnswers.empty());
        form.reset();
        RemoveRecoveryFile(recovery);
    }
    // A saved run is started over without a question.
    OpenWithRecovery();
    RunAndStop(1);
    dialogs.WillSaveAs(dir.File("saved.dat"));
    Ui().Button1->click();
    dialogs.SaveQuestions.clear();
    Ui().Button_Switch->click();
    EXPECT_TRUE(dialogs.SaveQuestions.empty());
    EXPECT_TRUE(form->Workflow().Measuring());
}

TEST_F(WindowDailyUse, ARunLeftByACrashIsOfferedBackAtTheNextStart)
{
    box.SetSignalValues({100, 101, 99});
    OpenWithRecovery();
    Ui().Button_Switch->click();
    Tick(3);
    // The program dies: no close, no question; the file is all that is left.
    form.reset();
    ASSERT_EQ(ReadRecoveryFile(recovery).Records.size(), 3u);

    // Cancel keeps it for later; Discard removes it; Save writes it and removes it.
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Cancel);
    OpenWithRecovery();
    ASSERT_EQ(dialogs.SaveQuestions.size(), 1u);
    EXPECT_NE(dialogs.SaveQuestions[0].find("3 samples"), std::string::npos) << dialogs.SaveQuestions[0];
    // A new run would take the file: it is offered again, and kept by not starting.
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Cancel);
    Ui().Button_Switch->click();
    EXPECT_EQ(dialogs.SaveQuestions.size(), 2u);
    EXPECT_FALSE(form->Workflow().Measuring());
    form.reset();
    EXPECT_EQ(ReadRecoveryFile(recovery).Records.size(), 3u);

    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Save);
    dialogs.SaveAnswers.push_back({true, dir.File("recovered"), 2}); // the CSV filter
    OpenWithRecovery();
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    // Named for when the run began, in local time.
    EXPECT_EQ(dialogs.SaveRequests[0].FileName, "sync-" +
                                                    QDateTime::fromMSecsSinceEpoch(kStart - 1000)
                                                        .toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
                                                        .toStdString() +
                                                    ".dat");
    EXPECT_EQ(ReadFileBytes(dir.File("recovered.csv")), "sample,time_utc,offset_us\r\n"
                                                        "0,2026-12-12 14:02:31.250,100\r\n"
                                                        "1,2026-12-12 14:02:32.250,101\r\n"
                                                        "2,2026-12-12 14:02:33.250,99\r\n");
    EXPECT_FALSE(ReadRecoveryFile(recovery).Found);
    form.reset();

    // Nothing left: nothing asked.
    dialogs.SaveQuestions.clear();
    OpenWithRecovery();
    EXPECT_TRUE(dialogs.SaveQuestions.empty());
}

TEST_F(WindowDailyUse, TheNumbersBesideTheGraphFollowEachTick)
{
    // A known sample file: mean 100, standard deviation sqrt(2.5).
    const std::string samples = dir.File("samples.txt");
    test::WriteFileBytes(samples, "# offsets in us\n100\n102\n98\n101\n99\n");
    std::string error;
    ASSERT_TRUE(box.LoadSignalFile(samples, &error)) << error;
    Open();
    EXPECT_EQ(form->SyncNumbersText(), "No samples   Missed 0");
    Ui().Button_Switch->click();
    Tick();
    EXPECT_EQ(form->SyncNumbersText(), "Latest 100 us   Mean 100   SD 0   Min 100   Max 100   Missed 0");
    Tick(4);
    EXPECT_EQ(form->SyncNumbersText(), "Latest 99 us   Mean 100   SD 1.6   Min 98   Max 102   Missed 0");
    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    Tick();
    EXPECT_EQ(form->SyncNumbersText(), "Latest missed   Mean 100   SD 1.6   Min 98   Max 102   Missed 1");
    box.SetFaults({});
    Ui().Button_Switch->click();
    dialogs.SaveQuestionAnswers.push_back(DialogAnswer::Discard);
    Ui().Button_Switch->click();
    EXPECT_EQ(form->SyncNumbersText(), "No samples   Missed 0");
}

// The simulated box holding 100 us: the axis drawn has distinct ticks, not
// five equal labels cut off at the left.
TEST_F(WindowDailyUse, ASteadyOffsetIsDrawnWithDistinctLabels)
{
    box.SetSignalValues({100});
    Open();
    Ui().Button_Switch->click();
    Tick(20);
    form->Snapshot();
    EXPECT_NEAR(form->Linavo1().ScaleY(1).RangeLow(), 99, 1e-9);
    EXPECT_NEAR(form->Linavo1().ScaleY(1).RangeHigh(), 101, 1e-9);
    const TScale& axis = form->Linavo1().AxisY(1);
    std::set<long> distinct; // in hundredths of a microsecond
    for (int t = 0; t < axis.NumTicks(); ++t)
        if (axis.TickValue(t) >= 99 && axis.TickValue(t) <= 101)
            distinct.insert(std::lround(axis.TickValue(t) * 100));
    EXPECT_GE(distinct.size(), 3u);
    form->Workflow().DiscardRun();
}

TEST_F(WindowDailyUse, TheLinkStateSaysWhatTheBoxDoes)
{
    Open();
    const std::string device = box.DevicePath();
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_EQ(form->LinkStateText(), device + ": port open, box not asked yet");
    Select(0);
    EXPECT_EQ(form->LinkStateText(), device + ": box answering");

    boxsim::Faults faults;
    faults.Silent = true;
    box.SetFaults(faults);
    Select(1);
    EXPECT_EQ(PortStatus(), "Status: OK") << "the specified text stays";
    // "<device>: box not answering since hh:mm:ss"
    const std::string since = device + ": box not answering since ";
    const std::string state = form->LinkStateText();
    const std::string clock = state.substr(std::min(state.size(), since.size()));
    EXPECT_TRUE(state.compare(0, since.size(), since) == 0 && clock.size() == 8 && clock[2] == ':' &&
                clock[5] == ':' &&
                std::all_of(clock.begin(), clock.end(), [](char c) { return c == ':' || std::isdigit(c); }))
        << state;
    box.SetFaults({});
    Ui().Button_Working->click();
    test::Settle(*form);
    EXPECT_EQ(form->LinkStateText(), device + ": box answering");

    // COM2 does not exist: the cause, in words, beside "Status: Error".
    Ui().RadioGroup1_COM2->click();
    test::Settle(*form);
    EXPECT_EQ(PortStatus(), "Status: Error");
    EXPECT_EQ(form->LinkStateText(), "/nonexistent/zyntra-com2: device missing (no such serial port)");
    Select(0);
    EXPECT_EQ(form->LinkStateText(), "/nonexistent/zyntra-com2: device missing (no such serial port)");
    Ui().RadioGroup1_COM1->click();
    test::Settle(*form);
    EXPECT_EQ(form->LinkStateText(), device + ": port open, box not asked yet");
}

TEST_F(WindowDailyUse, SaveDialogsSuggestADatedNameInTheLastFolder)
{
    QSettings store(QString::fromStdString(dir.File("settings.conf")), QSettings::IniFormat);
    const std::string folder = dir.File("runs");
    std::filesystem::create_directory(folder);
    OpenWithRecovery(&store);
    RunAndStop(2);
    dialogs.WillSaveAs(folder + "/day.csv");
    Ui().Button1->click();
    dialogs.WillSaveAs(folder + "/day.svg");
    Ui().Button2->click();
    ASSERT_EQ(dialogs.SaveRequests.size(), 2u);
    EXPECT_EQ(dialogs.SaveRequests[0].Filter, "Dat files|*.dat|CSV files|*.csv|All files|*.*");
    // Named for when the run began, in local time, not for when it is saved.
    const std::string began = "sync-" + QDateTime::fromMSecsSinceEpoch(kStart - 1000)
                                            .toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
                                            .toStdString();
    EXPECT_EQ(dialogs.SaveRequests[0].FileName, began + ".dat");
    EXPECT_EQ(dialogs.SaveRequests[1].FileName, began + ".wmf");
    EXPECT_EQ(ReadFileBytes(folder + "/day.csv").substr(0, 27), "sample,time_utc,offset_us\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/day.svg"));
    form->close();
    form.reset();

    // Remembered between runs of the program.
    dialogs.SaveRequests.clear();
    OpenWithRecovery(&store);
    RunAndStop(1);
    dialogs.WillCancelSave();
    Ui().Button1->click();
    dialogs.WillCancelSave();
    Ui().Button2->click();
    ASSERT_EQ(dialogs.SaveRequests.size(), 2u);
    EXPECT_EQ(dialogs.SaveRequests[0].InitialDir, folder);
    EXPECT_EQ(dialogs.SaveRequests[1].InitialDir, folder);
    form->Workflow().DiscardRun();
}

TEST_F(WindowDailyUse, PictureNamesAreNeverSilentlyChanged)
{
    Open();
    // An extension no writer knows: refused with the formats, nothing written.
    dialogs.WillSaveAs(dir.File("pic5.xyz"));
    Ui().Button2->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].find(".wmf, .svg, .pdf or .png"), std::string::npos) << dialogs.Messages[0];
    EXPECT_NE(dialogs.Messages[0].find("\".xyz\""), std::string::npos) << dialogs.Messages[0];
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    // One that Qt's image writer knows is written as that format.
    dialogs.WillSaveAs(dir.File("pic5.bmp"));
    Ui().Button2->click();
    EXPECT_EQ(ReadFileBytes(dir.File("pic5.bmp")).substr(0, 2), "BM");
    EXPECT_FALSE(std::filesystem::exists(dir.File("pic5.wmf")));
    // The picture formats keep their own rule; a known extension in any case.
    dialogs.WillSaveAs(dir.File("run.1.WMF"));
    Ui().Button2->click();
    EXPECT_TRUE(std::filesystem::exists(dir.File("run.1.WMF")));
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(WindowDailyUse, TheXAxisShowsElapsedTimeOrSampleNumbersAsChosen)
{
    QSettings store(QString::fromStdString(dir.File("settings.conf")), QSettings::IniFormat);
    OpenWithRecovery(&store);
    EXPECT_EQ(form->Linavo1().Scale1X().LabelType(), ftNum);
    QMenu* menu = form->ChartMenu();
    ASSERT_NE(menu, nullptr);
    // The two choices of the X axis come first; the views, the tolerance and
    // the colours follow them.
    ASSERT_GE(menu->actions().size(), 2);
    ASSERT_EQ(menu->actions()[1]->actionGroup(), menu->actions()[0]->actionGroup());
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_EQ(form->Linavo1().Scale1X().LabelType(), ftTime);
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    form->close();
    form.reset();

    OpenWithRecovery(&store);
    EXPECT_EQ(form->XAxis(), XAxisChoice::ElapsedTime);
    EXPECT_EQ(form->Linavo1().Scale1X().LabelType(), ftTime);
    EXPECT_TRUE(form->ChartMenu()->actions()[1]->isChecked());
    form->ChartMenu()->actions()[0]->trigger();
    EXPECT_EQ(form->Linavo1().Scale1X().LabelType(), ftNum);
}

} // namespace
} // namespace zyntra
