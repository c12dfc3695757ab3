/*
 * Carries out reads and guarded writes on a JSON tree and hands each result to a callback. A
 * transaction reads a node, changes a copy and puts it back under the tag it read, going round
 * again when the tag no longer fits. Over HTTP, writes pass through a sign-in that yields a stored
 * token, while reads go out without one. The in-memory variant applies a write at once but queues
 * its answer, so other writes can slip in before the caller hears. Transaction and HTTP callbacks
 * hold plain pointers to the database, which must outlive the answers still to come.
 */
#include "platform/database.h"

#include "platform/log.h"
#include "platform/net/url.h"
#include "platform/secretfile.h"
#include "tumbloo_types/jsondepth.h"
#include "tumbloo_types/replaylog.h"

// ---- the compare-and-set loop ----

namespace {
// What one transaction carries from round to round. The pending callbacks share it, so it lives
// until the last of them is gone.
struct TxState {
    Database* db;
    std::string path;
    std::function<bool(nlohmann::json&)> update;
    std::function<void(const DbTransaction&)> done;
    // Counts down on each 412, while `attempts` counts up each time `update` is about to run.
    int left = 0;
    int attempts = 0;
};

// One round of the loop: `read` is the node as fetched, or as a 412 handed it back. A failed read
// ends the transaction without calling `update`.
void TxStep(std::shared_ptr<TxState> st, const DbResult& read) {
    auto finish = [&](DbTransaction::Outcome o, nlohmann::json v, std::string error) {
        DbTransaction t;
        t.outcome = o;
        t.value = std::move(v);
        t.error = std::move(error);
        t.attempts = st->attempts;
        st->done(t);
    };
    if (!read.ok()) return finish(DbTransaction::Outcome::Failed, read.value, read.error);
    ++st->attempts;
    // `update` changes a copy, so an abort can still report the node as it was read.
    nlohmann::json next = read.value;
    if (!st->update(next)) return finish(DbTransaction::Outcome::Aborted, read.value, "");
    // The tag belongs to the value `next` was made from, so a write by someone else in between is
    // refused instead of overwritten.
    st->db->Put(st->path, next, read.etag, [st, next](const DbResult& w) {
        if (w.ok()) {
            DbTransaction t{DbTransaction::Outcome::Committed, next, "", st->attempts};
            st->done(t);
            return;
        }
        // With 2 attempts, the first 412 takes `left` from 2 to 1 and runs again; the second takes
        // it to 0 and ends as "too many conflicts" with `attempts` at 2.
        if (w.status == 412 && --st->left > 0) {
            // The refusal carries the newer value and its tag: run again on that.
            DbResult again = w;
            // The copy must pass for a successful read, or the next round would stop at its ok()
            // check.
            again.status = 200;
            TxStep(st, again);
            return;
        }
        DbTransaction t{DbTransaction::Outcome::Failed, w.value,
                        w.status == 412 ? "too many conflicts" : w.error, st->attempts};
        st->done(t);
    });
}
}  // namespace

void Database::Transaction(const std::string& path, std::function<bool(nlohmann::json&)> update,
                           std::function<void(const DbTransaction&)> done, int attempts) {
    auto st = std::make_shared<TxState>(TxState{this, path, std::move(update), std::move(done), attempts, 0});
    Get(path, [st](const DbResult& r) { TxStep(st, r); });
}

void Database::AddBest(const std::string& path, const Leaderboard::Entry& entry, size_t capacity,
                       BestDone done) {
    // The two callbacks share this holder. Each round overwrites it, so `done` sees the step of
    // the last one; when the first read fails no step is decided and it stays Write.
    auto step = std::make_shared<Leaderboard::Step>(Leaderboard::Step::Write);
    Transaction(
        path,
        [entry, step, capacity](nlohmann::json& node) {
            *step = Leaderboard::AddToShared(node, entry, capacity);
            return *step == Leaderboard::Step::Write;
        },
        [step, done = std::move(done)](const DbTransaction& t) { done(t, *step); });
}

// ---- over the server ----

