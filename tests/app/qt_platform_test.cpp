// The Qt implementations of the timer and dialogs interfaces.
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_timer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

namespace zyntra {
namespace {

// Runs the event loop for about Ms milliseconds.
void RunEvents(int ms)
{
    QEventLoop loop;
    // The loop is the timer's context object, so the queued quit cannot outlive it, and the call
    // blocks until about ms have passed while timers and queued calls still run.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(QtIntervalTimer, TicksOnTheEventLoopOnlyWhileEnabled)
{
    // CreateTimer makes its timer through the factory installed at the time, so the Qt factory is
    // installed for this one call and replaced with an empty one at once.
    InstallQtTimerFactory();
    auto timer = CreateTimer();
    SetTimerFactory({});
    EXPECT_EQ(timer->Interval(), 1000u); // the desktop default
    EXPECT_FALSE(timer->Enabled());
    int ticks = 0;
    timer->OnTimer = [&] { ++ticks; };
    // The period is set but the timer is not enabled, so the 120 ms wait spans six periods and
    // still must yield no tick.
    timer->SetInterval(20);
    RunEvents(120);
    EXPECT_EQ(ticks, 0);

    timer->SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    // Polling in 10 ms slices until three ticks or 5 s lets a slow machine pass, while a timer
    // that never fires cannot hang the test.
    while (ticks < 3 && clock.elapsed() < 5000)
        RunEvents(10);
    EXPECT_GE(ticks, 3);
    EXPECT_GT(clock.elapsed(), 40); // three periods of 20 ms cannot pass in less

    // Disabling must stop the ticks: 100 ms is five periods of 20 ms, and the count has to stay
    // where it was.
    timer->SetEnabled(false);
    const int stopped = ticks;
    RunEvents(100);
    EXPECT_EQ(ticks, stopped);
}

TEST(QtIntervalTimer, AZeroPeriodStaysEnabledButSilent)
{
    // Built directly, without the factory, so this test depends on no installed factory.
    QtIntervalTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // With a period of 0, Enabled still reports true, but 60 ms of events must bring no tick.
    timer.SetInterval(0);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    RunEvents(60);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(10); // a period makes it tick again
    QElapsedTimer clock;
    clock.start();
    while (ticks == 0 && clock.elapsed() < 5000)
        RunEvents(10);
    EXPECT_GT(ticks, 0);
}

// Answers the next modal box once it is up, as the operator would.
template <class Widget, class Answer> void WhenModal(Answer answer)
{
    // A zero-delay single shot runs only once an event loop spins, and that loop is the modal
    // box's own, started by the call under test. So WhenModal must be called before that call, and
    // the answer is captured by value because the lambda runs after WhenModal returns.
    QTimer::singleShot(0, [answer] {
        auto* w = qobject_cast<Widget*>(QApplication::activeModalWidget());
        // ASSERT_NE inside this void lambda returns from the lambda only, not from the test.
        ASSERT_NE(w, nullptr) << "no modal dialog is open";
        answer(*w);
    });
}

TEST(QtDialogsBoxes, ConfirmationIsYesOnlyWhenYesIsChosen)
{
    // The second argument is the title; the error box below is checked for it.
    QtDialogs dialogs(nullptr, "Zyntra Communicator");
    std::string shown;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        shown = box.text().toStdString();
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(dialogs.Confirm("Are you sure?"), DialogAnswer::Yes);
    EXPECT_EQ(shown, "Are you sure?");

    WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    EXPECT_EQ(dialogs.Confirm("Again?"), DialogAnswer::No);
    WhenModal<QMessageBox>([](QMessageBox& box) { box.reject(); }); // closing the box declines
    EXPECT_EQ(dialogs.Confirm("Again?"), DialogAnswer::No);

    std::string title;
    // ShowError's box must carry the title given to the constructor, and accept is enough to close
    // it.
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle().toStdString();
        box.accept();
    });
    dialogs.ShowError("Cannot create file x");
    EXPECT_EQ(title, "Zyntra Communicator");
}

TEST(QtDialogsBoxes, EachAnswerToTheSaveQuestionHasItsAltKey)
{
    QtDialogs dialogs(nullptr, "Zyntra Communicator");
    std::map<QMessageBox::StandardButton, QKeySequence> keys;
    // QKeySequence::mnemonic reads the letter marked with an ampersand in each button's text, so
    // the map holds the Alt key that each answer answers to.
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        for (QMessageBox::StandardButton b : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel})
            keys[b] = QKeySequence::mnemonic(box.button(b)->text());
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(dialogs.AskSaveDiscardCancel("Save it first?"), DialogAnswer::Cancel);
    EXPECT_EQ(keys[QMessageBox::Save], QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(keys[QMessageBox::Discard], QKeySequence(Qt::ALT | Qt::Key_D));
    EXPECT_EQ(keys[QMessageBox::Cancel], QKeySequence(Qt::ALT | Qt::Key_C));
}

TEST(QtDialogsBoxes, SaveDialogTakesTheStoredSettingsAndReturnsTheChosenFile)
{
    QtDialogs dialogs;
    SaveDialogOptions options;
    // The filter is given as description|pattern pairs. The checks below expect these to become
    // two Qt name filters, and the leading dot of the default extension to be dropped.
    options.Filter = "Dat files|*.dat|All files|*.*";
    options.DefaultExt = ".dat";
    const QString path = QDir::temp().filePath("zyntra-save-dialog-test.dat");
    QStringList filters;
    QString suffix;
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        suffix = d.defaultSuffix();
        d.selectFile(path);
        static_cast<QDialog&>(d).accept(); // as the Save button does
    });
    const SaveDialogResult r = dialogs.SaveFile(options);
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(QString::fromStdString(r.FileName), path);
    // FilterIndex counts from 1. The first filter, which stays selected, gives 1.
    EXPECT_EQ(r.FilterIndex, 1);
    EXPECT_EQ(filters, (QStringList{"Dat files (*.dat)", "All files (*.*)"}));
    EXPECT_EQ(suffix, "dat");

    // Rejecting the file dialog must give a result that is not accepted.
    WhenModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs.SaveFile(options).Accepted);
}

