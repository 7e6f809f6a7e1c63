// 50 register reads against the simulated box: the wall time per read and the
// share of it the host spends on the processor. The waits must sleep, so the
// share stays small; a read cannot be faster than its pause of more than
// 10 ms, which is 11 ms on the millisecond counter (a pseudo-terminal adds no
// byte time).
#include "boxsim/boxsim.h"
#include "device/register_protocol.h"
#include "device/serial_line.h"
#include "platform/port_map.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void BM_ReadReg16(benchmark::State& state)
{
    zyntra::boxsim::BoxSimulator box;
    std::string error;
    if (!box.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    zyntra::SetPortPath(1, box.DevicePath());
    if (!zyntra::StartupOpen(0, {})) {
        state.SkipWithError("cannot open the simulated box");
        return;
    }
    constexpr int kReads = 50;
    double wall = 0, cpu = 0, hostCpu = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        // The simulator's thread counts too: the whole process must stay idle.
        const double c0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double h0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < kReads; ++i) {
            bool ok = false;
            benchmark::DoNotOptimize(zyntra::ReadReg16(103, ok));
            failures += !ok;
        }
        hostCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - h0;
        cpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    zyntra::CloseLine();
    box.Stop();
    if (failures) state.SkipWithError("reads failed");
    const double reads = static_cast<double>(state.iterations()) * kReads;
    const double msPerRead = wall * 1000.0 / reads;
    state.counters["wall_ms_per_read"] = msPerRead;
    state.counters["cpu_per_wall"] = cpu / wall;
    state.counters["host_cpu_per_wall"] = hostCpu / wall;
    state.counters["ms_above_floor"] = msPerRead - 11.0;
    std::printf("ReadReg16: %.3f ms wall per read (floor 11 ms, target within 3 ms), CPU/wall %.4f with the "
                "simulator, %.4f of the host alone (target <= 0.05)\n",
                msPerRead, cpu / wall, hostCpu / wall);
}
BENCHMARK(BM_ReadReg16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
