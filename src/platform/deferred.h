// Answers held back until the next Poll on the frame thread, as a real service's would be: the
// scripted stand-ins use it so a test sees the same order of events as the game does online.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

class Deferred {
  public:
    virtual ~Deferred() = default;
    // Runs every answer queued before this call; answers queued meanwhile wait for the next one.
    void Poll() {
        if (pending_.empty()) return;
        std::deque<std::function<void()>> now;
        now.swap(pending_);
        for (auto& fn : now)
            fn();
    }
    size_t InFlight() const { return pending_.size(); }
    // Off: the answers given from now on say the network is unreachable.
    void SetOnline(bool online) { online_ = online; }
    bool Online() const { return online_; }

  protected:
    void Later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }

  private:
    std::deque<std::function<void()>> pending_;
    bool online_ = true;
};