namespace {
constexpr const char* kUid = "uid";
constexpr const char* kToken = "token";

// Turns an HTTP answer into a DbResult with an error text whenever it did not succeed. Status 0
// means no answer came.
DbResult FromResponse(const Net::Response& a) {
    DbResult r;
    r.status = a.status;
    r.error = a.status ? "" : a.error.empty() ? "no answer" : a.error;
    if (auto it = a.headers.find("etag"); it != a.headers.end()) r.etag = it->second;
    bool deep = false;
    auto body = Json::ParseWithin(a.body, Json::kMaxAnswerDepth, &deep);
    if (a.ok()) {
        if (body.is_discarded()) {
            // A success whose body cannot be read drops to status 0, so ok() is false and nobody
            // takes the null value for a node that does not exist.
            r.status = 0;
            r.error = deep ? "the server's answer nests too deeply" : "the server's answer is not JSON";
        } else {
            r.value = body;
        }
        return r;
    }
    if (body.is_object()) {
        if (body.contains("error") && body["error"].is_string()) r.error = body["error"];
        // A conflict brings the current value and tag in its body, which lets a transaction go on
        // without another Get. The body's tag replaces one from the header.
        if (a.status == 412) {
            r.value = body.value("value", nlohmann::json());
            if (body.contains("etag") && body["etag"].is_string()) r.etag = body["etag"];
        }
    }
    if (r.error.empty()) r.error = "HTTP " + std::to_string(a.status);
    return r;
}
}  // namespace

ServerDatabase::ServerDatabase(Net::Client& http, std::string baseUrl, SecretFile& secrets)
    : http_(http), base_(std::move(baseUrl)), secrets_(secrets) {}

std::string ServerDatabase::Uid() const {
    return secrets_.Get(kUid);
}

// Answers at once when a token is stored. Otherwise callers queue up and share the result of a
// single request, good or bad.
void ServerDatabase::SignIn(SignedIn done) {
    if (!secrets_.Get(kToken).empty()) {
        done(Uid(), "");
        return;
    }
    waiting_.push_back(std::move(done));
    if (waiting_.size() > 1) return;  // one sign-in at a time; the others wait for it
    Net::Request r;
    r.method = "POST";
    r.url = base_ + "/auth/anonymous";
    http_.Send(std::move(r), [this](const Net::Response& a) {
        std::string uid, error;
        auto body = nlohmann::json::parse(a.body, nullptr, false);
        // On this non-const object, looking up a missing key adds a null, so is_string() is simply
        // false for it.
        if (a.ok() && body.is_object() && body["uid"].is_string() && body["token"].is_string() &&
            !body["uid"].get<std::string>().empty()) {
            uid = body["uid"];
            // Both are stored in one call, so a token is not set without the uid it belongs to.
            secrets_.Set({{kUid, uid}, {kToken, body["token"].get<std::string>()}});
            LogInfo("database: signed in as " + uid);
        } else {
            error = a.status ? "sign-in refused: HTTP " + std::to_string(a.status) : a.error;
            LogWarning("database: " + error);
        }
        // The queue is emptied before the callbacks run, so one that calls SignIn again after a
        // failure finds it empty and starts a new request.
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting)
            w(uid, error);
    });
}

void ServerDatabase::Get(const std::string& path, Done done) {
    Net::Request r;
    r.url = base_ + "/db/" + Net::EscapePath(path);
    http_.Send(std::move(r), [done = std::move(done)](const Net::Response& a) { done(FromResponse(a)); });
}

void ServerDatabase::Put(const std::string& path, const nlohmann::json& value, const std::string& ifMatch,
                         Done done) {
    Send("PUT", "/db/" + Net::EscapePath(path), value.dump(), "application/json", ifMatch, std::move(done));
}

void ServerDatabase::Push(const std::string& path, const nlohmann::json& value, Done done) {
    Send("POST", "/db/" + Net::EscapePath(path), value.dump(), "application/json", "",
         [done = std::move(done)](const DbResult& r) {
             DbResult out = r;
             if (r.ok() && r.value.is_object() && r.value.contains("key") && r.value["key"].is_string())
                 out.key = r.value["key"];
             done(out);
         });
}

void ServerDatabase::Verify(const std::string& log, Done done) {
    // The server plays the whole game before it answers; the log goes up first.
    Send("POST", "/verify", log, "text/plain", "", std::move(done), ReplayLog::kVerifySeconds + 30);
}

