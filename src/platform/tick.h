#pragma once
// The millisecond tick counter: monotonic, unsigned 32-bit, wrapping about
// every 49.7 days. Every wait compares unsigned differences, so a wait that
// spans the wrap lasts as long as any other. Waits sleep (or block in poll())
// until the deadline and only then look at the counter; they never spin.
#include <cstdint>
#include <functional>

namespace zyntra {

// The system's counter: CLOCK_MONOTONIC in whole milliseconds, truncated to 32 bits.
std::uint32_t SystemTickCount();

// The counter every wait of the program reads. Tests install their own (for
// example the system counter shifted just below the wrap); an empty function
// restores the system counter.
using TickSource = std::function<std::uint32_t()>;
void SetTickSource(TickSource source);
std::uint32_t GetTickCount();

// Milliseconds since Start on the installed counter, correct across the wrap.
inline std::uint32_t TicksSince(std::uint32_t start)
{
    return static_cast<std::uint32_t>(GetTickCount() - start);
}

// Returns once more than Ms ticks have passed since Start: sleeps towards the
// deadline, then checks the counter, and sleeps again if it is not there yet.
void WaitTicksAfter(std::uint32_t start, std::uint32_t ms);

// Milliseconds still to sleep before more than Ms ticks have passed since
// Start (0 when already past); at least 1 while the counter has not got there.
std::uint32_t TicksUntilPast(std::uint32_t start, std::uint32_t ms);

// Sleeps at least Ms milliseconds of real time, whatever signals arrive.
void SleepMs(std::uint32_t ms);

} // namespace zyntra
