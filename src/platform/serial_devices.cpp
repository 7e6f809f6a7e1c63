#include "platform/serial_devices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

namespace zyntra {

namespace fs = std::filesystem;

namespace {

constexpr const char* kKinds[] = {"ttyACM", "ttyS", "ttyUSB"};

// The kind's index in kKinds and the port number, or false for a name that is
// no serial port of ours ("tty0", "ttySX", "ttyUSB").
bool ParseName(const std::string& name, int& kind, long& number)
{
    for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k) {
        const std::string prefix = kKinds[k];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return false;
        kind = k;
        number = std::stol(digits);
        return true;
    }
    return false;
}

// The first line of a sysfs attribute, without trailing blanks; empty when
// the file is missing.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// A built-in port is listed only when the kernel found a UART behind it:
// its type is not 0 (no port). Machines have ttyS0..ttyS31 whether or not.
bool HasUart(const fs::path& classDir)
{
    const std::string type = ReadAttribute(classDir / "type");
    return !type.empty() && type != "0";
}

// The USB device the port belongs to: the nearest directory above the port's
// device that carries a vendor id. Stops at the tree's root.
void ReadUsbStrings(const fs::path& sysRoot, const fs::path& classDir, SerialDevice& device)
{
    std::error_code ec;
    fs::path dir = fs::canonical(classDir / "device", ec);
    if (ec) return;
    const fs::path root = fs::canonical(sysRoot, ec);
    if (ec) return;
    for (int depth = 0; depth < 8 && !dir.empty() && dir != root && dir != dir.root_path(); ++depth) {
        if (fs::exists(dir / "idVendor", ec)) {
            device.VendorId = ReadAttribute(dir / "idVendor");
            device.ProductId = ReadAttribute(dir / "idProduct");
            device.Vendor = ReadAttribute(dir / "manufacturer");
            device.Product = ReadAttribute(dir / "product");
            device.Serial = ReadAttribute(dir / "serial");
            return;
        }
        dir = dir.parent_path();
    }
}

// Kernel name -> by-id path. The links point at "../../ttyUSB0".
std::map<std::string, std::string> ReadByIdNames(const fs::path& devRoot)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    const fs::path byId = devRoot / "serial" / "by-id";
    for (fs::directory_iterator it(byId, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError) continue;
        const std::string kernelName = target.filename().string();
        // Several links may name one port (one per interface); the first in
        // name order is kept so the choice is the same every time.
        const std::string link = it->path().string();
        auto found = names.find(kernelName);
        if (found == names.end() || link < found->second) names[kernelName] = link;
    }
    return names;
}

} // namespace

std::string SerialDevice::Description() const
{
    std::string text = Name + " - ";
    std::string what;
    if (!Vendor.empty()) what = Vendor;
    if (!Product.empty()) what += (what.empty() ? "" : " ") + Product;
    if (what.empty()) what = Name.rfind("ttyS", 0) == 0 ? "built-in serial port" : "USB serial device";
    text += what;
    if (!Serial.empty()) text += " (serial " + Serial + ")";
    if (!VendorId.empty()) text += " [" + VendorId + ":" + ProductId + "]";
    return text;
}

std::vector<SerialDevice> ListSerialDevices(const SerialDeviceRoots& roots)
{
    struct Entry
    {
        int Kind;
        long Number;
        SerialDevice Device;
    };
    std::vector<Entry> entries;
    const fs::path sysRoot = roots.Sys;
    const fs::path devRoot = roots.Dev;
    const std::map<std::string, std::string> byId = ReadByIdNames(devRoot);

    std::error_code ec;
    for (fs::directory_iterator it(sysRoot / "class" / "tty", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int kind = 0;
        long number = 0;
        if (!ParseName(name, kind, number)) continue;
        const fs::path classDir = it->path();
        std::error_code deviceError;
        // Virtual terminals and unbound ports have no device behind them.
        if (!fs::exists(classDir / "device", deviceError)) continue;
        if (std::string(kKinds[kind]) == "ttyS" && !HasUart(classDir)) continue;
        SerialDevice device;
        device.Name = name;
        device.Path = (devRoot / name).string();
        if (auto found = byId.find(name); found != byId.end()) device.ById = found->second;
        ReadUsbStrings(sysRoot, classDir, device);
        entries.push_back({kind, number, std::move(device)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.Kind, a.Number) < std::tie(b.Kind, b.Number);
    });
    std::vector<SerialDevice> devices;
    devices.reserve(entries.size());
    for (Entry& e : entries)
        devices.push_back(std::move(e.Device));
    return devices;
}

} // namespace zyntra
