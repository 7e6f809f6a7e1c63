// The Qt implementations of the timer and dialogs interfaces.
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace zyntra {
namespace {

// Runs the event loop for about Ms milliseconds.
void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(QtIntervalTimer, TicksOnTheEventLoopOnlyWhileEnabled)
{
    InstallQtTimerFactory();
    auto timer = CreateTimer();
    SetTimerFactory({});
    EXPECT_EQ(timer->Interval(), 1000u); // the desktop default
    EXPECT_FALSE(timer->Enabled());
    int ticks = 0;
    timer->OnTimer = [&] { ++ticks; };
    timer->SetInterval(20);
    RunEvents(120);
    EXPECT_EQ(ticks, 0);

    timer->SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    while (ticks < 3 && clock.elapsed() < 5000)
        RunEvents(10);
    EXPECT_GE(ticks, 3);
    EXPECT_GT(clock.elapsed(), 40); // three periods of 20 ms cannot pass in less

    timer->SetEnabled(false);
    const int stopped = ticks;
    RunEvents(100);
    EXPECT_EQ(ticks, stopped);
}

TEST(QtIntervalTimer, AZeroPeriodStaysEnabledButSilent)
{
    QtIntervalTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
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

TEST(QtDialogsFilters, DesktopFiltersBecomeQtNameFilters)
{
    EXPECT_EQ(QtNameFilters("Dat files|*.dat|All files|*.*"),
              (QStringList{"Dat files (*.dat)", "All files (*.*)"}));
    EXPECT_EQ(QtNameFilters("Pictures (*.png)|*.png;*.bmp"), QStringList{"Pictures (*.png)"});
    EXPECT_EQ(QtNameFilters("Pictures|*.png;*.bmp"), QStringList{"Pictures (*.png *.bmp)"});
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_EQ(QtDefaultSuffix(".dat"), "dat");
    EXPECT_EQ(QtDefaultSuffix("*.bmp"), "bmp");
    EXPECT_EQ(QtDefaultSuffix("wmf"), "wmf");
    EXPECT_EQ(QtDefaultSuffix(""), "");
}

} // namespace
} // namespace zyntra
