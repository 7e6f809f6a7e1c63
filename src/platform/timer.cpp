/*
 * Makes a timer through the program's factory and throws std::logic_error when none was given.
 */
#include "platform/timer.h"

#include <stdexcept>

namespace zyntra {

std::unique_ptr<IntervalTimer> MakeTimer(const TimerFactory& factory)
{
    if (!factory) throw std::logic_error("no timer factory given");
    return factory();
}

} // namespace zyntra