// Tries the server's own route first and falls back to the compare-and-set loop.
void ServerDatabase::AddBest(const std::string& path, const Leaderboard::Entry& entry, size_t capacity,
                             BestDone done) {
    // The request carries the entry but neither path nor capacity, so another list or size has to
    // take the loop.
    if (!bestRoute_ || path != Leaderboard::kNode || capacity != Leaderboard::kMaxEntries)
        return Database::AddBest(path, entry, capacity, std::move(done));
    Send("POST", "/leaderboard/best", Leaderboard::EntryToJson(entry).dump(), "application/json", "",
         [this, path, entry, capacity, done = std::move(done)](const DbResult& r) mutable {
             // Either status is taken to mean the route does not exist. The flag stays false for
             // the life of this object, so later calls go straight to the loop; this entry is
             // added that way too.
             if (r.status == 404 || r.status == 405) {
                 LogInfo("database: the server applies no leaderboard step; adding by compare-and-set");
                 bestRoute_ = false;
                 return Database::AddBest(path, entry, capacity, std::move(done));
             }
             DbTransaction t;
             t.attempts = 1;
             const auto step =
                 r.value.is_object() ? r.value.value("step", nlohmann::json()) : nlohmann::json();
             auto known = step.is_string() ? Leaderboard::StepNamed(step.get<std::string>()) : std::nullopt;
             // Without a known step the outcome stays Failed, and the Write passed along says
             // nothing about what happened.
             if (!r.ok() || !known) {
                 t.error = r.ok() ? "the server's answer names no step" : r.error;
                 return done(t, Leaderboard::Step::Write);
             }
             t.outcome = *known == Leaderboard::Step::Write ? DbTransaction::Outcome::Committed
                                                            : DbTransaction::Outcome::Aborted;
             t.value = r.value.value("value", nlohmann::json());
             done(t, *known);
         });
}

// The common way out for Put, Push, Verify and the leaderboard route. A failed sign-in reaches
// `done` as status 0 with its error, and nothing is sent.
void ServerDatabase::Send(const std::string& method, const std::string& target, std::string body,
                          const std::string& contentType, const std::string& ifMatch, Done done,
                          double timeoutSeconds) {
    SignIn([this, method, target, body = std::move(body), contentType, ifMatch, done = std::move(done),
            timeoutSeconds](const std::string&, const std::string& e) mutable {
        if (!e.empty()) {
            DbResult r;
            r.error = e;
            done(r);
            return;
        }
        Net::Request r;
        r.method = method;
        r.url = base_ + target;
        r.timeoutSeconds = timeoutSeconds;
        r.headers["Content-Type"] = contentType;
        // Read after signing in, since the token may have just been made. The copy is kept to tell
        // later which token a 401 was about.
        const std::string token = secrets_.Get(kToken);
        r.headers["Authorization"] = "Bearer " + token;
        // An empty tag sends no condition, so the write replaces whatever is there.
        if (!ifMatch.empty()) r.headers["If-Match"] = ifMatch;
        r.body = std::move(body);
        http_.Send(std::move(r), [this, done, token](const Net::Response& a) {
            // The server no longer knows the token (its data was reset): the next write signs in anew.
            // A refusal of a token already replaced meanwhile leaves the new identity alone.
            if (a.status == 401 && secrets_.Get(kToken) == token) {
                LogWarning("database: the server forgot this identity; a new one is made on the next write");
                // Emptying the token makes the next SignIn ask for a new identity. The refused
                // write is not sent again; its caller gets the 401.
                secrets_.Set({{kToken, ""}, {kUid, ""}});
            }
            done(FromResponse(a));
        });
    });
}

// ---- scripted ----

namespace {
// Splits a path and drops empty parts: "a//b/" gives "a" and "b", and "" gives no keys, which
// stands for the root.
std::vector<std::string> Keys(const std::string& path) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) keys.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}
}  // namespace

// A missing key, or a step into something that is not an object, gives null. The contains() check
// must come first because a const lookup may not add the key.
nlohmann::json ScriptedDatabase::Read(const std::string& path) const {
    const nlohmann::json* at = &root_;
    for (const auto& k : Keys(path)) {
        if (!at->is_object() || !at->contains(k)) return nullptr;
        at = &(*at)[k];
    }
    return *at;
}

// Sets a node and creates its parents. A plain value in the way is replaced: with "a" holding 5,
// writing "a/b" makes "a" an object with the child "b". An empty path changes nothing.
void ScriptedDatabase::Write(const std::string& path, const nlohmann::json& value) {
    auto keys = Keys(path);
    if (keys.empty()) return;
    nlohmann::json* at = &root_;
    for (const auto& k : keys) {
        if (!at->is_object()) *at = nlohmann::json::object();
        at = &(*at)[k];
    }
    *at = value;
    // The count belongs to the top-level key, so writing "a/b" also outdates a tag read at "a/c".
    ++versions_[keys.front()];
}

// A node never written has the tag "0" in quotes, which is not empty, so creating it can be
// guarded like a change.
std::string ScriptedDatabase::Tag(const std::string& path) const {
    auto keys = Keys(path);
    auto it = keys.empty() ? versions_.end() : versions_.find(keys.front());
    return "\"" + std::to_string(it == versions_.end() ? 0 : it->second) + "\"";
}