TEST(QtDialogsBoxes, DeviceDialogListsTheDevicesAndReturnsTheOnePickedWithItsPort)
{
    QtDialogs dialogs;
    DeviceDialogOptions options;
    // Two devices, the first selected at the start and ComNumber 1. The test then picks the second
    // row and the radio button labelled COM 2, and expects Item 1 and ComNumber 2.
    options.Items = {"ttyS0 - built-in serial port",
                     "ttyUSB0 - FTDI FT232R USB UART (serial A50285BI) [0403:6001]"};
    options.Selected = 0;
    options.ComNumber = 1;
    QStringList shown;
    bool okWithoutChoice = true;
    WhenModal<QDialog>([&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        for (QRadioButton* port : d.findChildren<QRadioButton*>())
            if (port->text().remove(QLatin1Char('&')) == QLatin1String("COM 2")) port->click();
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    const DeviceDialogResult r = dialogs.ChooseDevice(options);
    EXPECT_EQ(shown, (QStringList{QString::fromStdString(options.Items[0]),
                                  QString::fromStdString(options.Items[1])}));
    EXPECT_TRUE(r.Accepted);
    // Item is the list row that was current when OK was clicked, counted from 0.
    EXPECT_EQ(r.Item, 1);
    EXPECT_EQ(r.ComNumber, 2);

    // Nothing present: nothing can be chosen.
    WhenModal<QDialog>([&](QDialog& d) {
        // With default options the list has no items, and the OK button must already be disabled
        // when the dialog opens.
        okWithoutChoice = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        d.reject();
    });
    EXPECT_FALSE(dialogs.ChooseDevice({}).Accepted);
    EXPECT_FALSE(okWithoutChoice);
}

TEST(QtDialogsFilters, DesktopFiltersBecomeQtNameFilters)
{
    // Each description|pattern pair becomes "description (pattern)".
    EXPECT_EQ(QtNameFilters("Dat files|*.dat|All files|*.*"),
              (QStringList{"Dat files (*.dat)", "All files (*.*)"}));
    // A description that already holds parentheses is used as it is, and its pattern list is not
    // appended. Without them, the semicolons between patterns become spaces.
    EXPECT_EQ(QtNameFilters("Pictures (*.png)|*.png;*.bmp"), QStringList{"Pictures (*.png)"});
    EXPECT_EQ(QtNameFilters("Pictures|*.png;*.bmp"), QStringList{"Pictures (*.png *.bmp)"});
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    // A leading "." or "*." is removed; a bare extension passes through, and an empty one stays
    // empty.
    EXPECT_EQ(QtDefaultSuffix(".dat"), "dat");
    EXPECT_EQ(QtDefaultSuffix("*.bmp"), "bmp");
    EXPECT_EQ(QtDefaultSuffix("wmf"), "wmf");
    EXPECT_EQ(QtDefaultSuffix(""), "");
}

} // namespace
} // namespace zyntra
