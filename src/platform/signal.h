// Announcements and questions between parts that must not know each other: the part that owns a
// state announces what happened (a Signal) or asks a question (a Gate, a Query), and the parts that
// care subscribe. Every subscription belongs to a component and ends when its object is destroyed,
// so a reloaded screen never hears the old one's subscribers.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace detail {
// The owner a subscription lives as long as.
inline ObjectId OwnerId(const Component& owner) {
    return owner.gameObject().Id();
}
}  // namespace detail

template <class... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    // `fn` runs on every Emit while `owner`'s object lives, in the order of connection.
    void Connect(const Component& owner, Handler fn) {
        std::erase_if(slots_, [](const Slot& s) { return !detail::IsAlive(s.owner); });
        slots_.push_back({detail::OwnerId(owner), std::move(fn)});
    }

    void Emit(Args... args) {
        // A handler may connect more (a panel built in response); those hear the next Emit.
        std::erase_if(slots_, [](const Slot& s) { return !detail::IsAlive(s.owner); });
        auto now = slots_;
        for (auto& s : now)
            if (detail::IsAlive(s.owner)) s.fn(args...);
    }

    size_t Subscribers() const {
        size_t n = 0;
        for (auto& s : slots_)
            n += detail::IsAlive(s.owner) ? 1 : 0;
        return n;
    }

  private:
    struct Slot {
        ObjectId owner;
        Handler fn;
    };
    std::vector<Slot> slots_;
};

// A yes/no question answered by whoever subscribes: true when any live answer is true.
class Gate {
  public:
    void Add(const Component& owner, std::function<bool()> fn) {
        std::erase_if(answers_, [](const Answer& a) { return !detail::IsAlive(a.owner); });
        answers_.push_back({detail::OwnerId(owner), std::move(fn)});
    }
    bool Any() const {
        for (auto& a : answers_)
            if (detail::IsAlive(a.owner) && a.fn()) return true;
        return false;
    }

  private:
    struct Answer {
        ObjectId owner;
        std::function<bool()> fn;
    };
    std::vector<Answer> answers_;
};

// A value only one part can tell: the newest live provider answers, else the fallback.
template <class T>
class Query {
  public:
    void Provide(const Component& owner, std::function<T()> fn) {
        std::erase_if(providers_, [](const Provider& p) { return !detail::IsAlive(p.owner); });
        providers_.push_back({detail::OwnerId(owner), std::move(fn)});
    }
    T Ask(T fallback) const {
        for (auto it = providers_.rbegin(); it != providers_.rend(); ++it)
            if (detail::IsAlive(it->owner)) return it->fn();
        return fallback;
    }

  private:
    struct Provider {
        ObjectId owner;
        std::function<T()> fn;
    };
    std::vector<Provider> providers_;
};
