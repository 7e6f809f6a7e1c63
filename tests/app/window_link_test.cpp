// The window's link to the box: the measurement's reads off the window's
// thread, an unplugged device shown in the status line and reopened on its
// own, against simulated boxes on pseudo-terminals.
#include "device/port_status.h"
#include "run_lines.h"
#include "window_fixture.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace zyntra {
namespace {

using namespace std::chrono_literals;
using test::WindowFixture;

class WindowLink : public WindowFixture
{
  protected:
    void Tick()
    {
        form->Dispatch([this] { form->Timer1Timer(); });
        form->FinishExchanges();
    }
    void Reconnect()
    {
        ASSERT_TRUE(form->ReconnectTimer().Enabled());
        form->ReconnectTimer().OnTimer();
        form->FinishExchanges();
    }
    std::string Title() { return Ui().GroupBox1->title().toStdString(); }
    // With ZYNTRA_SNAPSHOT_DIR set, the window as it looks now, for a person to see.
    void KeepSnapshot(const char* name)
    {
        if (const char* dir = std::getenv("ZYNTRA_SNAPSHOT_DIR"))
            form->Snapshot().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"), "PNG");
    }
};

TEST_F(WindowLink, UnpluggedDeviceIsShownCountedAndReopenedWhenBack)
{
    // COM1 is a name the device keeps when it comes back on another terminal.
    const std::string link = "/tmp/zyntra-window-link-" + std::to_string(getpid());
    auto first = std::make_unique<boxsim::BoxSimulator>(boxsim::Options{.LinkPath = link});
    std::string error;
    ASSERT_TRUE(first->Start(&error)) << error;
    first->SetSignalValues({-40, 25});
    SetPortPath(1, link);
    Open();
    ASSERT_EQ(PortStatus(), "Status: OK");
    Ui().Button_Switch->click();
    Tick();
    Tick();

    first->Stop();
    Tick();
    EXPECT_EQ(PortStatus(), "Status: Error - device disconnected");
    EXPECT_EQ(Title(), "Sync Graph (1 sample missed)");
    Tick();
    EXPECT_EQ(Title(), "Sync Graph (2 samples missed)");
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Errors.empty());
    KeepSnapshot("disconnected");
    Reconnect(); // not back yet
    EXPECT_EQ(PortStatus(), "Status: Error - device disconnected");

    boxsim::BoxSimulator second({.LinkPath = link});
    ASSERT_TRUE(second.Start(&error)) << error;
    second.SetSignalValues({60});
    Reconnect();
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_FALSE(form->ReconnectTimer().Enabled());
    Tick();
    KeepSnapshot("reconnected");
    EXPECT_EQ(test::DatLines(form->Measurement().Run()),
              (std::vector<std::string>{"0\t-40", "1\t25", "4\t60"}));
    EXPECT_EQ(Title(), "Sync Graph (2 samples missed)");
}

TEST_F(WindowLink, TickReopensTheDeviceWithoutWaitingForTheRetry)
{
    const std::string link = "/tmp/zyntra-window-tick-" + std::to_string(getpid());
    auto first = std::make_unique<boxsim::BoxSimulator>(boxsim::Options{.LinkPath = link});
    std::string error;
    ASSERT_TRUE(first->Start(&error)) << error;
    SetPortPath(1, link);
    Open();
    Ui().Button_Switch->click();
    first->Stop();
    Tick();
    EXPECT_EQ(PortStatus(), "Status: Error - device disconnected");
    boxsim::BoxSimulator second({.LinkPath = link});
    ASSERT_TRUE(second.Start(&error)) << error;
    second.SetSignalValues({9});
    Tick();
    EXPECT_EQ(PortStatus(), "Status: OK");
    EXPECT_EQ(test::DatLines(form->Measurement().Run()), std::vector<std::string>{"1\t9"});
}

// A silent box holds the read for more than 200 ms; the window's thread
// goes on meanwhile: the tick returns at once, clicks are taken, and ticks
// that fall due during the read are merged into it.
TEST_F(WindowLink, SilentBoxDoesNotHoldTheWindow)
{
    Open();
    box.SetFaults({.Silent = true});
    Ui().Button_Switch->click();
    const int exchangesBefore = box.Exchanges();
    const auto start = std::chrono::steady_clock::now();
    form->Dispatch([this] { form->Timer1Timer(); });
    form->Dispatch([this] { form->Timer1Timer(); }); // merged: the read still runs
    const auto returned = std::chrono::steady_clock::now() - start;
    EXPECT_LT(returned, 100ms); // the read alone takes more than 200 ms
    QApplication::processEvents();
    Ui().Button_Switch->click(); // "Stop Measurement", taken during the read
    EXPECT_EQ(SwitchCaption(), "Start Measurement");
    form->FinishExchanges();
    EXPECT_GT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(box.Exchanges() - exchangesBefore, 1);
    // The read came back after its run was stopped: no sample of it.
    EXPECT_EQ(form->Measurement().SampleCount(), 0);
    EXPECT_EQ(form->Measurement().MissedCount(), 0);
    EXPECT_EQ(PortStatus(), "Status: OK");
}

} // namespace
} // namespace zyntra
