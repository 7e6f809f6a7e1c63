#pragma once
// The interval timer on Qt's event loop: ticks arrive as events of the thread
// that created the timer, so they never interrupt a running handler and are
// still delivered while a modal dialog runs its own loop.
//
//   services.Timers = QtTimerFactory();
#include "platform/timer.h"

#include <memory>

class QTimer;

namespace zyntra {

class QtIntervalTimer final : public IntervalTimer
{
  public:
    QtIntervalTimer();
    ~QtIntervalTimer() override;
    void SetInterval(std::uint32_t ms) override;
    std::uint32_t Interval() const override;
    void SetEnabled(bool on) override;
    bool Enabled() const override;

  private:
    void Apply();

    std::unique_ptr<QTimer> timer_;
    bool enabled_ = false;
};

// The factory of Qt timers, for a program's services.
TimerFactory QtTimerFactory();

} // namespace zyntra
