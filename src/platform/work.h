// Work that must not stall a frame (encoding a picture, writing a downloaded file, decoding an
// image): it runs on a worker thread, and its answer runs on the frame thread in Poll, the way a
// network answer does. Counted in the services' InFlight, so a script's `sync` waits for it too.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/deferred.h"

class Worker {
  public:
    virtual ~Worker() = default;
    // `work` runs off the frame thread; `done` runs afterwards on the frame thread, from Poll.
    virtual void Run(std::function<void()> work, std::function<void()> done) = 0;
    virtual void Poll() = 0;
    virtual size_t InFlight() const = 0;
};

// One background thread, jobs in order.
class ThreadWorker : public Worker {
  public:
    ThreadWorker();
    ~ThreadWorker()
        override;  // finishes the jobs queued (a file half-written helps nobody), drops their answers
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    void Run(std::function<void()> work, std::function<void()> done) override;
    void Poll() override;
    size_t InFlight() const override;
    // Blocks until every job queued so far has finished (tools and tests; never the frame).
    void WaitIdle();

  private:
    struct Job {
        std::function<void()> work, done;
    };
    void Loop();
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::deque<std::function<void()>> finished_;
    size_t inFlight_ = 0;
    bool busy_ = false, stop_ = false;
    std::thread thread_;
};

// A few threads for work nobody waits on directly (pictures made ahead of the frame that draws
// them). Threads start with the first job; jobs not yet started when the pool goes are dropped,
// the running ones finish.
class WorkPool {
  public:
    explicit WorkPool(size_t threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void Run(std::function<void()> job);
    // Blocks until every job queued so far has finished (tests and tools; never the frame).
    void WaitIdle();

  private:
    void Loop();
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> queue_;
    size_t threads_, running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> pool_;
};

// For tests: the work runs at once on the calling thread, its answer on the next Poll, so a test
// sees the order of events the game sees and stays deterministic.
class InlineWorker : public Worker, private Deferred {
  public:
    void Run(std::function<void()> work, std::function<void()> done) override {
        if (work) work();
        Later(std::move(done));
    }
    void Poll() override { Deferred::Poll(); }
    size_t InFlight() const override { return Deferred::InFlight(); }
};
