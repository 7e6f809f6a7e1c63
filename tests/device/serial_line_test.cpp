#include "device/register_protocol.h"
#include "device/serial_line.h"
#include "platform/port_map.h"
#include "sim/box_simulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zyntra {
namespace {

class SerialLine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        sink = [this](const std::string& s) { statuses.push_back(s); };
    }
    void TearDown() override
    {
        CloseLine();
        ResetPortMap();
    }
    static bool ReadWorks()
    {
        bool ok = false;
        ReadReg16(1, ok);
        return ok;
    }

    boxsim::BoxSimulator box;
    std::vector<std::string> statuses;
    StatusSink sink;
};

TEST_F(SerialLine, MissingCom1ThenChangeToCom2)
{
    SetPortPath(1, "/dev/zyntra-no-such-port");
    SetPortPath(2, box.DevicePath());
    EXPECT_FALSE(StartupOpen(0, sink));
    EXPECT_EQ(statuses, std::vector<std::string>{"Status: Error"});
    EXPECT_EQ(LastOpenError(), SerialError::Missing);
    EXPECT_EQ(Line().ComName, "Com1");
    EXPECT_EQ(Line().ComDeviceName, "\\\\.\\COM1");
    EXPECT_FALSE(ReadWorks());

    EXPECT_TRUE(ChangePort(1, sink));
    EXPECT_EQ(statuses.back(), "Status: OK");
    EXPECT_EQ(Line().ComName, "Com2");
    EXPECT_EQ(Line().ComDeviceName, "\\\\.\\COM1"); // a port change leaves it
    EXPECT_TRUE(Line().PortOpened);
    EXPECT_TRUE(ReadWorks());
}

TEST_F(SerialLine, StartupPrimesWithTheDeviceNameBeforeOpening)
{
    SetPortPath(2, box.DevicePath());
    std::vector<std::string> primed;
    bool openAtPrime = true;
    EXPECT_TRUE(StartupOpen(1, sink, [&](const std::string& name) {
        primed.push_back(name);
        openAtPrime = Line().PortHandle.IsOpen();
    }));
    EXPECT_EQ(primed, std::vector<std::string>{"\\\\.\\COM2"});
    EXPECT_FALSE(openAtPrime);
    EXPECT_EQ(statuses, std::vector<std::string>{"Status: OK"});
}

TEST_F(SerialLine, ChoosingTheSamePortAgainReopensIt)
{
    SetPortPath(1, box.DevicePath());
    ASSERT_TRUE(StartupOpen(0, sink));
    EXPECT_TRUE(ChangePort(0, sink));
    EXPECT_TRUE(ChangePort(0, sink));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Status: OK", "Status: OK", "Status: OK"}));
    EXPECT_TRUE(ReadWorks());
}

TEST_F(SerialLine, PortHeldByAnotherProgramFailsOnBothPaths)
{
    SetPortPath(1, box.DevicePath());
    SerialPort other;
    ASSERT_TRUE(other.Open(box.DevicePath()));
    EXPECT_FALSE(StartupOpen(0, sink));
    EXPECT_EQ(LastOpenError(), SerialError::Busy);
    EXPECT_FALSE(ChangePort(0, sink));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Status: Error", "Status: Error"}));
    EXPECT_NE(LastOpenErrorText().find("busy"), std::string::npos);

    // Released, the port opens again; and ours keeps out others in turn.
    other.Close();
    EXPECT_TRUE(ChangePort(0, sink));
    EXPECT_FALSE(other.Open(box.DevicePath()));
    EXPECT_EQ(other.LastError(), SerialError::Busy);
    CloseLine();
    EXPECT_TRUE(other.Open(box.DevicePath()));
}

TEST_F(SerialLine, BothPathsLeaveTheLineAt9600_8N1WithoutFlowControl)
{
    SetPortPath(1, box.DevicePath());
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
        ASSERT_TRUE(path == 0 ? StartupOpen(0, sink) : ChangePort(0, sink));
        SerialLineSettings s;
        ASSERT_TRUE(Line().PortHandle.GetLine(s));
        EXPECT_EQ(s.BaudRate, 9600u) << path;
        EXPECT_EQ(s.DataBits, 8) << path;
        EXPECT_EQ(s.Parity, SerialParity::None) << path;
        EXPECT_EQ(s.StopBits, SerialStopBits::One) << path;
        EXPECT_FALSE(s.RtsCtsFlow) << path;
        EXPECT_FALSE(s.XonXoffFlow) << path;
        CloseLine();
    }
}

TEST_F(SerialLine, CloseWithoutAnyOpenDoesNothing)
{
    CloseLine();
    SetPortPath(1, "/dev/zyntra-no-such-port");
    EXPECT_FALSE(ChangePort(0, sink));
    CloseLine();
    EXPECT_EQ(statuses, std::vector<std::string>{"Status: Error"});
}

} // namespace
} // namespace zyntra
