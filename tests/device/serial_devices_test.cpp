// The serial device list read from a fake sysfs and /dev tree laid out as
// the kernel and udev lay out the real ones (directories and relative links).
#include "app/temp_dir.h"
#include "device/fake_sysfs.h"
#include "platform/serial_devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zyntra {
namespace {

namespace fs = std::filesystem;
using test::FakeSystem;

// Keeps the list's order, so one comparison checks both which devices are listed and in what
// order.
std::vector<std::string> Names(const std::vector<SerialDevice>& devices)
{
    std::vector<std::string> names;
    for (const SerialDevice& d : devices)
        names.push_back(d.Name);
    return names;
}

TEST(SerialDevices, ListsUsbAcmAndRealBuiltInPortsInOrder)
{
    FakeSystem sys;
    sys.UsbSerial(sys.UsbDevice("1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"), "ttyUSB10");
    sys.UsbSerial(sys.UsbDevice("1-3", "067b", "2303", "", "", ""), "ttyUSB2");
    sys.Acm(sys.UsbDevice("1-4", "2341", "0043", "Arduino (www.arduino.cc)", "Uno", "7563331"), "ttyACM0");
    sys.BuiltIn("ttyS0", "4"); // a 16550A
    sys.BuiltIn("ttyS1", "0"); // no UART behind it
    sys.BuiltIn("ttyS12", "4");
    sys.Virtual("tty0");
    sys.Virtual("ttyUSB7"); // gone: its node is left without a device
    sys.ById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB10");

    const std::vector<SerialDevice> devices = ListSerialDevices(sys.Roots());
    // ttyUSB2 comes before ttyUSB10, so the number after the prefix is compared as a number.
    // ttyS1, whose type is 0, is left out, and so are tty0 and ttyUSB7, whose class entries have
    // no device link.
    ASSERT_EQ(Names(devices),
              (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS12", "ttyUSB2", "ttyUSB10"}));

    // The rows follow the expected order, so want[i] belongs to devices[i].
    struct Want
    {
        const char* path;
        const char* byId; // relative to dev/serial/by-id, or empty
        const char* description;
    };
    const Want want[] = {
        {"ttyACM0", "", "ttyACM0 - Arduino (www.arduino.cc) Uno (serial 7563331) [2341:0043]"},
        {"ttyS0", "", "ttyS0 - built-in serial port"},
        {"ttyS12", "", "ttyS12 - built-in serial port"},
        {"ttyUSB2", "", "ttyUSB2 - USB serial device [067b:2303]"},
        {"ttyUSB10", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "ttyUSB10 - FTDI FT232R USB UART (serial A50285BI) [0403:6001]"},
    };
    // The ASSERT above has fixed the size at five, so want[i] stays in range.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].Name);
        EXPECT_EQ(devices[i].Path, (sys.Dev() / want[i].path).string());
        // An empty byId means there is no link: the expected ById is then empty and StablePath
        // falls back to Path.
        const std::string byId =
            *want[i].byId ? (sys.Dev() / "serial" / "by-id" / want[i].byId).string() : std::string();
        EXPECT_EQ(devices[i].ById, byId);
        EXPECT_EQ(devices[i].StablePath(), byId.empty() ? devices[i].Path : byId);
        // The ttyUSB2 adapter has no maker, product or serial, so its description keeps only the
        // generic text and "[067b:2303]".
        EXPECT_EQ(devices[i].Description(), want[i].description);
    }
}

// Both links point to ttyACM3, and the if00 one is expected although it was created after if02.
// The link to the absent ttyACM9 adds no device.
TEST(SerialDevices, OneByIdNameIsChosenWhenAnAdapterHasSeveral)
{
    FakeSystem sys;
    sys.Acm(sys.UsbDevice("2-1", "1a86", "55d4", "QinHeng", "USB Single Serial", "5434"), "ttyACM3");
    sys.ById("usb-QinHeng_USB_Single_Serial_5434-if02", "ttyACM3");
    sys.ById("usb-QinHeng_USB_Single_Serial_5434-if00", "ttyACM3");
    sys.ById("usb-Other_Thing-if00", "ttyACM9"); // a link to a port that is not there
    const std::vector<SerialDevice> devices = ListSerialDevices(sys.Roots());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].ById,
              (sys.Dev() / "serial" / "by-id" / "usb-QinHeng_USB_Single_Serial_5434-if00").string());
}

TEST(SerialDevices, AMissingTreeGivesAnEmptyList)
{
    // Neither sys nor dev exists under this directory, and the result is an empty list, not a
    // failure.
    test::TempDir empty;
    EXPECT_TRUE(
        ListSerialDevices({(empty.Path() / "sys").string(), (empty.Path() / "dev").string()}).empty());
}

} // namespace
} // namespace zyntra
