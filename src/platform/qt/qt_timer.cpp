#include "platform/qt/qt_timer.h"

#include <QTimer>

namespace zyntra {

namespace {
// The desktop timer's default period, used until an interval is set.
constexpr int kDefaultIntervalMs = 1000;
} // namespace

QtIntervalTimer::QtIntervalTimer() : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(kDefaultIntervalMs);
    // Ticks that fall due while the thread is busy are merged: Qt delivers
    // one when the thread is free again, however many periods passed.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (OnTimer) OnTimer();
    });
}

QtIntervalTimer::~QtIntervalTimer() = default;

void QtIntervalTimer::SetInterval(std::uint32_t ms)
{
    timer_->setInterval(static_cast<int>(ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms));
    Apply();
}

std::uint32_t QtIntervalTimer::Interval() const
{
    return static_cast<std::uint32_t>(timer_->interval());
}

void QtIntervalTimer::SetEnabled(bool on)
{
    if (on == enabled_) return;
    enabled_ = on;
    Apply();
}

bool QtIntervalTimer::Enabled() const
{
    return enabled_;
}

// An enabled timer with a period of 0 stays enabled but does not tick, as on
// the desktop; a new period restarts the count.
void QtIntervalTimer::Apply()
{
    if (enabled_ && timer_->interval() > 0)
        timer_->start();
    else
        timer_->stop();
}

TimerFactory QtTimerFactory()
{
    return [] { return std::make_unique<QtIntervalTimer>(); };
}

} // namespace zyntra
