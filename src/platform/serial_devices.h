#pragma once
// The serial devices present on this machine, as the kernel describes them
// under /sys/class/tty, with the stable names udev gives them under
// /dev/serial/by-id. Only ports that can carry the box's line are listed: USB
// adapters (ttyUSB*), modem-class USB devices (ttyACM*) and built-in ports
// (ttyS*) that have a UART behind them. The roots are parameters so that a
// fake tree can stand in for the system's.
#include <string>
#include <vector>

namespace zyntra {

struct SerialDeviceRoots
{
    std::string Sys = "/sys";
    std::string Dev = "/dev";
};

struct SerialDevice
{
    std::string Name;     // kernel name, "ttyUSB0"
    std::string Path;     // "/dev/ttyUSB0"
    std::string ById;     // "/dev/serial/by-id/usb-FTDI_...-port0", or empty
    std::string VendorId; // USB ids in hex as the kernel writes them, or empty
    std::string ProductId;
    std::string Vendor; // the adapter's own strings where it has them
    std::string Product;
    std::string Serial;

    // The path that names this adapter after it is plugged in again: the
    // by-id name where there is one, else the kernel's.
    const std::string& StablePath() const { return ById.empty() ? Path : ById; }
    // One line for a list: "ttyUSB0 - FTDI FT232R USB UART (serial A1B2C3)
    // [0403:6001]", "ttyS0 - built-in serial port".
    std::string Description() const;
};

// Sorted by kind (ttyACM, ttyS, ttyUSB) and number. A missing or unreadable
// tree gives an empty list.
std::vector<SerialDevice> ListSerialDevices(const SerialDeviceRoots& roots = {});

} // namespace zyntra
