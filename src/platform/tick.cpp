#include "platform/tick.h"

#include <cerrno>
#include <mutex>
#include <time.h>
#include <utility>

namespace zyntra {

namespace {
std::mutex& SourceMutex()
{
    static std::mutex m;
    return m;
}
TickSource& Source()
{
    static TickSource source;
    return source;
}
} // namespace

void SleepMs(std::uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::uint32_t SystemTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void SetTickSource(TickSource source)
{
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

std::uint32_t GetTickCount()
{
    TickSource source;
    {
        std::lock_guard lock(SourceMutex());
        if (!Source()) return SystemTickCount();
        source = Source();
    }
    return source();
}

std::uint32_t TicksUntilPast(std::uint32_t start, std::uint32_t ms)
{
    const std::uint32_t elapsed = TicksSince(start);
    if (elapsed > ms) return 0;
    // The counter must read Start + Ms + 1 before the wait may end.
    return static_cast<std::uint32_t>(ms - elapsed) + 1u;
}

void WaitTicksAfter(std::uint32_t start, std::uint32_t ms)
{
    for (;;) {
        const std::uint32_t remaining = TicksUntilPast(start, ms);
        if (remaining == 0) return;
        SleepMs(remaining);
    }
}

} // namespace zyntra
