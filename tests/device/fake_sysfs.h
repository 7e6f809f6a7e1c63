#pragma once
// A fake sysfs and /dev tree laid out as the kernel and udev lay out the real
// ones (directories, attribute files and relative links), for the serial
// device list.
#include "app/temp_dir.h"
#include "platform/serial_devices.h"

#include <filesystem>
#include <string>

namespace zyntra::test {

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
        WriteFileBytes((dir / name).string(), value + "\n");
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
        fs::create_directory_symlink(fs::relative(node, Sys() / "class" / "tty"),
                                     Sys() / "class" / "tty" / name);
        return node;
    }
    // ttyUSB: usb device / interface / ttyUSBn port / tty / ttyUSBn.
    void UsbSerial(const fs::path& usb, const std::string& name)
    {
        Tty(usb / (usb.filename().string() + ":1.0") / name, name);
    }
    // ttyACM: usb device / interface / tty / ttyACMn.
    void Acm(const fs::path& usb, const std::string& name)
    {
        Tty(usb / (usb.filename().string() + ":1.0"), name);
    }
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
    TempDir dir_;
};

} // namespace zyntra::test
