#include "platform/timer.h"

#include <stdexcept>
#include <utility>

namespace zyntra {

namespace {
TimerFactory& Factory()
{
    static TimerFactory factory;
    return factory;
}
} // namespace

void SetTimerFactory(TimerFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<IntervalTimer> CreateTimer()
{
    if (!Factory()) throw std::logic_error("no timer factory installed");
    return Factory()();
}

} // namespace zyntra
