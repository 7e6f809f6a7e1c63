#pragma once
// Runs a link's exchanges on a thread of its own, so that the thread that
// asks (the window's) never waits out a pause or a time-out. Results come
// back through an injected poster, which the owner makes deliver them on its
// own thread (the window posts them to its event loop; tests collect them).
//
//   LinkWorker worker(link, [](LinkWorker::Continuation c) { queue.push(std::move(c)); });
//   worker.Post([](BoxLink& l) -> LinkWorker::Continuation {
//       const auto r = l.ReadReg16(103);         // on the worker thread
//       return [r] { show(r); };                 // handed to the poster
//   });
//
// Jobs run one at a time in the order posted. Run lets the owner use the link
// on its own thread in between (a short exchange it must wait for anyway);
// the link is never used by two threads at once.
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

    // Runs F(link) on the calling thread once the running job (if any) is
    // done; queued jobs wait meanwhile.
    template <class F> auto Run(F&& f)
    {
        std::lock_guard lock(linkMutex_);
        return f(link_);
    }

    // Jobs queued or running.
    std::size_t Pending() const;
    // Blocks until no job is queued or running (their continuations posted).
    void WaitIdle();
    // Lets the running job finish, drops the queued ones and ends the thread.
    // Continuations of jobs that finish now are still posted.
    void Stop();

  private:
    void Serve();

    BoxLink& link_;
    Poster poster_;
    std::mutex linkMutex_; // held while the link is in use
    mutable std::mutex m_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace zyntra
