#include "platform/port_map.h"

#include <cctype>
#include <map>
#include <mutex>

namespace zyntra {

namespace {
std::mutex& MapMutex()
{
    static std::mutex m;
    return m;
}
std::map<int, std::string>& Overrides()
{
    static std::map<int, std::string> overrides;
    return overrides;
}
} // namespace

int ComPortNumber(const std::string& name)
{
    std::string rest = name;
    if (rest.rfind("\\\\.\\", 0) == 0) rest = rest.substr(4);
    if (rest.size() < 4 || rest.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(rest[i])) != "COM"[i]) return 0;
    int number = 0;
    for (std::size_t i = 3; i < rest.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return 0;
        number = number * 10 + (rest[i] - '0');
    }
    if (rest[3] == '0') return 0;
    return number;
}

std::string PortPath(int comNumber)
{
    {
        std::lock_guard lock(MapMutex());
        auto it = Overrides().find(comNumber);
        if (it != Overrides().end()) return it->second;
    }
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

void SetPortPath(int comNumber, const std::string& path)
{
    std::lock_guard lock(MapMutex());
    if (path.empty())
        Overrides().erase(comNumber);
    else
        Overrides()[comNumber] = path;
}

void ResetPortMap()
{
    std::lock_guard lock(MapMutex());
    Overrides().clear();
}

std::string MapPortName(const std::string& name)
{
    const int number = ComPortNumber(name);
    return number > 0 ? PortPath(number) : name;
}

} // namespace zyntra
