#pragma once
// A simulated box on a pseudo-terminal, mapped to COM1 in the test's
// services and opened as the test's serial line, for tests of everything that
// talks to the box. The line's waits read the fixture's tick source, which a
// test may replace at any moment (SetTicks).
#include "device/serial_line.h"
#include "platform/services.h"
#include "platform/tick.h"
#include "sim/box_simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sys/resource.h>
#include <vector>

namespace zyntra::testing {

using boxsim::Direction;
using boxsim::LoggedByte;

inline std::vector<std::uint8_t> BytesFrom(const std::vector<LoggedByte>& log, Direction dir)
{
    std::vector<std::uint8_t> out;
    for (const auto& e : log)
        if (e.Dir == dir) out.push_back(e.Byte);
    return out;
}

inline double MsBetween(const LoggedByte& a, const LoggedByte& b)
{
    return std::chrono::duration<double, std::milli>(b.At - a.At).count();
}

// Wall and CPU time of this thread over a stretch of code.
class CpuStopwatch
{
  public:
    CpuStopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(ThreadCpuMs()) {}
    double WallMs() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count();
    }
    double CpuMs() const { return ThreadCpuMs() - cpu_; }

  private:
    static double ThreadCpuMs()
    {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
               (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    }
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

class BoxFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(box.Start(&error)) << error;
        services.Ports.SetPath(1, box.DevicePath());
        ASSERT_TRUE(line.StartupOpen(0, [this](const std::string& s) { statuses.push_back(s); }));
    }
    void TearDown() override
    {
        line.Close();
        box.Stop();
    }
    // The counter the line reads from now on; empty: the system's.
    void SetTicks(TickSource source) { ticks = std::move(source); }
    std::uint32_t Ticks() const { return ticks ? ticks() : SystemTickCount(); }
    // Lets bytes in flight arrive in the log before it is looked at.
    std::vector<LoggedByte> SettledLog(std::size_t expected)
    {
        box.WaitForLog(expected, std::chrono::milliseconds(500));
        return box.Log();
    }

    boxsim::BoxSimulator box;
    std::vector<std::string> statuses;
    Services services;
    TickSource ticks;
    SerialLine line{services.Ports, [this] { return Ticks(); }};
};

} // namespace zyntra::testing
