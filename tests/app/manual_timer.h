#pragma once
// Timers that never tick by themselves: the test reads their state and calls
// the handler as a tick would.
//
//   services.Timers = test::ManualTimers();
//   workflow.Timer().OnTimer(); // one tick
#include "platform/timer.h"

#include <memory>

namespace zyntra::test {

class ManualTimer : public IntervalTimer
{
  public:
    void SetInterval(std::uint32_t ms) override { interval_ = ms; }
    std::uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool on) override { enabled_ = on; }
    bool Enabled() const override { return enabled_; }

  private:
    std::uint32_t interval_ = 0;
    bool enabled_ = false;
};

// The factory a test puts into its services:
//   services.Timers = ManualTimers();
inline TimerFactory ManualTimers()
{
    return [] { return std::make_unique<ManualTimer>(); };
}

} // namespace zyntra::test
