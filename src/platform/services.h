#pragma once
// What a program lends its parts from the world around them, in one value:
// where the COM ports lead, how timers are made, who answers questions, the
// theme's system colours, how text is measured, the locale's choices for
// numbers and the tick counter the waits read. Each program's main builds
// one (RunProgram with Qt's timers, dialogs, colours and fonts; zyntractl
// with its own loop's timer and the console) and passes it by reference to
// the workflow, the window and the chart, which keep the reference: it must
// outlive them. Tests build one with fakes. Nothing of it is process-wide.
//
//   Services services;
//   services.Ports.SetPath(1, box.DevicePath());
//   services.Timers = [] { return std::make_unique<ManualTimer>(); };
//   services.Operator = &scriptedDialogs;
//   Workflow flow(services, chartView);
//
// Owned by the thread that builds it (the program's main thread); parts that
// run on other threads take copies of what they need (a link's transport
// copies the tick source when it is made).
#include "platform/dialogs.h"
#include "platform/graphics.h"
#include "platform/port_map.h"
#include "platform/textmeasure.h"
#include "platform/tick.h"
#include "platform/timer.h"

#include <memory>
#include <string>

namespace zyntra {

// How numbers are read and written for the operator.
struct LocaleChoices
{
    // The decimal separator of the operator's locale: the window takes its
    // toolkit's, zyntractl keeps the full stop for scripts and files.
    std::string DecimalSeparator = ".";
};

struct Services
{
    PortMap Ports;
    // Makes the timers of the workflow, the window and the serial component;
    // empty: making one throws (a program must say where timers tick).
    TimerFactory Timers;
    // Who answers questions and sees messages; nullptr: the console.
    Dialogs* Operator = nullptr;
    SystemPalette Colours;
    TextMeasurer Text;
    LocaleChoices Locale;
    // Empty: the system's counter.
    TickSource Ticks;

    Dialogs& Ask() const { return Operator ? *Operator : console_; }
    std::unique_ptr<IntervalTimer> MakeTimer() const { return zyntra::MakeTimer(Timers); }
    // What a value built without anything given holds: the console, the
    // light theme, estimated text, the full stop and the system counter; no
    // timers. For parts built where nobody hands them services (a chart in a
    // drawing test); it never changes.
    static const Services& Plain();

  private:
    mutable ConsoleDialogs console_;
};

} // namespace zyntra
