#include "zyntractl/stop_signals.h"

#include <ctime>
#include <initializer_list>
#include <signal.h>

namespace zyntra::ctl {

namespace {

// Written only by the handler and read by the one thread that lets the
// signals in; a signal handler can reach nothing else.
volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int sig)
{
    if (received == 0) received = sig;
}

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

} // namespace

StopSignals::StopSignals()
{
    struct sigaction sa
    {
    };
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &original_);
}

StopSignals::~StopSignals()
{
    pthread_sigmask(SIG_SETMASK, &original_, nullptr);
}

int StopSignals::Requested()
{
    if (received == 0) {
        const sigset_t set = StopSet();
        const timespec now{0, 0};
        const int sig = sigtimedwait(&set, nullptr, &now);
        if (sig > 0) received = sig;
    }
    return received;
}

volatile std::sig_atomic_t& StopSignals::Flag()
{
    return received;
}

} // namespace zyntra::ctl