DbResult ScriptedDatabase::Answer(int status, const std::string& path) const {
    DbResult r;
    r.status = status;
    r.value = Read(path);
    r.etag = Tag(path);
    return r;
}

// Fills `r` and returns true when a write must not happen. The order matters: being offline hides
// the other reasons, and a stale tag is reported before `refuseWrites`. Put and Push do not sign
// in by themselves here.
bool ScriptedDatabase::Refused(const std::string& path, const std::string& ifMatch, DbResult* r) const {
    if (!Online()) {
        r->error = "offline";
    } else if (uid_.empty()) {
        r->status = 401;
        r->error = "not signed in";
    } else if (!ifMatch.empty() && ifMatch != Tag(path)) {
        *r = Answer(412, path);
        r->error = "the value changed; retry with the current one";
    } else if (!refuseWrites.empty()) {
        r->status = 403;
        r->error = refuseWrites;
    } else {
        return false;
    }
    return true;
}

void ScriptedDatabase::Get(const std::string& path, Done done) {
    calls.push_back("GET " + path);
    // Value and tag are taken now, not at the Poll. A Write made before the answer arrives
    // therefore makes a following guarded Put fail with 412.
    DbResult r = Online() ? Answer(200, path) : DbResult{0, "offline", nullptr, "", ""};
    Later([done = std::move(done), r] { done(r); });
}

void ScriptedDatabase::Put(const std::string& path, const nlohmann::json& value, const std::string& ifMatch,
                           Done done) {
    calls.push_back("PUT " + path);
    DbResult r;
    if (!Refused(path, ifMatch, &r)) {
        Write(path, value);
        r = Answer(200, path);
    }
    Later([done = std::move(done), r] { done(r); });
}

void ScriptedDatabase::Push(const std::string& path, const nlohmann::json& value, Done done) {
    calls.push_back("POST " + path);
    DbResult r;
    if (!Refused(path, "", &r)) {
        // Push keys sort by the order they were made, like the server's.
        char key[32];
        // Zero padding keeps text order equal to number order: 9 ends in 09 and 10 in 10, so the
        // tenth key sorts after the ninth.
        std::snprintf(key, sizeof key, "-K%012lld", ++pushes_);
        Write(path + "/" + key, value);
        r = Answer(200, path);
        r.key = key;
    }
    Later([done = std::move(done), r] { done(r); });
}

// Nothing is played: a readable log is answered with the result its last segment states. The log
// is recorded in `verified` even when the answer is a refusal.
void ScriptedDatabase::Verify(const std::string& log, Done done) {
    // Signed in on the way, as over the server.
    calls.push_back("VERIFY");
    if (Online() && uid_.empty()) uid_ = "scripted-player";
    verified.push_back(log);
    DbResult r;
    std::string error;
    auto read = ReplayLog::Parse(log, &error);
    if (!Online()) {
        r.error = "offline";
    } else if (refuseVerify) {
        r.status = refuseVerify;
        r.error = "refused for the test";
    } else if (!read) {
        r.status = 400;
        r.error = "not a replay log: " + error;
    } else {
        const ReplayLog::Result& end = read->segments.back().end;
        r.status = 200;
        r.value = {
            {"score", end.score}, {"level", end.level}, {"MaxBallID", end.maxBallID}, {"verified", true}};
    }
    // The answer is already fixed here; holding delays only its delivery.
    if (holdVerify) {
        heldVerify_.push_back([done = std::move(done), r] { done(r); });
        return;
    }
    Later([done = std::move(done), r] { done(r); });
}

// Moves the held answers to the queue in their order, so they still need a Poll to run.
// `holdVerify` is left as it is.
void ScriptedDatabase::ReleaseVerify() {
    for (auto& answer : heldVerify_)
        Later(std::move(answer));
    heldVerify_.clear();
}

// A known identity answers at once, even offline. A new one is set right away though `done` waits
// for the Poll, so a Put straight after this call counts as signed in.
void ScriptedDatabase::SignIn(SignedIn done) {
    calls.push_back("SIGNIN");
    if (!uid_.empty()) {
        done(uid_, "");
        return;
    }
    std::string error;
    if (!Online())
        error = "offline";
    else
        uid_ = "scripted-player";
    std::string uid = error.empty() ? uid_ : "";
    Later([done = std::move(done), uid, error] { done(uid, error); });
}
