#pragma once
// The program names its ports as the controller box's manual does: "Com1",
// "Com2", and the device-namespace forms "\\.\COM1", "\\.\COM2". The port map
// turns such a name into a device path. COM1 and COM2 default to /dev/ttyS0
// and /dev/ttyS1 and can be overridden (command-line options, the built-in
// simulator, the window's device dialog); COMn beyond them maps to
// /dev/ttyS<n-1>. Any other name is taken as a path as it stands. Each
// program keeps one map in its services (platform/services.h) and hands it
// to the parts that open ports.
//
//   PortMap ports;
//   ports.SetPath(1, "/dev/ttyUSB0");
//   ports.MapName("\\.\COM1"); // "/dev/ttyUSB0"
#include <map>
#include <string>

namespace zyntra {

// The number of the COM port a name stands for (case-insensitive "COMn" with
// an optional "\\.\" prefix), or 0 when it is no such name.
int ComPortNumber(const std::string& name);

class PortMap
{
  public:
    std::string Path(int comNumber) const;
    // An empty path restores the port's default.
    void SetPath(int comNumber, const std::string& path);
    // The device path to open for a port name.
    std::string MapName(const std::string& name) const;

  private:
    std::map<int, std::string> overrides_;
};

} // namespace zyntra
