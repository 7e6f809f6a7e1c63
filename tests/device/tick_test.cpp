#include "platform/tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace zyntra {
namespace {

TEST(TickCounter, DifferencesAreUnsignedAcrossTheWrap)
{
    std::uint32_t now = 5;
    const TickClock clock([&now] { return now; });
    EXPECT_EQ(clock.Since(0xFFFFFFF0u), 21u);
    EXPECT_EQ(clock.UntilPast(0xFFFFFFF0u, 10), 0u);
    EXPECT_EQ(clock.UntilPast(0xFFFFFFFEu, 10), 4u); // 7 gone, the counter must reach start + 11
    now = 0xFFFFFFFFu;
    EXPECT_EQ(clock.UntilPast(0xFFFFFFFEu, 10), 10u);
}

TEST(TickCounter, WaitEndsOnlyWhenMoreThanTheTimeHasPassed)
{
    // A counter that only moves when read: the wait must keep checking it
    // rather than trust its own sleeps.
    std::uint32_t now = 0xFFFFFFFAu;
    int reads = 0;
    const TickClock clock([&] {
        ++reads;
        return now++;
    });
    const std::uint32_t start = clock.Now();
    clock.WaitAfter(start, 10);
    EXPECT_GT(static_cast<std::uint32_t>(now - 1 - start), 10u);
    EXPECT_LT(now, 100u); // it crossed the wrap and stopped soon after
    EXPECT_GT(reads, 2);
}

TEST(TickCounter, SystemCounterFollowsTheClock)
{
    const TickClock clock;
    const auto wall = std::chrono::steady_clock::now();
    const std::uint32_t start = clock.Now();
    clock.WaitAfter(start, 10);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    EXPECT_GT(clock.Since(start), 10u);
    EXPECT_GT(ms, 10.0);
    EXPECT_LT(ms, 100.0);
}

} // namespace
} // namespace zyntra
