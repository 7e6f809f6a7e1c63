#pragma once
// Whether a terminal's exclusive flag is set, seen through a handle of our
// own: 1 or 0, -1 when the device cannot be opened or asked (a root test run
// may open a terminal whose flag is set).
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zyntra::test {

inline int ExclusiveFlag(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int exclusive = 0;
    const bool asked = ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    return asked ? (exclusive != 0) : -1;
}

} // namespace zyntra::test
