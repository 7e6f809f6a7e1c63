#pragma once
// The program names its ports as the controller box's manual does: "Com1",
// "Com2", and the device-namespace forms "\\.\COM1", "\\.\COM2". The port map
// turns such a name into a device path. COM1 and COM2 default to /dev/ttyS0
// and /dev/ttyS1 and can be overridden (command-line options, the built-in
// simulator); COMn beyond them maps to /dev/ttyS<n-1>. Any other name is taken
// as a path as it stands.
#include <string>

namespace zyntra {

// The number of the COM port a name stands for (case-insensitive "COMn" with
// an optional "\\.\" prefix), or 0 when it is no such name.
int ComPortNumber(const std::string& name);

std::string PortPath(int comNumber);
void SetPortPath(int comNumber, const std::string& path);
// Restores the default paths of all ports.
void ResetPortMap();

// The device path to open for a port name.
std::string MapPortName(const std::string& name);

} // namespace zyntra
