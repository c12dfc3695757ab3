// Writes to the top-level nodes of the JSON tree, with group commit: a write whose If-Match holds is
// checked and applied in memory at once, and waits for the database; one database transaction then
// stores every write made since the last one, and answers them all. So with many writers on one node
// (the leaderboard) the compare-and-set loop goes at the speed of the rules, not of a disk flush per
// write.
//
// Nothing is answered as written before its transaction has committed; when that transaction finds
// that another server wrote first, or fails, no write in it happened (412 with what the database
// holds, or 503). A value still waiting for its commit is seen only by writers, in their 412 answers
// (so they can build on it); GET answers what the database holds. An ETag names a version and its content (a
// digest of the text), so a tag handed out for a value that never reached the database (another server got
// there first, or this one was killed) can never match a different value that later gets the same version
// number.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "store.h"
#include "util.h"

namespace Server {

// One version of a top-level node.
struct NodeVersion {
    nlohmann::json value;  // null when absent
    std::string text;      // value as stored
    int64_t number = 0;    // 0: never written
    std::string etag;      // "\"NUMBER-DIGEST\""
};
using NodeVersionPtr = std::shared_ptr<const NodeVersion>;

// Parses `text` (as stored); throws StoreError when it is not JSON.
NodeVersionPtr MakeNodeVersion(const std::string& node, StoredText stored);
NodeVersionPtr MakeNodeVersion(nlohmann::json value, int64_t number);

// Why a write was not made.
struct Refusal {
    int status;
    std::string reason;
};

class NodeWriter {
  public:
    struct Turns {
        size_t maxWaiting = 48;  // stale writers of one node waiting at once; more are answered at once
        std::chrono::milliseconds length{5};  // 0: no turns, every stale writer is answered at once
    };
    NodeWriter(Store& store, Clock clock, Turns turns)
        : store_(store), clock_(std::move(clock)), turns_(turns) {}

    // The node as the database holds it now.
    NodeVersionPtr Read(const std::string& node);

    // The newest version when `ifMatch` (an If-Match header, maybe empty) does not hold for it, for a
    // 412 without looking further; nothing when it holds or cannot be told yet. `writer` is the
    // player asking.
    //
    // Stale writers take turns: they are answered one at a time, oldest first, each once the node
    // has moved on since the previous answer, or the one answered comes back stale again, or has had
    // the node to itself for a turn's length. So the writer told the newest version has it to itself
    // instead of racing every other writer for the next one.
    NodeVersionPtr StaleFor(const std::string& node, const std::string& ifMatch, const std::string& writer);

    struct Written {
        NodeVersionPtr version;  // the node as this write left it, now in the database
    };
    struct Stale {
        NodeVersionPtr current;  // the newest version, for the 412
    };
    struct Kept {
        NodeVersionPtr version;  // the version an in-place change found nothing to do on, now in the database
    };
    using Outcome = std::variant<Written, Stale, Refusal, Kept>;
    // `change` gets the newest version and returns the node's next value, or why not. Throws
    // StoreError when the database fails.
    using Change = std::function<std::variant<nlohmann::json, Refusal>(const NodeVersion& current)>;
    Outcome Write(const std::string& node, const std::string& ifMatch, const std::string& writer,
                  const Change& change);

    // What an in-place change did to the value it was given.
    enum class Applied { Changed, Unchanged };
    // Changes `value`, the node's newest value, in place; leaves it exactly as it was when it changes
    // nothing or refuses. One that throws is left out (its Apply throws the same) and changes nothing.
    using InPlace = std::function<std::variant<Applied, Refusal>(nlohmann::json& value)>;
    // A change needing no If-Match, applied together with every other such change that comes while
    // a commit is under way: one version and one commit for them all, so the writers of a busy node
    // neither wait for each other's round trips nor each copy the node. Written (Kept when it changed
    // nothing) once the version it was applied in (or found) is in the database; Stale when another
    // server wrote first and nothing happened (call again). Throws StoreError when the database fails.
    Outcome Apply(const std::string& node, const InPlace& change);

    // Stale writers of `node` waiting for their turn.
    size_t Waiting(const std::string& node);
    // In-place changes of `node` waiting to be applied.
    size_t Queued(const std::string& node);

  private:
    struct Pending {
        enum class Result { Waiting, Durable, Conflict, Failed } result = Result::Waiting;
        std::string error;
    };
    struct Turn {
        std::condition_variable wake;
    };
    struct QueuedChange {  // an in-place change waiting to be applied
        const InPlace* change = nullptr;
        bool done = false;
        std::variant<Applied, Refusal> result = Applied::Unchanged;
        std::exception_ptr error;         // what the change threw
        NodeVersionPtr version;           // the version it was applied in or found
        std::shared_ptr<Pending> commit;  // that version's commit; null when it was in the database
    };
    struct State {
        std::mutex mutex;
        std::condition_variable decided;
        NodeVersionPtr committed;  // what the database holds as far as this server knows; null: unknown
        NodeVersionPtr head;       // committed plus the writes waiting for their transaction
        std::deque<std::shared_ptr<Pending>> pending;  // in version order
        bool committing = false;
        std::deque<Turn*> turns;            // stale writers waiting to be answered, oldest first
        std::vector<QueuedChange*> queued;  // in-place changes in the order they came
        std::chrono::steady_clock::time_point answeredAt;  // by the server's clock
        int64_t answeredVersion = -1;                      // the head the last of them was told
        std::string answeredWriter;                        // and who that was
        int users = 0;  // requests holding this state; kept in the map while any do
    };
    struct Use;

    std::shared_ptr<State> Acquire(const std::string& node);
    void Release(const std::string& node, const std::shared_ptr<State>& state);
    // Reads the node from the database into `state` when nothing is waiting for a commit there.
    void Refresh(State& state, const std::string& node);
    void Adopt(State& state, const std::string& node, StoredText stored);
    NodeVersionPtr AwaitTurn(State& state, std::unique_lock<std::mutex>& lock, const std::string& node,
                             const std::string& ifMatch, const std::string& writer);
    void Moved(State& state);  // the head changed: the next stale writer may be answered
    // Applies every queued change to one copy of the head, which becomes the next version if any
    // changed it.
    void ApplyQueued(State& state, const std::string& node);
    void CommitBatch(State& state, std::unique_lock<std::mutex>& lock, const std::string& node);
    // Waits until `pending` is decided, committing when nobody else is; nothing when it is durable,
    // the newest version when another server wrote first. Throws StoreError when the commit failed.
    NodeVersionPtr AwaitCommit(State& state, std::unique_lock<std::mutex>& lock, const std::string& node,
                               const Pending& pending, bool commit);

    Store& store_;
    Clock clock_;
    Turns turns_;
    std::mutex mapMutex_;
    std::unordered_map<std::string, std::shared_ptr<State>> states_;
};

}  // namespace Server
