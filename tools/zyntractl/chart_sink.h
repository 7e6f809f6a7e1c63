#pragma once
// What the workflow needs besides the link when no window is shown: the
// chart the measurement draws on, with the window's stored settings and size
// (so that a picture of it is the window's picture), and a timer that ticks
// on the program's own thread.
#include "app/linavo_sync_chart.h"
#include "chart/linavo.h"
#include "platform/timer.h"

#include <csignal>
#include <cstdint>
#include <functional>

namespace zyntra::ctl {

class ChartSink
{
  public:
    ChartSink();
    TLinavo& Chart() { return chart_; }
    // Leaves the range alone while samples come in; FitView fits it once.
    LinavoSyncChart& View() { return view_; }
    void FitView() { view_.Fit(); }

  private:
    TLinavo chart_;
    LinavoSyncChart view_;
};

// An interval timer whose ticks are delivered by Run, on the calling thread,
// at fixed times from the start (a late tick does not shift the later ones;
// ticks that fall due during a long one are merged into one, as a window's
// timer does).
class LoopTimer : public IntervalTimer
{
  public:
    void SetInterval(std::uint32_t ms) override { interval_ = ms; }
    std::uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool on) override { enabled_ = on; }
    bool Enabled() const override { return enabled_; }

    // Delivers ticks while the timer is enabled and until Stop returns true
    // or Flag is set. SIGINT, SIGTERM and SIGHUP are held back during a tick
    // (an exchange is never cut off) and end the waiting between ticks.
    void Run(const std::function<bool()>& stop, volatile std::sig_atomic_t& flag);

  private:
    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
};

} // namespace zyntra::ctl
