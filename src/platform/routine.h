// Timed routines on C++20 coroutines, owned by a component.
//
//   Routine Foo::Blink() { while (true) { Toggle(); co_await WaitSeconds(0.5f); } }
//   RoutineHandle h = StartRoutine(Blink());
//
// A routine runs at once up to its first co_await. WaitSeconds and NextFrame resume in the routine
// step of a later frame, EndOfFrame at the end of the current one. Stopping a routine (singly, all
// of an owner, or by deactivating or destroying the owner) destroys it: it never runs its remaining
// steps. A routine that stops itself finishes its current step and ends at its next co_await.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class Component;

class Routine {
  public:
    struct promise_type {
        uint64_t id = 0;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { throw; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

  private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const RoutineHandle&) const = default;
    uint64_t id() const { return id_; }

  private:
    uint64_t id_ = 0;
};

class Routines {
  public:
    Routines() = default;
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Starts `r` on `owner`; an owner that is not active starts nothing (empty handle).
    RoutineHandle Start(Component* owner, Routine r);
    void Stop(RoutineHandle h);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle h) const;
    size_t Count() const;

    // Frame steps: the frame number (set first, so waits begun in Update know their frame), routines
    // whose wait is over, then the end-of-frame ones.
    void SetFrame(int64_t frame) { frame_ = frame; }
    void RunDue(double now, int64_t frame);
    void RunEndOfFrame();

    // Used by the awaitables.
    void ScheduleAt(uint64_t id, double wake);
    void ScheduleNextFrame(uint64_t id);
    void ScheduleEndOfFrame(uint64_t id);

  private:
    struct Entry {
        uint64_t id;
        Routine::Handle handle;
        const Component* owner;
        bool stopped = false;
    };
    struct Wait {
        uint64_t id;
        double wake;    // < 0: next frame
        int64_t frame;  // frame it was scheduled in
    };
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    void Resume(uint64_t id);
    void Erase(uint64_t id);

    std::vector<Entry> entries_;
    std::vector<Wait> waits_;
    std::vector<uint64_t> endOfFrame_;
    uint64_t nextId_ = 1;
    std::vector<uint64_t> running_;  // resume call chain, innermost last
    int64_t frame_ = 0;
};
