/*
 * Runs posted jobs one at a time on a single thread that the constructor starts. Post queues a job
 * under m_. Serve takes the front job and counts it in running_ while the job uses the link
 * without holding the lock, then hands its continuation to the poster and wakes WaitIdle. Stop
 * sets stopping_, empties the queue and joins the thread, so the destructor waits for a running
 * job to end.
 */
#include "app/core/link_worker.h"

namespace zyntra {

// thread_ is the last member declared, so the queue, lock and condition variables Serve uses exist
// before the thread starts.
LinkWorker::LinkWorker(BoxLink& link, Poster poster)
    : link_(link), poster_(std::move(poster)), thread_([this] { Serve(); })
{
}

LinkWorker::~LinkWorker()
{
    Stop();
}

bool LinkWorker::Post(Job job)
{
    {
        std::lock_guard lock(m_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

std::size_t LinkWorker::Pending() const
{
    std::lock_guard lock(m_);
    return jobs_.size() + running_;
}

void LinkWorker::WaitIdle()
{
    std::unique_lock lock(m_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

void LinkWorker::Stop()
{
    {
        std::lock_guard lock(m_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    idle_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LinkWorker::Serve()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when stopping_ is set, because Stop clears
            // the queue before it notifies.
            if (jobs_.empty()) return; // stopping
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        Continuation done = job(link_);
        if (done) poster_(std::move(done));
        {
            std::lock_guard lock(m_);
            --running_;
        }
        idle_.notify_all();
    }
}

} // namespace zyntra
