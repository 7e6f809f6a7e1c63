#pragma once
// A repeating interval timer, delivered on the thread that owns it. The
// application runs it on Qt's event loop; tests drive it by hand.
//
//   std::unique_ptr<IntervalTimer> t = MakeTimer(services.Timers);
//   t->OnTimer = [] { ... };
//   t->SetEnabled(true);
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

// Makes the timers components create for themselves, handed to them in the
// program's services (platform/services.h): Qt timers in the programs, hand-
// driven ones in tests.
using TimerFactory = std::function<std::unique_ptr<IntervalTimer>()>;
// A timer from Factory; throws std::logic_error when there is none.
std::unique_ptr<IntervalTimer> MakeTimer(const TimerFactory& factory);

} // namespace zyntra
