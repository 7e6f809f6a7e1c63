/*
 * Reads the monotonic clock as a wrapping 32-bit millisecond count and sleeps through signals;
 * WaitAfter asks UntilPast for the sleep still owed and repeats until nothing is owed.
 */
#include "platform/tick.h"

#include <cerrno>
#include <time.h>
#include <utility>

namespace zyntra {

void SleepMs(std::uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time left back into ts, so a signal resumes only the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::uint32_t SystemTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps only the low 32 bits: a count of 4294967301 ms reads as 5.
    return static_cast<std::uint32_t>(ms);
}

std::uint32_t TickClock::UntilPast(std::uint32_t start, std::uint32_t ms) const
{
    const std::uint32_t elapsed = Since(start);
    if (elapsed > ms) return 0;
    // The counter must read Start + Ms + 1 before the wait may end.
    return static_cast<std::uint32_t>(ms - elapsed) + 1u;
}

void TickClock::WaitAfter(std::uint32_t start, std::uint32_t ms) const
{
    for (;;) {
        const std::uint32_t remaining = UntilPast(start, ms);
        if (remaining == 0) return;
        SleepMs(remaining);
    }
}

} // namespace zyntra
