#include "platform/serial_port.h"

#include "platform/serial_baud.h"
#include "platform/tick.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zyntra {

namespace {

struct RateEntry
{
    std::uint32_t Rate;
    speed_t Code;
};

constexpr RateEntry kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

bool RateCode(std::uint32_t rate, speed_t& code)
{
    for (const auto& e : kRates)
        if (e.Rate == rate) {
            code = e.Code;
            return true;
        }
    return false;
}

std::uint32_t RateOf(speed_t code)
{
    for (const auto& e : kRates)
        if (e.Code == code) return e.Rate;
    return 0;
}

SerialError Classify(int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return SerialError::Missing;
    case EBUSY:
    case EWOULDBLOCK:
        return SerialError::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
        return SerialError::PermissionDenied;
    default:
        return SerialError::Other;
    }
}

std::string GroupOf(const std::string& path)
{
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) != 0) return {};
    std::vector<char> buf(4096);
    group g{};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(st.st_gid);
}

// Unix98 pseudo-terminal slaves. Their terminal lives on while the other side
// is open, so only there can the exclusive flag outlast every holder.
bool IsPseudoTerminal(dev_t rdev)
{
    return major(rdev) >= 136 && major(rdev) <= 143;
}

bool IsPseudoTerminalFd(int fd)
{
    struct stat st
    {
    };
    return fstat(fd, &st) == 0 && IsPseudoTerminal(st.st_rdev);
}

// One poll for input that sleeps through signals, for at most Us
// microseconds; the poll's result.
int PollInputUs(int fd, std::uint64_t us, short& revents)
{
    pollfd p{fd, POLLIN, 0};
    constexpr std::uint64_t kMaxUs = std::uint64_t{0x7FFFFFFF} * 1000;
    us = std::min(us, kMaxUs);
    const timespec timeout{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    int r;
    do {
        r = ::ppoll(&p, 1, &timeout, nullptr);
    } while (r < 0 && errno == EINTR);
    revents = p.revents;
    return r;
}

int PollInput(int fd, std::uint32_t ms, short& revents)
{
    return PollInputUs(fd, std::uint64_t{ms} * 1000, revents);
}

bool IsNumber(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

} // namespace

namespace {

// Whether the process whose descriptors lie in FdDir holds the master side of
// pseudo-terminal Index: it is the device (a simulator), not a user of it.
bool HoldsPtyMaster(const std::string& fdDir, const std::string& infoDir, unsigned index)
{
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) return false;
    bool found = false;
    while (const dirent* f = readdir(fds)) {
        if (!IsNumber(f->d_name)) continue;
        char target[64] = {};
        const ssize_t n = readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0 || std::strstr(target, "ptmx") == nullptr) continue;
        FILE* info = std::fopen((infoDir + "/" + f->d_name).c_str(), "r");
        if (!info) continue;
        char line[128];
        while (std::fgets(line, sizeof line, info)) {
            unsigned i = 0;
            if (std::sscanf(line, "tty-index: %u", &i) == 1 && i == index) found = true;
        }
        std::fclose(info);
        if (found) break;
    }
    closedir(fds);
    return found;
}

} // namespace

bool DeviceHeldByOthers(unsigned long rdev, int except, int* hidden)
{
    if (hidden) *hidden = 0;
    DIR* proc = opendir("/proc");
    if (!proc) {
        if (hidden) *hidden = 1;
        return false;
    }
    const dev_t device = static_cast<dev_t>(rdev);
    const bool pty = IsPseudoTerminal(device);
    const unsigned ptyIndex = (major(device) - 136) * 256 + minor(device);
    const std::string self = std::to_string(getpid());
    bool held = false;
    while (!held) {
        const dirent* p = readdir(proc);
        if (!p) break;
        if (!IsNumber(p->d_name)) continue;
        const std::string base = std::string("/proc/") + p->d_name;
        const std::string fdDir = base + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds) {
            // A process that ended meanwhile holds nothing; one we may not
            // look into might.
            if (errno == EACCES && hidden) ++*hidden;
            continue;
        }
        const bool isSelf = self == p->d_name;
        bool holds = false;
        while (const dirent* f = readdir(fds)) {
            if (!IsNumber(f->d_name)) continue;
            if (isSelf && std::atoi(f->d_name) == except) continue;
            struct stat st
            {
            };
            if (stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == device) {
                holds = true;
                break;
            }
        }
        closedir(fds);
        // The process on the other side of a pseudo-terminal often keeps a
        // handle of the port itself; it is the device, and does not use it.
        held = holds && !(pty && HoldsPtyMaster(fdDir, base + "/fdinfo", ptyIndex));
    }
    closedir(proc);
    return held;
}

const char* SerialErrorName(SerialError error)
{
    switch (error) {
    case SerialError::None:
        return "none";
    case SerialError::Missing:
        return "device missing";
    case SerialError::Busy:
        return "port busy";
    case SerialError::PermissionDenied:
        return "permission denied";
    case SerialError::NotATerminal:
        return "not a serial device";
    case SerialError::Other:
        break;
    }
    return "open failed";
}

