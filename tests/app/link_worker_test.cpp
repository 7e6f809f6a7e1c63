// The workflow's worker thread: jobs off the caller's thread, in order,
// results through the poster, and a stop that neither hangs nor runs what was
// queued.
#include "app/core/link_worker.h"
#include "device/simulated_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zyntra::testing {
namespace {

using namespace std::chrono_literals;

class LinkWorkerTest : public ::testing::Test
{
  protected:
    LinkWorkerTest()
    {
        auto owned = std::make_unique<SimulatedLine>();
        line = owned.get();
        for (int a = 0; a < 128; ++a)
            line->Registers[a] = static_cast<std::uint16_t>(a * 257);
        link.Attach(std::move(owned));
    }
    // What the poster received, run in order as the owner's thread would.
    void RunPosted()
    {
        std::vector<LinkWorker::Continuation> now;
        {
            std::lock_guard lock(postedMutex);
            now.swap(posted);
        }
        for (auto& c : now)
            c();
    }
    SimulatedLine* line = nullptr;
    BoxLink link;
    std::mutex postedMutex;
    std::vector<LinkWorker::Continuation> posted;
    LinkWorker worker{link, [this](LinkWorker::Continuation c) {
                          std::lock_guard lock(postedMutex);
                          posted.push_back(std::move(c));
                      }};
};

TEST_F(LinkWorkerTest, JobsRunOffTheCallersThreadInOrderAndReportThroughThePoster)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::uint16_t> values;
    std::vector<bool> offThread;
    for (std::uint8_t a : {3, 1, 2}) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(worker.Post([&, a](BoxLink& l) -> LinkWorker::Continuation {
            const bool off = std::this_thread::get_id() != caller;
            std::this_thread::sleep_for(30ms); // a slow exchange
            const LinkResult<std::uint16_t> r = l.ReadReg16(a);
            return [&, r, off] {
                values.push_back(r.Value);
                offThread.push_back(off);
            };
        }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20ms); // the caller does not wait
    }
    worker.WaitIdle();
    EXPECT_TRUE(values.empty()); // nothing runs on the owner's side until it takes the results
    RunPosted();
    EXPECT_EQ(values, (std::vector<std::uint16_t>{3 * 257, 1 * 257, 2 * 257}));
    EXPECT_EQ(offThread, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(worker.Pending(), 0u);
}

TEST_F(LinkWorkerTest, StopFinishesTheRunningJobAndDropsTheQueue)
{
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    worker.Post([&](BoxLink&) -> LinkWorker::Continuation {
        started = true;
        std::this_thread::sleep_for(50ms);
        ++ran;
        return [] {};
    });
    for (int i = 0; i < 5; ++i)
        worker.Post([&](BoxLink&) -> LinkWorker::Continuation {
            ++ran;
            return {};
        });
    while (!started)
        std::this_thread::sleep_for(1ms);
    worker.Stop();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(worker.Post([](BoxLink&) -> LinkWorker::Continuation { return {}; }));
    EXPECT_EQ(worker.Pending(), 0u);
    std::lock_guard lock(postedMutex);
    EXPECT_EQ(posted.size(), 1u); // the finished job's result still arrives
}

} // namespace
} // namespace zyntra::testing
