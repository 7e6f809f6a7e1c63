/*
 * Carries the box link's bytes over a serial port that it owns or borrows. On first use of each
 * device path it notes the device's by-id name and its line settings, and derives from those
 * settings the microsecond time one byte takes. Reads and writes map the port's statuses onto
 * LinkError, so a hang-up becomes Disconnected. After such a hang-up, Reopen uses the noted
 * identity or path and settings to bring the adapter back as it was.
 */
#include "device/serial_transport.h"

#include "platform/serial_baud.h"
#include "platform/tick.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>

namespace zyntra {

namespace {

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    // An empty string when the path cannot be resolved, such as a device that is gone.
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::uint32_t ByteTimeOf(const SerialLineSettings& s)
{
    // A zero baud rate would divide by zero, so the box's default is used instead.
    if (s.BaudRate == 0) return kBoxByteTimeUs;
    const std::uint32_t bits = 1 + static_cast<std::uint32_t>(s.DataBits) +
                               (s.Parity == SerialParity::None ? 0 : 1) +
                               (s.StopBits == SerialStopBits::One ? 1 : 2);
    // Rounds up. At 9600 8N1 there are 1+8+0+1 = 10 bits, so (10000000 + 9599) / 9600 = 1042 µs.
    return (bits * 1000000u + s.BaudRate - 1) / s.BaudRate;
}

} // namespace

bool SetBoxLine(SerialPort& port, bool dropModemLines)
{
    SerialLineSettings s;
    // Starting from the current settings keeps what this function does not set, such as DTR and
    // RTS when they are kept.
    port.GetLine(s);
    s.BaudRate = 9600;
    s.DataBits = 8;
    s.Parity = SerialParity::None;
    s.StopBits = SerialStopBits::One;
    s.RtsCtsFlow = false;
    s.XonXoffFlow = false;
    if (dropModemLines) s.DtrOn = s.RtsOn = false;
    return port.SetLine(s);
}

std::string SerialIdentityOf(const std::string& path, const std::string& byIdDir)
{
    const std::string target = RealPath(path);
    if (target.empty()) return {};
    DIR* dir = opendir(byIdDir.c_str());
    if (!dir) return {};
    std::string found;
    while (const dirent* e = readdir(dir)) {
        // Skips ".", ".." and hidden entries.
        if (e->d_name[0] == '.') continue;
        const std::string candidate = byIdDir + "/" + e->d_name;
        // Both sides are resolved, so a by-id link matches when it leads to the same device node
        // as Path.
        if (RealPath(candidate) == target) {
            found = candidate;
            break;
        }
    }
    closedir(dir);
    return found;
}

SerialTransport::SerialTransport() : owned_(std::make_unique<SerialPort>()), port_(owned_.get()) {}

SerialTransport::SerialTransport(SerialPort& port) : port_(&port) {}

bool SerialTransport::Open(const std::string& path, bool dropModemLines)
{
    if (!port_->Open(path)) return false;
    SetBoxLine(*port_, dropModemLines);
    NoteDevice();
    return true;
}

void SerialTransport::NoteDevice()
{
    // A borrowed port is opened behind our back; what it is gets noted on
    // first use, while the device is surely there.
    if (!port_->IsOpen() || notedPath_ == port_->Path()) return;
    // Noting the path first means later calls for the same device return at the cheap comparison
    // above.
    notedPath_ = port_->Path();
    identity_ = SerialIdentityOf(notedPath_, byIdDir_);
    haveSettings_ = port_->GetLine(settings_);
    // When the settings cannot be read, the byte time keeps its previous value.
    if (haveSettings_) byteTimeUs_ = ByteTimeOf(settings_);
}

std::uint32_t SerialTransport::Now()
{
    return GetTickCount();
}

TransportRead SerialTransport::Read(std::uint8_t* data, std::size_t size, std::uint32_t ms)
{
    // Widened before multiplying, so the largest millisecond value cannot overflow.
    return ReadUs(data, size, std::uint64_t{ms} * 1000);
}

std::uint64_t SerialTransport::NowUs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

TransportRead SerialTransport::ReadUs(std::uint8_t* data, std::size_t size, std::uint64_t us)
{
    if (!port_->IsOpen()) {
        // Nothing can arrive; the caller's time still passes, so no loop spins.
        if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
        return {0, LinkError::NotOpen};
    }
    NoteDevice();
    const SerialPort::BlockRead r = port_->ReadBlockUs(data, size, us);
    switch (r.Status) {
    case SerialPort::ReadStatus::Ok:
        return {r.Count, LinkError::None};
    case SerialPort::ReadStatus::HungUp:
        // Disconnected rather than PortError tells the link the device went away and Reopen may
        // bring it back.
        return {0, LinkError::Disconnected};
    case SerialPort::ReadStatus::Closed:
        return {0, LinkError::NotOpen};
    case SerialPort::ReadStatus::Failed:
        break;
    }
    return {0, LinkError::PortError};
}

LinkError SerialTransport::Write(const std::uint8_t* data, std::size_t size)
{
    NoteDevice();
    switch (port_->WriteAll(data, size)) {
    case SerialPort::ReadStatus::Ok:
        return LinkError::None;
    case SerialPort::ReadStatus::HungUp:
        return LinkError::Disconnected;
    case SerialPort::ReadStatus::Closed:
        return LinkError::NotOpen;
    case SerialPort::ReadStatus::Failed:
        break;
    }
    return LinkError::PortError;
}

std::uint32_t SerialTransport::ByteTimeUs() const
{
    return byteTimeUs_;
}

bool SerialTransport::Reopen()
{
    if (port_->IsOpen()) return true;
    const std::string path = notedPath_.empty() ? port_->Path() : notedPath_;
    if (path.empty()) return false;
    // An adapter that comes back under another name keeps its by-id name.
    struct stat st
    {
    };
    // The by-id name is used only while it exists now; otherwise the known path is tried.
    const bool byId = !identity_.empty() && stat(identity_.c_str(), &st) == 0;
    if (!port_->Open(byId ? identity_ : path)) {
        // Keep the name we know it by, whatever the failed open tried.
        return false;
    }
    // Restores the noted line so the device comes back as it was. Without noted settings it sets
    // the box's line and keeps the modem lines.
    if (haveSettings_)
        port_->SetLine(settings_);
    else
        SetBoxLine(*port_, false);
    // Messages and the next reopen keep using the name the user chose; the
    // device's identity stays as noted.
    notedPath_ = port_->Path();
    return true;
}

} // namespace zyntra
