/*
 * Runs queued jobs off the calling thread in two ways. ThreadWorker's single thread takes jobs in
 * order and parks each answer in finished_ until Poll runs it on the polling thread. WorkPool
 * shares one queue among several threads and hands nothing back. In both, one mutex guards the
 * queue and counters and is released while a job runs.
 */
#include "platform/work.h"

#include <algorithm>

ThreadWorker::ThreadWorker() : thread_([this] { Loop(); }) {}

ThreadWorker::~ThreadWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadWorker::Run(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), std::move(done)});
        ++inFlight_;
    }
    wake_.notify_one();
}

void ThreadWorker::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Tests the queue rather than stop_, so jobs still queued at shutdown run before the
        // thread ends.
        if (queue_.empty()) return;  // stopping, nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // The job has left queue_ but is not done; busy_ keeps WaitIdle blocked meanwhile.
        busy_ = true;
        lock.unlock();
        if (job.work) job.work();
        lock.lock();
        busy_ = false;
        finished_.push_back(std::move(job.done));
        idle_.notify_all();
    }
}

void ThreadWorker::Poll() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        // Swapping the batch out lets answers run unlocked, so one may call Run without deadlock.
        now.swap(finished_);
        inFlight_ -= now.size();
    }
    for (auto& fn : now)
        if (fn) fn();
}

size_t ThreadWorker::InFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

void ThreadWorker::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

WorkPool::WorkPool(size_t threads) : threads_(std::max<size_t>(1, threads)) {}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : pool_)
        t.join();
}

void WorkPool::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Adds a thread only when queued plus running jobs outnumber threads: a second job starts
        // a second thread if the first is still running, but reuses an idle one.
        if (pool_.size() < threads_ && pool_.size() < queue_.size() + running_)
            pool_.emplace_back([this] { Loop(); });
    }
    wake_.notify_one();
}

void WorkPool::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        job();
        lock.lock();
        --running_;
        idle_.notify_all();
    }
}

void WorkPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}
