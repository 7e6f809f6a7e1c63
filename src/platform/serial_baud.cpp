// Kept apart from serial_port.cpp: the kernel's termios2 header clashes with
// the C library's <termios.h>.
#include "platform/serial_baud.h"

#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

namespace zyntra::detail {

#if defined(__linux__) && defined(TCGETS2)
// Reads the current settings and writes them back with only the rate changed, so the other line
// settings are kept.
bool SetArbitraryBaudRate(int fd, std::uint32_t rate)
{
    struct termios2 t
    {
    };
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // Clearing the rate code and setting BOTHER makes the kernel use c_ospeed; the IBSHIFT pair
    // does the same for the input rate field.
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_cflag &= ~(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t) == 0;
}

std::uint32_t ReadArbitraryBaudRate(int fd)
{
    struct termios2 t
    {
    };
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    // Only the output rate is reported.
    return t.c_ospeed;
}
#else
// Without termios2 support, arbitrary rates always fail and read as unknown.
bool SetArbitraryBaudRate(int, std::uint32_t)
{
    return false;
}
std::uint32_t ReadArbitraryBaudRate(int)
{
    return 0;
}
#endif

} // namespace zyntra::detail
