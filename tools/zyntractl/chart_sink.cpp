/*
 * Builds the program's services and a chart set up and sized as the window's chart, and runs an
 * interval timer's ticks on the calling thread from a monotonic-clock loop. Stop signals are let
 * in only while the loop sleeps between ticks.
 */
#include "zyntractl/chart_sink.h"

#include "app/stored_settings.h"
#include "platform/qt/qt_canvas.h"

#include <ctime>
#include <poll.h>
#include <signal.h>

namespace zyntra::ctl {

Services CtlServices()
{
    Services services;
    services.Timers = [] { return std::make_unique<LoopTimer>(); };
    services.Text = QtTextMeasurer();
    services.Locale.DecimalSeparator = ".";
    return services;
}

ChartSink::ChartSink(const Services& services) : chart_(services), view_(chart_, false)
{
    ApplyLinavo1Settings(chart_);
    chart_.SetBounds(kLinavo1Width, kLinavo1Height);
}

namespace {

std::int64_t NowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

void RunTicks(IntervalTimer& timer, const std::function<bool()>& stop, volatile std::sig_atomic_t& flag)
{
    sigset_t held, original;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, sig);
    // The three signals stay blocked while a tick runs; waiting is the original mask without them,
    // so ppoll lets them in only for its sleep.
    sigprocmask(SIG_BLOCK, &held, &original);
    sigset_t waiting = original;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigdelset(&waiting, sig);

    const std::int64_t step = static_cast<std::int64_t>(timer.Interval()) * 1000000;
    std::int64_t due = NowNs() + step;
    while (timer.Enabled() && !flag && !(stop && stop())) {
        const std::int64_t wait = due - NowNs();
        if (wait > 0) {
            const timespec t{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
            // The signals come in only here, between ticks.
            ppoll(nullptr, 0, &t, &waiting);
            continue;
        }
        if (timer.OnTimer) timer.OnTimer();
        const std::int64_t now = NowNs();
        due += step;
        // Skips every tick that fell due during a long one: with a 1 s step, due at 5 s and now
        // 7.3 s, due becomes 5 + (2 + 1) × 1 = 8 s.
        if (due <= now) due += ((now - due) / step + 1) * step;
    }
    sigprocmask(SIG_SETMASK, &original, nullptr);
}

} // namespace zyntra::ctl