SerialPort::~SerialPort()
{
    Close();
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), error_(other.error_),
      errno_(other.errno_), group_(std::move(other.group_))
{
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        error_ = other.error_;
        errno_ = other.errno_;
        group_ = std::move(other.group_);
    }
    return *this;
}

bool SerialPort::Fail(SerialError error, int err, const std::string& path)
{
    error_ = error;
    errno_ = err;
    group_ = error == SerialError::PermissionDenied ? GroupOf(path) : std::string();
    return false;
}

bool SerialPort::Open(const std::string& path)
{
    Close();
    path_ = path;
    error_ = SerialError::None;
    errno_ = 0;
    group_.clear();
    if (path.empty()) return Fail(SerialError::Missing, ENOENT, path);

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return Fail(Classify(err), err, path);
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(err == ENOTTY ? SerialError::NotATerminal : Classify(err), err, path);
    }
    // TIOCEXCL does not keep out root, nor a second handle of this process;
    // the advisory lock does, for every program that locks as we do.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(err == EWOULDBLOCK ? SerialError::Busy : SerialError::Other, err, path);
    }
#ifdef TIOCGEXCL
    // Root passes the exclusive flag of a program that does not lock; the
    // flag still says that such a program holds the port.
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        // The flag of a program that was killed stays on a pseudo-terminal.
        // It is stale when nobody has the device open; a process we cannot
        // look into might hold a real port, whose flag dies with its last
        // holder, so only a pseudo-terminal's flag is cleared then.
        struct stat st
        {
        };
        int hidden = 0;
        const bool stale = fstat(fd, &st) == 0 && !DeviceHeldByOthers(st.st_rdev, fd, &hidden) &&
                           (hidden == 0 || IsPseudoTerminal(st.st_rdev));
        if (!stale) {
            ::close(fd);
            return Fail(SerialError::Busy, EBUSY, path);
        }
        ioctl(fd, TIOCNXCL);
    }
#endif
    // The advisory lock carries the exclusivity; it dies with its process.
    // The terminal's own flag does too on a real port (the terminal is gone
    // with its last holder), but on a pseudo-terminal it outlives a killed
    // program while the other side stays open, and then keeps out every
    // user but root: there the lock alone must do.
    if (!IsPseudoTerminalFd(fd) && ioctl(fd, TIOCEXCL) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail(SerialError::Other, err, path);
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        const int err = errno;
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(SerialError::Other, err, path);
    }
    fd_ = fd;
    return true;
}

void SerialPort::Close()
{
    if (fd_ < 0) return;
    // The exclusive flag belongs to the terminal, not to our handle: left set,
    // it would keep other users out after we are gone while anybody else still
    // holds the device open. A pseudo-terminal's flag is not ours to clear.
    if (!IsPseudoTerminalFd(fd_)) ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

std::string SerialPort::ErrorText() const
{
    const std::string name = path_.empty() ? std::string("(no device)") : path_;
    switch (error_) {
    case SerialError::None:
        return {};
    case SerialError::Missing:
        return name + ": device missing (no such serial port)";
    case SerialError::Busy:
        return name + ": port busy (another program holds it open)";
    case SerialError::PermissionDenied: {
        std::string text = name + ": permission denied";
        if (group_ == "root" || group_ == "0")
            // Joining root's group would be bad advice; a serial port should
            // belong to a group made for it.
            text += "; only root may open the device: give it to group 'dialout' with a udev rule "
                    "(for example KERNEL==\"" +
                    path_.substr(path_.rfind('/') + 1) +
                    "\", GROUP=\"dialout\", MODE=\"0660\"), add the user to group 'dialout' "
                    "(sudo usermod -aG dialout $USER) and log in again";
        else if (!group_.empty())
            text += "; the device belongs to group '" + group_ + "': add the user to group '" + group_ +
                    "' (for example: sudo usermod -aG " + group_ + " $USER) and log in again";
        else
            text += "; the user needs read and write access to the device";
        return text;
    }
    case SerialError::NotATerminal:
        return name + ": not a serial device";
    case SerialError::Other:
        break;
    }
    return name + ": cannot open (" + std::strerror(errno_) + ")";
}

bool SerialPort::SetLine(const SerialLineSettings& s)
{
    // Rate 0 would mean "hang up" to termios, not a line speed.
    if (fd_ < 0 || s.BaudRate == 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
#ifdef CMSPAR
    t.c_cflag &= ~CMSPAR;
#endif
    switch (s.DataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    case 8:
        t.c_cflag |= CS8;
        break;
    default:
        return false;
    }
    switch (s.Parity) {
    case SerialParity::None:
        break;
    case SerialParity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case SerialParity::Even:
        t.c_cflag |= PARENB;
        break;
#ifdef CMSPAR
    case SerialParity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SerialParity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
#else
    default:
        return false;
#endif
    }
    if (s.StopBits != SerialStopBits::One) t.c_cflag |= CSTOPB;
    if (s.RtsCtsFlow) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (s.XonXoffFlow) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 17;
        t.c_cc[VSTOP] = 19;
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    speed_t code{};
    const bool standard = RateCode(s.BaudRate, code);
    if (standard) {
        cfsetispeed(&t, code);
        cfsetospeed(&t, code);
    }
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    if (!standard && !detail::SetArbitraryBaudRate(fd_, s.BaudRate)) return false;

    // Modem lines: a pseudo-terminal has none, so a refusal is no failure.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ioctl(fd_, s.DtrOn ? TIOCMBIS : TIOCMBIC, &dtr);
    if (!s.RtsCtsFlow) ioctl(fd_, s.RtsOn ? TIOCMBIS : TIOCMBIC, &rts);
    return true;
}

bool SerialPort::GetLine(SerialLineSettings& s) const
{
    if (fd_ < 0) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    std::uint32_t rate = RateOf(cfgetospeed(&t));
    if (rate == 0) rate = detail::ReadArbitraryBaudRate(fd_);
    s.BaudRate = rate;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.DataBits = 5;
        break;
    case CS6:
        s.DataBits = 6;
        break;
    case CS7:
        s.DataBits = 7;
        break;
    default:
        s.DataBits = 8;
        break;
    }
    s.Parity = SerialParity::None;
    if (t.c_cflag & PARENB) {
#ifdef CMSPAR
        if (t.c_cflag & CMSPAR)
            s.Parity = (t.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
        else
#endif
            s.Parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
    }
    s.StopBits = (t.c_cflag & CSTOPB) ? SerialStopBits::Two : SerialStopBits::One;
    s.RtsCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    s.XonXoffFlow = (t.c_iflag & (IXON | IXOFF)) != 0;
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) == 0) {
        s.DtrOn = (lines & TIOCM_DTR) != 0;
        s.RtsOn = (lines & TIOCM_RTS) != 0;
    } else {
        s.DtrOn = s.RtsOn = false;
    }
    return true;
}

