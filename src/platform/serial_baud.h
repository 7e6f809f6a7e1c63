#pragma once
// Rates that termios has no constant for (14400, 56000, 128000, 256000 ...)
// are set through the kernel's arbitrary-rate interface where there is one.
#include <cstdint>

namespace zyntra {

// One byte on the box's line, 9600 baud with a start bit, eight data bits and
// one stop bit: ten bits, in whole microseconds rounded up. Waits for quiet
// on the line and the simulator's pacing both count in it.
inline constexpr std::uint32_t kBoxByteTimeUs = 1042;

} // namespace zyntra

namespace zyntra::detail {

// False where the platform cannot set an arbitrary rate or the device refuses it.
bool SetArbitraryBaudRate(int fd, std::uint32_t rate);
// The output rate the device reports, or 0 when unknown.
std::uint32_t ReadArbitraryBaudRate(int fd);

} // namespace zyntra::detail
