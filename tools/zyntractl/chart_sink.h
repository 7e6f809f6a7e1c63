#pragma once
// What the workflow needs besides the link when no window is shown: the
// program's services (its own loop's timers, the console, the full stop, Qt's
// text measurement once a picture's application object exists), the chart
// the measurement draws on, with the window's stored settings and size (so
// that a picture of it is the window's picture), and a way to deliver the
// workflow timer's ticks on the program's own thread.
//
//   Services services = CtlServices();
//   Session session(services);            // the program's one workflow
//   session.Flow.Start();
//   RunTicks(session.Flow.Timer(), stopWhen, stop.Flag());
#include "app/core/workflow.h"
#include "app/linavo_sync_chart.h"
#include "chart/linavo.h"
#include "platform/services.h"
#include "platform/timer.h"

#include <csignal>
#include <cstdint>
#include <functional>

namespace zyntra::ctl {

// zyntractl's services: LoopTimer timers, the console for questions, the full
// stop as decimal separator, Qt's text measurement (an estimate until an
// application object exists), the COM ports' default devices.
Services CtlServices();

class ChartSink
{
  public:
    // Keeps Services by reference: they must outlive the sink.
    explicit ChartSink(const Services& services);
    TLinavo& Chart() { return chart_; }
    // Leaves the range alone while samples come in; FitView fits it once.
    LinavoSyncChart& View() { return view_; }
    void FitView() { view_.Fit(); }

  private:
    TLinavo chart_;
    LinavoSyncChart view_;
};

// zyntractl's one workflow and the chart its measurement draws on, built from
// the program's services alone (kept by reference: they must outlive it).
// The workflow has no poster: its exchanges run on this thread, each outcome
// given before the call returns.
struct Session
{
    explicit Session(Services& services) : Sink(services), Flow(services, Sink.View()) {}

    ChartSink Sink;
    Workflow Flow;
};

// An interval timer whose ticks RunTicks delivers on the calling thread.
class LoopTimer : public IntervalTimer
{
  public:
    void SetInterval(std::uint32_t ms) override { interval_ = ms; }
    std::uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool on) override { enabled_ = on; }
    bool Enabled() const override { return enabled_; }

  private:
    std::uint32_t interval_ = 1000;
    bool enabled_ = false;
};

// Delivers Timer's ticks while it is enabled and until Stop returns true or
// Flag is set, at fixed times from the start (a late tick does not shift the
// later ones; ticks that fall due during a long one are merged into one, as
// a window's timer does). SIGINT, SIGTERM and SIGHUP are held back during a
// tick (an exchange is never cut off) and end the waiting between ticks.
void RunTicks(IntervalTimer& timer, const std::function<bool()>& stop, volatile std::sig_atomic_t& flag);

} // namespace zyntra::ctl
