#pragma once
// The thread a workflow runs its link's exchanges on, so that the thread that
// owns the workflow (the window's) never waits out a pause or a time-out.
// Each job runs on the worker and returns a continuation, which goes to the
// poster the owner injects; the poster must run it on the owner's thread
// (the window posts it to its event loop; tests collect and run them).
//
//   LinkWorker worker(link, [](LinkWorker::Continuation c) { queue.push(std::move(c)); });
//   worker.Post([](BoxLink& l) -> LinkWorker::Continuation {
//       const auto r = l.ReadReg16(103);         // on the worker thread
//       return [r] { show(r); };                 // handed to the poster
//   });
//
// Jobs run one at a time in the order posted: only the worker touches the
// link while it runs.
#include "device/box_link.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zyntra {

class LinkWorker
{
  public:
    using Continuation = std::function<void()>;
    using Job = std::function<Continuation(BoxLink&)>;
    using Poster = std::function<void(Continuation)>;

    LinkWorker(BoxLink& link, Poster poster);
    // Stop().
    ~LinkWorker();
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    // Queues a job; false (and nothing queued) after Stop. A continuation the
    // job returns goes to the poster; an empty one is dropped.
    bool Post(Job job);

    // Jobs queued or running.
    std::size_t Pending() const;
    // Blocks until no job is queued or running (their continuations posted).
    void WaitIdle();
    // Lets the running job finish, drops the queued ones and ends the thread.
    // Continuations of jobs that finish now are still posted. Afterwards the
    // link is the caller's again.
    void Stop();

  private:
    void Serve();

    BoxLink& link_;
    Poster poster_;
    mutable std::mutex m_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace zyntra