bool SerialPort::Purge(bool input, bool output)
{
    if (fd_ < 0) return false;
    if (input && output) return tcflush(fd_, TCIOFLUSH) == 0;
    if (input) return tcflush(fd_, TCIFLUSH) == 0;
    if (output) return tcflush(fd_, TCOFLUSH) == 0;
    return true;
}

std::size_t SerialPort::Read(void* data, std::size_t size)
{
    if (fd_ < 0 || size == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

std::size_t SerialPort::Write(const void* data, std::size_t size)
{
    if (fd_ < 0 || size == 0) return 0;
    for (;;) {
        const ssize_t n = ::write(fd_, data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        return 0;
    }
}

std::size_t SerialPort::BytesWaiting() const
{
    if (fd_ < 0) return 0;
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<std::size_t>(n);
}

SerialPort::BlockRead SerialPort::ReadBlock(void* data, std::size_t size, std::uint32_t ms)
{
    return ReadBlockUs(data, size, std::uint64_t{ms} * 1000);
}

SerialPort::BlockRead SerialPort::ReadBlockUs(void* data, std::size_t size, std::uint64_t us)
{
    if (fd_ < 0) return {0, ReadStatus::Closed};
    short revents = 0;
    const int r = PollInputUs(fd_, us, revents);
    if (r < 0) {
        readErrno_ = errno;
        return {0, ReadStatus::Failed};
    }
    if (r == 0) return {0, ReadStatus::Ok};
    if (revents & POLLNVAL) {
        readErrno_ = EBADF;
        return {0, ReadStatus::Failed};
    }
    // What arrived before a hang-up is still read first.
    if (revents & POLLIN) {
        for (;;) {
            const ssize_t n = ::read(fd_, data, size);
            if (n > 0) return {static_cast<std::size_t>(n), ReadStatus::Ok};
            if (n == 0) return {0, ReadStatus::HungUp};
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            readErrno_ = errno;
            return {0, errno == EIO || errno == ENXIO || errno == ENODEV ? ReadStatus::HungUp
                                                                         : ReadStatus::Failed};
        }
    }
    if (revents & (POLLHUP | POLLERR)) return {0, ReadStatus::HungUp};
    return {0, ReadStatus::Ok};
}

SerialPort::ReadStatus SerialPort::WriteAll(const void* data, std::size_t size)
{
    if (fd_ < 0) return ReadStatus::Closed;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    int stalls = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++stalls < 50) {
            // A full output queue drains at the line's rate; a few bytes fit
            // again within milliseconds.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        readErrno_ = n < 0 ? errno : EIO;
        return readErrno_ == EIO || readErrno_ == ENXIO || readErrno_ == ENODEV ? ReadStatus::HungUp
                                                                                : ReadStatus::Failed;
    }
    return ReadStatus::Ok;
}

bool SerialPort::WaitReadable(std::uint32_t ms) const
{
    if (fd_ < 0) {
        SleepMs(ms);
        return false;
    }
    short revents = 0;
    if (PollInput(fd_, ms, revents) <= 0) return false;
    // A hung-up line reports itself readable for ever while reads find
    // nothing; waiting out the time keeps the caller from spinning.
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        SleepMs(ms);
        return false;
    }
    return (revents & POLLIN) != 0;
}

} // namespace zyntra
