// The box link on simulated time (the in-memory line of the tests, with the
// byte times of 9600 baud and a box latency of 1 ms).
//
// BM_CleanRead / BM_CleanWrite: simulated time from one request to the next
// against the protocol's floor: the pause of more than 10 ms and the byte
// times (a read: four bytes; a write: five bytes and three pauses).
//
// BM_Yield: a measurement of 1,000 samples, one per second, at 0, 2 and 30
// stray bytes per second, with no late replies or with 3 % or 10 % of
// replies late by 150 or 250 ms. For each mix: the share of single plain
// reads that succeed, the share of samples kept by the measurement's read
// (confirmed, and read again within 700 ms), its retries, and the wrong
// values of both (a read reported good that differs from the register).
//   device_link_bench --benchmark_filter=Yield
#include "device/box_link.h"
#include "device/simulated_line.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace zyntra;
using zyntra::testing::SimulatedLine;

constexpr double kByteMs = SimulatedLine::kByteUs / 1000.0;

struct Rig
{
    SimulatedLine* Line = nullptr;
    std::unique_ptr<BoxLink> Link;
    Rig()
    {
        auto line = std::make_unique<SimulatedLine>();
        Line = line.get();
        LinkTiming timing;
        timing.MinReplyWindowUs = 0; // the simulated box has no jitter
        timing.PauseMarginUs = 0;
        Link = std::make_unique<BoxLink>(std::move(line), timing);
        Link->Flush();
    }
};

void BM_CleanRead(benchmark::State& state)
{
    Rig rig;
    rig.Line->Registers[103] = 0x1234;
    constexpr int kReads = 1000;
    double ms = 0;
    for (auto _ : state) {
        rig.Link->ReadReg16(103); // the window learns the box's replies first
        const std::uint64_t start = rig.Line->NowUs();
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(rig.Link->ReadReg16(103).Value);
        ms = (rig.Line->NowUs() - start) / 1000.0 / kReads;
    }
    const double floor = 10.0 + 4 * kByteMs;
    state.counters["ms_per_read"] = ms;
    state.counters["floor_ratio"] = ms / floor;
    std::printf("clean read %.2f ms, floor %.2f ms, ratio %.2f (target <= 1.3)\n", ms, floor, ms / floor);
}
BENCHMARK(BM_CleanRead)->Iterations(1);

void BM_CleanWrite(benchmark::State& state)
{
    Rig rig;
    constexpr int kWrites = 1000;
    double ms = 0;
    for (auto _ : state) {
        rig.Link->WriteReg16(20, 1);
        const std::uint64_t start = rig.Line->NowUs();
        for (int i = 0; i < kWrites; ++i)
            rig.Link->WriteReg16(20, static_cast<std::uint16_t>(i));
        ms = (rig.Line->NowUs() - start) / 1000.0 / kWrites;
    }
    const double floor = 30.0 + 5 * kByteMs;
    state.counters["ms_per_write"] = ms;
    state.counters["floor_ratio"] = ms / floor;
    std::printf("clean write %.2f ms, floor %.2f ms, ratio %.2f (target <= 1.2)\n", ms, floor, ms / floor);
}
BENCHMARK(BM_CleanWrite)->Iterations(1);

// Arguments: strays per second, per cent of replies late, lateness in ms.
void BM_Yield(benchmark::State& state)
{
    const double strays = static_cast<double>(state.range(0));
    const double late = state.range(1) / 100.0;
    const auto lateUs = static_cast<std::uint64_t>(state.range(2)) * 1000;
    constexpr int kSamples = 1000;
    int plainKept = 0, plainWrong = 0, kept = 0, wrong = 0;
    std::uint64_t retries = 0;
    for (auto _ : state) {
        for (int mode = 0; mode < 2; ++mode) {
            Rig rig;
            rig.Line->LateChoicesUs = {lateUs};
            rig.Line->SetRandomFaults(strays, late, 0, 17 + mode);
            for (int i = 0; i < kSamples; ++i) {
                const auto value = static_cast<std::uint16_t>(i * 7919);
                rig.Line->Registers[103] = value;
                const std::uint64_t start = rig.Line->NowUs();
                if (mode == 0) {
                    const LinkResult<std::uint16_t> r = rig.Link->ReadReg16(103);
                    plainKept += r.Ok();
                    plainWrong += r.Ok() && r.Value != value;
                } else {
                    const LinkResult<std::uint16_t> r = rig.Link->ReadReadOnlyReg16(103, 700, 0);
                    kept += r.Ok();
                    wrong += r.Ok() && r.Value != value;
                    retries += r.Retries;
                }
                // The next sample is due a second after this one began.
                const std::uint64_t spent = rig.Line->NowUs() - start;
                if (spent < 1000000) rig.Line->Idle(1000000 - spent);
            }
        }
    }
    state.counters["single_kept_pct"] = plainKept * 100.0 / kSamples;
    state.counters["single_wrong"] = plainWrong;
    state.counters["samples_kept_pct"] = kept * 100.0 / kSamples;
    state.counters["samples_wrong"] = wrong;
    state.counters["retries"] = static_cast<double>(retries);
    std::printf(
        "%4.0f strays/s, %3.0f %% late by %3llu ms: single reads kept %5.1f %% (%d wrong); samples kept "
        "%5.1f %% (%d wrong, %llu retries)\n",
        strays, late * 100, static_cast<unsigned long long>(lateUs / 1000), plainKept * 100.0 / kSamples,
        plainWrong, kept * 100.0 / kSamples, wrong, static_cast<unsigned long long>(retries));
}
BENCHMARK(BM_Yield)
    ->ArgsProduct({{0, 2, 30}, {0}, {0}})
    ->ArgsProduct({{0, 2, 30}, {3, 10}, {150, 250}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
