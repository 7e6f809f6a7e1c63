/*
 * Maps COM port names to device paths: ComPortNumber recognises a name, and MapName passes a
 * recognised one to Path, which prefers an override over the /dev/ttyS<n-1> default.
 */
#include "platform/port_map.h"

#include <cctype>

namespace zyntra {

int ComPortNumber(const std::string& name)
{
    std::string rest = name;
    if (rest.rfind("\\\\.\\", 0) == 0) rest = rest.substr(4);
    // The remainder must be "COM" plus one to three digits, so COM999 is the highest port.
    if (rest.size() < 4 || rest.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(rest[i])) != "COM"[i]) return 0;
    int number = 0;
    for (std::size_t i = 3; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return 0;
        number = number * 10 + (rest[i] - '0');
    }
    // A leading zero, as in COM0 or COM01, means the name is not a port name.
    if (rest[3] == '0') return 0;
    return number;
}

std::string PortMap::Path(int comNumber) const
{
    auto it = overrides_.find(comNumber);
    if (it != overrides_.end()) return it->second;
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

void PortMap::SetPath(int comNumber, const std::string& path)
{
    if (path.empty())
        overrides_.erase(comNumber);
    else
        overrides_[comNumber] = path;
}

std::string PortMap::MapName(const std::string& name) const
{
    const int number = ComPortNumber(name);
    return number > 0 ? Path(number) : name;
}

} // namespace zyntra
