#pragma once
// A repeating interval timer, delivered on the thread that owns it. The
// application runs it on Qt's event loop; tests drive it by hand.
#include <cstdint>
#include <functional>
#include <memory>

namespace zyntra {

class IntervalTimer
{
  public:
    virtual ~IntervalTimer() = default;
    virtual void SetInterval(std::uint32_t ms) = 0;
    virtual std::uint32_t Interval() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

// Makes the timers components create for themselves; the application installs
// a factory for Qt timers, tests install one of their own.
using TimerFactory = std::function<std::unique_ptr<IntervalTimer>()>;
void SetTimerFactory(TimerFactory factory);
std::unique_ptr<IntervalTimer> CreateTimer();

} // namespace zyntra
