/*
 * Opens a SerialLine on a simulated box through a PortMap, on both the startup path and the
 * port-change path, and checks the status text sent to the sink, the recorded open error and the
 * line's state. SetUp starts the simulator and TearDown closes the line, so every test begins with
 * a running box and ends with nothing held open. Port index 0 uses PortMap entry 1 (Com1) and
 * index 1 uses entry 2 (Com2), so each test sets its paths before it opens anything.
 */
#include "device/serial_line.h"
#include "platform/port_map.h"
#include "sim/box_simulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zyntra {
namespace {

// Each status the line reports through sink is appended to statuses, so a test can check both what
// was reported and how many times.
class SerialLineOpen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        sink = [this](const std::string& s) { statuses.push_back(s); };
    }
    void TearDown() override { line.Close(); }
    // Reads register 1 and keeps only the success flag; the value is ignored.
    bool ReadWorks()
    {
        bool ok = false;
        line.ReadReg16(1, ok);
        return ok;
    }

    boxsim::BoxSimulator box;
    std::vector<std::string> statuses;
    StatusSink sink;
    PortMap ports;
    // Declared after ports, so ports already exists when line is built with it.
    SerialLine line{ports};
};

TEST_F(SerialLineOpen, MissingCom1ThenChangeToCom2)
{
    ports.SetPath(1, "/dev/zyntra-no-such-port");
    ports.SetPath(2, box.DevicePath());
    EXPECT_FALSE(line.StartupOpen(0, sink));
    EXPECT_EQ(statuses, std::vector<std::string>{"Status: Error"});
    EXPECT_EQ(line.LastOpenError(), SerialError::Missing);
    EXPECT_EQ(line.State().ComName, "Com1");
    // The device name follows the index given to StartupOpen, while the path that is actually
    // opened comes from ports.
    EXPECT_EQ(line.State().ComDeviceName, "\\\\.\\COM1");
    EXPECT_FALSE(ReadWorks());

    EXPECT_TRUE(line.ChangePort(1, sink));
    EXPECT_EQ(statuses.back(), "Status: OK");
    EXPECT_EQ(line.State().ComName, "Com2");
    EXPECT_EQ(line.State().ComDeviceName, "\\\\.\\COM1"); // a port change leaves it
    EXPECT_TRUE(line.State().PortOpened);
    EXPECT_TRUE(ReadWorks());
}

TEST_F(SerialLineOpen, StartupPrimesWithTheDeviceNameBeforeOpening)
{
    ports.SetPath(2, box.DevicePath());
    std::vector<std::string> primed;
    bool openAtPrime = true;
    // The prime callback gets the device name before the open: index 1 gives "\\\\.\\COM2", and
    // the port is not yet open when it runs.
    EXPECT_TRUE(line.StartupOpen(1, sink, [&](const std::string& name) {
        primed.push_back(name);
        openAtPrime = line.State().PortHandle.IsOpen();
    }));
    EXPECT_EQ(primed, std::vector<std::string>{"\\\\.\\COM2"});
    EXPECT_FALSE(openAtPrime);
    EXPECT_EQ(statuses, std::vector<std::string>{"Status: OK"});
}

TEST_F(SerialLineOpen, ChoosingTheSamePortAgainReopensIt)
{
    ports.SetPath(1, box.DevicePath());
    ASSERT_TRUE(line.StartupOpen(0, sink));
    EXPECT_TRUE(line.ChangePort(0, sink));
    // Choosing the open port again reopens it each time, so every change adds another "Status:
    // OK".
    EXPECT_TRUE(line.ChangePort(0, sink));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Status: OK", "Status: OK", "Status: OK"}));
    EXPECT_TRUE(ReadWorks());
}

TEST_F(SerialLineOpen, PortHeldByAnotherProgramFailsOnBothPaths)
{
    ports.SetPath(1, box.DevicePath());
    SerialPort other;
    ASSERT_TRUE(other.Open(box.DevicePath()));
    // The port is held by other, so both paths fail with Busy and each adds its own "Status:
    // Error".
    EXPECT_FALSE(line.StartupOpen(0, sink));
    EXPECT_EQ(line.LastOpenError(), SerialError::Busy);
    EXPECT_FALSE(line.ChangePort(0, sink));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Status: Error", "Status: Error"}));
    EXPECT_NE(line.LastOpenErrorText().find("busy"), std::string::npos);

    // Released, the port opens again; and ours keeps out others in turn.
    other.Close();
    EXPECT_TRUE(line.ChangePort(0, sink));
    // Once line holds the port, a second open fails with Busy until line.Close releases it.
    EXPECT_FALSE(other.Open(box.DevicePath()));
    EXPECT_EQ(other.LastError(), SerialError::Busy);
    line.Close();
    EXPECT_TRUE(other.Open(box.DevicePath()));
}

TEST_F(SerialLineOpen, BothPathsLeaveTheLineAt9600_8N1WithoutFlowControl)
{
    ports.SetPath(1, box.DevicePath());
    // Round 0 checks StartupOpen and round 1 checks ChangePort. Each round first leaves the port
    // at 19200 7E2 with both kinds of flow control, and closes that port at the end of the inner
    // block, so only the line's own open can bring it back to 9600 8N1.
    for (int path = 0; path < 2; ++path) {
        {
            // Somebody left the port in another state.
            SerialPort other;
            ASSERT_TRUE(other.Open(box.DevicePath()));
            SerialLineSettings odd;
            odd.BaudRate = 19200;
            odd.DataBits = 7;
            odd.Parity = SerialParity::Even;
            odd.StopBits = SerialStopBits::Two;
            odd.RtsCtsFlow = true;
            odd.XonXoffFlow = true;
            ASSERT_TRUE(other.SetLine(odd));
        }
        ASSERT_TRUE(path == 0 ? line.StartupOpen(0, sink) : line.ChangePort(0, sink));
        SerialLineSettings s;
        ASSERT_TRUE(line.State().PortHandle.GetLine(s));
        EXPECT_EQ(s.BaudRate, 9600u) << path;
        EXPECT_EQ(s.DataBits, 8) << path;
        EXPECT_EQ(s.Parity, SerialParity::None) << path;
        EXPECT_EQ(s.StopBits, SerialStopBits::One) << path;
        EXPECT_FALSE(s.RtsCtsFlow) << path;
        EXPECT_FALSE(s.XonXoffFlow) << path;
        // Closed at the end of each round, or the next round's other.Open would find the port
        // busy.
        line.Close();
    }
}

TEST_F(SerialLineOpen, CloseWithoutAnyOpenDoesNothing)
{
    // Closing with nothing open reports no status, so the single "Status: Error" comes from the
    // failed ChangePort.
    line.Close();
    ports.SetPath(1, "/dev/zyntra-no-such-port");
    EXPECT_FALSE(line.ChangePort(0, sink));
    line.Close();
    EXPECT_EQ(statuses, std::vector<std::string>{"Status: Error"});
}

} // namespace
} // namespace zyntra
