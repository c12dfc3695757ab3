#include "nodewriter.h"

#include "util.h"

namespace Server {
namespace {

constexpr size_t kMaxStates = 1000;  // nodes kept in memory: the busy few, not a copy of the tree

std::string ETagOf(int64_t number, const std::string& text) {
    return "\"" + std::to_string(number) + "-" + Sha256Hex(text).substr(0, 16) + "\"";
}

// The version number an If-Match names, if it is one of our tags.
std::optional<int64_t> TagNumber(const std::string& tag) {
    if (tag.size() < 3 || tag.front() != '"') return std::nullopt;
    int64_t n = 0;
    size_t i = 1;
    for (; i < tag.size() && i < 19 && tag[i] >= '0' && tag[i] <= '9'; ++i)
        n = n * 10 + (tag[i] - '0');
    if (i == 1 || (tag[i] != '-' && tag[i] != '"')) return std::nullopt;
    return n;
}

bool Holds(const std::string& ifMatch, const NodeVersion& current) {
    if (ifMatch.empty()) return true;
    if (ifMatch == "*") return !current.value.is_null();
    return ifMatch == current.etag;
}

}  // namespace

NodeVersionPtr MakeNodeVersion(const std::string& node, StoredText stored) {
    auto v = std::make_shared<NodeVersion>();
    v->value = nlohmann::json::parse(stored.text, nullptr, false);
    if (v->value.is_discarded()) throw StoreError("stored node " + node + " is not JSON");
    v->etag = ETagOf(stored.version, stored.text);
    v->text = std::move(stored.text);
    v->number = stored.version;
    return v;
}

NodeVersionPtr MakeNodeVersion(nlohmann::json value, int64_t number) {
    auto v = std::make_shared<NodeVersion>();
    v->text = value.dump();
    v->value = std::move(value);
    v->number = number;
    v->etag = ETagOf(number, v->text);
    return v;
}

// Holds a node's state in the map for the length of one request.
struct NodeWriter::Use {
    Use(NodeWriter& writer, const std::string& node)
        : writer(writer), node(node), state(writer.Acquire(node)) {}
    ~Use() { writer.Release(node, state); }
    NodeWriter& writer;
    const std::string& node;
    std::shared_ptr<State> state;
};

std::shared_ptr<NodeWriter::State> NodeWriter::Acquire(const std::string& node) {
    std::lock_guard lock(mapMutex_);
    auto& state = states_[node];
    if (!state) state = std::make_shared<State>();
    ++state->users;
    return state;
}

void NodeWriter::Release(const std::string&, const std::shared_ptr<State>& state) {
    std::lock_guard lock(mapMutex_);
    --state->users;
    // A state nobody holds has nothing waiting (its writers are still holding it), so it can go.
    if (states_.size() > kMaxStates)
        std::erase_if(states_, [](const auto& s) { return s.second->users == 0; });
}

void NodeWriter::Adopt(State& state, const std::string& node, StoredText stored) {
    if (state.committing || !state.pending.empty()) return;  // the transaction under way will tell
    if (state.committed &&
        (stored.version < state.committed->number ||
         (stored.version == state.committed->number && stored.text == state.committed->text)))
        return;  // what we know is as new (a read can start before our last commit ends)
    state.committed = state.head = MakeNodeVersion(node, std::move(stored));
    Moved(state);
}

void NodeWriter::Refresh(State& state, const std::string& node) {
    Adopt(state, node, store_.GetText(node));
}

NodeVersionPtr NodeWriter::Read(const std::string& node) {
    StoredText stored = store_.GetText(node);
    Use use(*this, node);
    std::lock_guard lock(use.state->mutex);
    State& state = *use.state;
    Adopt(state, node, stored);
    if (state.committed && state.committed->number == stored.version && state.committed->text == stored.text)
        return state.committed;
    return MakeNodeVersion(node, std::move(stored));
}

NodeVersionPtr NodeWriter::StaleFor(const std::string& node, const std::string& ifMatch,
                                    const std::string& writer) {
    if (ifMatch.empty()) return nullptr;
    Use use(*this, node);
    State& state = *use.state;
    std::unique_lock lock(state.mutex);
    if (!state.head || Holds(ifMatch, *state.head)) return nullptr;
    if (auto n = TagNumber(ifMatch); n && *n > state.head->number) return nullptr;  // newer than ours: look
    return AwaitTurn(state, lock, node, ifMatch, writer);
}

NodeVersionPtr NodeWriter::AwaitTurn(State& state, std::unique_lock<std::mutex>& lock,
                                     const std::string& node, const std::string& ifMatch,
                                     const std::string& writer) {
    if (state.committed && ifMatch == state.committed->etag && state.committed != state.head) {
        // A tag read by GET while writes wait for their commit: answered after that commit, or a
        // writer that reads again before each attempt would only read the same and retry at once.
        NodeVersionPtr was = state.committed;
        state.decided.wait(lock, [&] { return state.committed != was; });
        if (!state.head) Refresh(state, node);
    }
    if (writer == state.answeredWriter) {
        // The writer whose turn it was is stale again (it read the node anew instead of using the
        // answer): its turn is over.
        state.answeredVersion = -1;
        state.answeredWriter.clear();
        Moved(state);
    }
    if (turns_.length.count() > 0 && state.turns.size() < turns_.maxWaiting) {
        Turn me;
        state.turns.push_back(&me);
        for (;;) {
            if (state.turns.front() == &me) {
                if (!state.head || state.head->number != state.answeredVersion ||
                    clock_() >= state.answeredAt + turns_.length)
                    break;
                // Woken by the next write; else look at the clock again after a turn's length.
                me.wake.wait_for(lock, turns_.length);
            } else {
                me.wake.wait(lock);
            }
        }
        state.turns.pop_front();
        if (!state.turns.empty()) state.turns.front()->wake.notify_one();
    }
    if (!state.head) Refresh(state, node);
    state.answeredAt = clock_();
    state.answeredVersion = state.head->number;
    state.answeredWriter = writer;
    return state.head;
}

size_t NodeWriter::Waiting(const std::string& node) {
    Use use(*this, node);
    std::lock_guard lock(use.state->mutex);
    return use.state->turns.size();
}

size_t NodeWriter::Queued(const std::string& node) {
    Use use(*this, node);
    std::lock_guard lock(use.state->mutex);
    return use.state->queued.size();
}

void NodeWriter::Moved(State& state) {
    if (!state.turns.empty()) state.turns.front()->wake.notify_one();
}

NodeWriter::Outcome NodeWriter::Write(const std::string& node, const std::string& ifMatch,
                                      const std::string& writer, const Change& change) {
    Use use(*this, node);
    State& state = *use.state;
    std::unique_lock lock(state.mutex);
    if (!state.head) Refresh(state, node);
    if (!Holds(ifMatch, *state.head)) {
        // A tag newer than ours comes from another server on the same database.
        if (auto n = TagNumber(ifMatch); n && *n > state.head->number) Refresh(state, node);
        if (!Holds(ifMatch, *state.head)) return Stale{AwaitTurn(state, lock, node, ifMatch, writer)};
    }
    auto decision = change(*state.head);
    if (auto* refusal = std::get_if<Refusal>(&decision)) return *refusal;
    NodeVersionPtr mine =
        MakeNodeVersion(std::move(std::get<nlohmann::json>(decision)), state.head->number + 1);
    state.head = mine;
    Moved(state);
    auto pending = std::make_shared<Pending>();
    state.pending.push_back(pending);
    if (auto newer = AwaitCommit(state, lock, node, *pending, true)) return Stale{newer};
    return Written{mine};
}

NodeWriter::Outcome NodeWriter::Apply(const std::string& node, const InPlace& change) {
    Use use(*this, node);
    State& state = *use.state;
    std::unique_lock lock(state.mutex);
    QueuedChange me;
    me.change = &change;
    state.queued.push_back(&me);
    // Leaving by an exception before being applied (the node could not be read): out of the queue,
    // and the others are woken to try for themselves.
    struct Unqueue {
        State& state;
        QueuedChange& me;
        ~Unqueue() {
            if (me.done) return;
            std::erase(state.queued, &me);
            state.decided.notify_all();
        }
    } unqueue{state, me};
    while (!me.done) {
        if (!state.committing)
            ApplyQueued(state, node);
        else
            state.decided.wait(lock);
    }
    if (me.error) std::rethrow_exception(me.error);
    if (auto* refusal = std::get_if<Refusal>(&me.result)) return *refusal;
    if (me.commit)
        if (auto newer = AwaitCommit(state, lock, node, *me.commit, true)) return Stale{newer};
    if (std::get<Applied>(me.result) == Applied::Changed) return Written{me.version};
    return Kept{me.version};
}

void NodeWriter::ApplyQueued(State& state, const std::string& node) {
    if (!state.head) Refresh(state, node);
    std::vector<QueuedChange*> batch;
    batch.swap(state.queued);
    try {
        // A change that throws is left out, and the others are applied again to a new copy.
        for (bool again = true; again;) {
            again = false;
            bool changed = false;
            nlohmann::json work = state.head->value;
            for (QueuedChange* q : batch) {
                if (q->error) continue;
                try {
                    q->result = (*q->change)(work);
                } catch (...) {
                    q->error = std::current_exception();
                    again = true;
                    break;
                }
                changed |= std::holds_alternative<Applied>(q->result) &&
                           std::get<Applied>(q->result) == Applied::Changed;
            }
            if (!again && changed) {
                state.head = MakeNodeVersion(std::move(work), state.head->number + 1);
                Moved(state);
                state.pending.push_back(std::make_shared<Pending>());
            }
        }
    } catch (...) {
        // Nothing was applied: the batch waits again, in front of what came since.
        state.queued.insert(state.queued.begin(), batch.begin(), batch.end());
        throw;
    }
    std::shared_ptr<Pending> commit = state.pending.empty() ? nullptr : state.pending.back();
    for (QueuedChange* q : batch) {
        q->version = state.head;
        q->commit = commit;
        q->done = true;
    }
    state.decided.notify_all();
}

NodeVersionPtr NodeWriter::AwaitCommit(State& state, std::unique_lock<std::mutex>& lock,
                                       const std::string& node, const Pending& pending, bool commit) {
    while (pending.result == Pending::Result::Waiting) {
        if (commit && !state.committing)
            CommitBatch(state, lock, node);
        else
            state.decided.wait(lock);
    }
    switch (pending.result) {
        case Pending::Result::Durable:
            return nullptr;
        case Pending::Result::Conflict:
            // Another server wrote first: this write never happened; the writer starts again from
            // what the database holds.
            if (!state.head) Refresh(state, node);
            return state.head;
        default:
            throw StoreError(pending.error);
    }
}

void NodeWriter::CommitBatch(State& state, std::unique_lock<std::mutex>& lock, const std::string& node) {
    state.committing = true;
    NodeVersionPtr base = state.committed, target = state.head;
    size_t count = state.pending.size();
    lock.unlock();
    std::optional<StoredText> actual;
    std::string error;
    try {
        actual = store_.ReplaceIf(node, {base->text, base->number}, {target->text, target->number});
    } catch (const std::exception& e) {
        error = e.what();
    }
    lock.lock();
    state.committing = false;
    NodeVersionPtr superseded = std::move(state.committed);
    if (error.empty() && !actual) {
        state.committed = target;
        for (size_t i = 0; i < count; ++i) {
            state.pending.front()->result = Pending::Result::Durable;
            state.pending.pop_front();
        }
    } else {
        // Every write since the last commit was built on what the database no longer holds (or may
        // not hold): none of them happened.
        for (auto& p : state.pending) {
            p->result = error.empty() ? Pending::Result::Conflict : Pending::Result::Failed;
            p->error = error;
        }
        state.pending.clear();
        state.committed = state.head = nullptr;
        if (actual) try {
                state.committed = state.head = MakeNodeVersion(node, std::move(*actual));
            } catch (const StoreError&) {
                // read again, and answered as a failure, by the next request
            }
        Moved(state);
    }
    state.decided.notify_all();
    // Free the old tree outside the lock: the node's next writer need not wait for it.
    lock.unlock();
    superseded.reset();
    base.reset();
    lock.lock();
}

}  // namespace Server
