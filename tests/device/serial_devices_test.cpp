// The serial device list read from a fake sysfs and /dev tree laid out as
// the kernel and udev lay out the real ones (directories and relative links).
#include "app/temp_dir.h"
#include "platform/serial_devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zyntra {
namespace {

namespace fs = std::filesystem;

class FakeSystem
{
  public:
    FakeSystem()
    {
        fs::create_directories(Sys() / "class" / "tty");
        fs::create_directories(Dev() / "serial" / "by-id");
    }
    fs::path Sys() const { return dir_.Path() / "sys"; }
    fs::path Dev() const { return dir_.Path() / "dev"; }
    SerialDeviceRoots Roots() const { return {Sys().string(), Dev().string()}; }

    void Attribute(const fs::path& dir, const std::string& name, const std::string& value)
    {
        fs::create_directories(dir);
        test::WriteFileBytes((dir / name).string(), value + "\n");
    }

    // A USB device at devices/.../usb1/<port> with its strings (empty ones
    // are left out, as the kernel does for adapters without them).
    fs::path UsbDevice(const std::string& port, const std::string& vid, const std::string& pid,
                       const std::string& maker, const std::string& product, const std::string& serial)
    {
        const fs::path dir = Sys() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / port;
        Attribute(dir, "idVendor", vid);
        Attribute(dir, "idProduct", pid);
        if (!maker.empty()) Attribute(dir, "manufacturer", maker);
        if (!product.empty()) Attribute(dir, "product", product);
        if (!serial.empty()) Attribute(dir, "serial", serial);
        return dir;
    }

    // A tty whose class node sits below `deviceDir`, linked from class/tty
    // with a `device` link up to `deviceDir` as the kernel makes it.
    fs::path Tty(const fs::path& deviceDir, const std::string& name)
    {
        const fs::path node = deviceDir / "tty" / name;
        fs::create_directories(node);
        fs::create_directory_symlink(fs::relative(deviceDir, node), node / "device");
        fs::create_directory_symlink(fs::relative(node, Sys() / "class" / "tty"), Sys() / "class" / "tty" / name);
        return node;
    }
    // ttyUSB: usb device / interface / ttyUSBn port / tty / ttyUSBn.
    void UsbSerial(const fs::path& usb, const std::string& name)
    {
        Tty(usb / (usb.filename().string() + ":1.0") / name, name);
    }
    // ttyACM: usb device / interface / tty / ttyACMn.
    void Acm(const fs::path& usb, const std::string& name) { Tty(usb / (usb.filename().string() + ":1.0"), name); }
    void BuiltIn(const std::string& name, const std::string& type)
    {
        const fs::path node = Tty(Sys() / "devices" / "platform" / "serial8250", name);
        Attribute(node, "type", type);
    }
    // A class entry with nothing behind it, as virtual terminals have.
    void Virtual(const std::string& name) { fs::create_directories(Sys() / "class" / "tty" / name); }
    void ById(const std::string& link, const std::string& name)
    {
        fs::create_symlink(fs::path("../..") / name, Dev() / "serial" / "by-id" / link);
    }

  private:
    test::TempDir dir_;
};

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
    ASSERT_EQ(Names(devices), (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS12", "ttyUSB2", "ttyUSB10"}));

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
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].Name);
        EXPECT_EQ(devices[i].Path, (sys.Dev() / want[i].path).string());
        const std::string byId =
            *want[i].byId ? (sys.Dev() / "serial" / "by-id" / want[i].byId).string() : std::string();
        EXPECT_EQ(devices[i].ById, byId);
        EXPECT_EQ(devices[i].StablePath(), byId.empty() ? devices[i].Path : byId);
        EXPECT_EQ(devices[i].Description(), want[i].description);
    }
}

TEST(SerialDevices, OneByIdNameIsChosenWhenAnAdapterHasSeveral)
{
    FakeSystem sys;
    sys.Acm(sys.UsbDevice("2-1", "1a86", "55d4", "QinHeng", "USB Single Serial", "5434"), "ttyACM3");
    sys.ById("usb-QinHeng_USB_Single_Serial_5434-if02", "ttyACM3");
    sys.ById("usb-QinHeng_USB_Single_Serial_5434-if00", "ttyACM3");
    sys.ById("usb-Other_Thing-if00", "ttyACM9"); // a link to a port that is not there
    const std::vector<SerialDevice> devices = ListSerialDevices(sys.Roots());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].ById, (sys.Dev() / "serial" / "by-id" / "usb-QinHeng_USB_Single_Serial_5434-if00").string());
}

TEST(SerialDevices, AMissingTreeGivesAnEmptyList)
{
    test::TempDir empty;
    EXPECT_TRUE(ListSerialDevices({(empty.Path() / "sys").string(), (empty.Path() / "dev").string()}).empty());
}

} // namespace
} // namespace zyntra
