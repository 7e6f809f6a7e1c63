#pragma once
// How zyntractl stops on SIGINT, SIGTERM and SIGHUP without leaving the box
// half written: the signals are held back for the whole run (also in threads
// started later, such as the built-in simulated box) and a job asks for them
// only where it may stop, between variables, between commands, or while it
// waits between two samples. A 32-bit variable is therefore never left with
// only one of its words written, and the job can still say what it did.
//
//   StopSignals stop;                       // before any thread or port
//   for (...) {
//       if (stop.Requested()) return Report(128 + stop.Requested());
//       WriteOneVariable();                 // runs to its end
//   }
#include <csignal>

namespace zyntra::ctl {

class StopSignals
{
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first stop signal that came (taking one that is held back), or 0.
    int Requested();
    // Set by the handler when a wait lets the signals in (LoopTimer::Run).
    volatile std::sig_atomic_t& Flag();

  private:
    sigset_t original_;
};

} // namespace zyntra::ctl
