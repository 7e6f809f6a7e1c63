// Register reads through the box link against the simulated box.
//
// BM_ReadReg16: 50 reads on a clean line: the wall time per read and the
// share of it the host spends on the processor. The waits must sleep, so the
// share stays small. A read cannot be faster than its pause of more than
// 10 ms (11 ms on the millisecond counter) plus the settle time in which the
// line must stay quiet after the high byte (more than four byte times, 5 ms):
// 16 ms. A pseudo-terminal adds no byte time.
//
// BM_NoisyLine: long runs of reads and writes at the 9600-baud byte time with
// the simulator's random garbage and late replies, counting wrong values (a
// read reported good that differs from the box's register, a write reported
// stored that the box did not store). Run it alone, it takes minutes:
//   device_bench --benchmark_filter=NoisyLine
#include "device/box_link.h"
#include "device/serial_transport.h"
#include "sim/box_simulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

namespace {

using namespace zyntra;

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::unique_ptr<BoxLink> OpenLink(const boxsim::BoxSimulator& box, benchmark::State& state)
{
    auto serial = std::make_unique<SerialTransport>();
    if (!serial->Open(box.DevicePath())) {
        state.SkipWithError(serial->Port().ErrorText().c_str());
        return nullptr;
    }
    return std::make_unique<BoxLink>(std::move(serial));
}

void BM_ReadReg16(benchmark::State& state)
{
    boxsim::BoxSimulator box;
    std::string error;
    if (!box.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto link = OpenLink(box, state);
    if (!link) return;
    link->Flush(); // a fresh line is made sure of once, outside the timing
    constexpr int kReads = 50;
    double wall = 0, cpu = 0, hostCpu = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        // The simulator's thread counts too: the whole process must stay idle.
        const double c0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double h0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < kReads; ++i) {
            const LinkResult<std::uint16_t> r = link->ReadReg16(103);
            benchmark::DoNotOptimize(r.Value);
            failures += !r.Ok();
        }
        hostCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - h0;
        cpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    if (failures) state.SkipWithError("reads failed");
    const double reads = static_cast<double>(state.iterations()) * kReads;
    const double msPerRead = wall * 1000.0 / reads;
    state.counters["wall_ms_per_read"] = msPerRead;
    state.counters["cpu_per_wall"] = cpu / wall;
    state.counters["host_cpu_per_wall"] = hostCpu / wall;
    state.counters["ms_above_floor"] = msPerRead - 16.0;
    std::printf("ReadReg16: %.3f ms wall per read (floor 16 ms: pause and settle time, target within 3 ms), "
                "CPU/wall %.4f with the simulator, %.4f of the host alone (target <= 0.05)\n",
                msPerRead, cpu / wall, hostCpu / wall);
}
BENCHMARK(BM_ReadReg16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: garbage bytes per second, per mille of exchanges answered late
// (250 to 400 ms), exchanges.
void BM_NoisyLine(benchmark::State& state)
{
    boxsim::BoxSimulator box({.ByteTime = true});
    std::string error;
    if (!box.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    box.SetFaults({.GarbageRate = static_cast<double>(state.range(0)),
                   .LateShare = static_cast<double>(state.range(1)) / 1000.0,
                   .FaultSeed = 11});
    const auto link = OpenLink(box, state);
    if (!link) return;
    const int exchanges = static_cast<int>(state.range(2));
    std::mt19937 rng(5);
    int good = 0, wrong = 0, ambiguous = 0, noReply = 0;
    for (auto _ : state) {
        for (int i = 0; i < exchanges; ++i) {
            const auto address = static_cast<std::uint8_t>(20 + rng() % 60);
            LinkError e;
            if (rng() % 3 == 0) {
                const auto value = static_cast<std::uint16_t>(rng());
                box.SetRegister(address, static_cast<std::uint16_t>(value ^ 0x5A5A));
                e = link->WriteReg16(address, value).Error;
                wrong += e == LinkError::None && box.Register(address) != value;
            } else {
                box.SetRegister(address, static_cast<std::uint16_t>(rng()));
                const LinkResult<std::uint16_t> r = link->ReadReg16(address);
                e = r.Error;
                wrong += r.Ok() && r.Value != box.Register(address);
            }
            good += e == LinkError::None;
            ambiguous += e == LinkError::Ambiguous;
            noReply += e == LinkError::NoReply;
        }
    }
    state.counters["wrong"] = wrong;
    state.counters["good"] = good;
    std::printf(
        "NoisyLine %ld garbage bytes/s, %.1f %% late: %d exchanges, %d good, %d ambiguous, %d no reply, "
        "%d wrong; %llu stray bytes seen\n",
        static_cast<long>(state.range(0)), state.range(1) / 10.0, exchanges, good, ambiguous, noReply, wrong,
        static_cast<unsigned long long>(link->Counters().StrayBytes));
}
BENCHMARK(BM_NoisyLine)
    ->Args({0, 0, 500})
    ->Args({2, 0, 500})
    ->Args({30, 0, 500})
    ->Args({0, 100, 500})
    ->Args({2, 100, 500})
    ->Args({30, 100, 500})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
