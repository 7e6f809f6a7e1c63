#pragma once
// The millisecond tick counter: monotonic, unsigned 32-bit, wrapping about
// every 49.7 days. Every wait compares unsigned differences, so a wait that
// spans the wrap lasts as long as any other. Waits sleep (or block in poll())
// until the deadline and only then look at the counter; they never spin.
#include <cstdint>
#include <functional>
#include <utility>

namespace zyntra {

// The system's counter: CLOCK_MONOTONIC in whole milliseconds, truncated to 32 bits.
std::uint32_t SystemTickCount();

// The counter every wait of a component reads, given to it by its owner:
// tests give their own (for example the system counter shifted just below
// the wrap); an empty function stands for the system counter.
using TickSource = std::function<std::uint32_t()>;

//   TickClock clock(services.Ticks);
//   const std::uint32_t start = clock.Now();
//   clock.WaitAfter(start, 10); // more than 10 ms later on that counter
class TickClock
{
  public:
    explicit TickClock(TickSource source = {}) : source_(std::move(source)) {}

    std::uint32_t Now() const { return source_ ? source_() : SystemTickCount(); }
    // Milliseconds since Start, correct across the wrap.
    std::uint32_t Since(std::uint32_t start) const { return static_cast<std::uint32_t>(Now() - start); }
    // Returns once more than Ms ticks have passed since Start: sleeps towards
    // the deadline, then checks the counter, and sleeps again if it is not
    // there yet.
    void WaitAfter(std::uint32_t start, std::uint32_t ms) const;
    // Milliseconds still to sleep before more than Ms ticks have passed since
    // Start (0 when already past); at least 1 while the counter has not got there.
    std::uint32_t UntilPast(std::uint32_t start, std::uint32_t ms) const;

  private:
    TickSource source_;
};

// Sleeps at least Ms milliseconds of real time, whatever signals arrive.
void SleepMs(std::uint32_t ms);

} // namespace zyntra
