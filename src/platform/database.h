// The realtime database: a JSON tree addressed by paths like "LeaderBoard", read with a version tag
// (ETag) and written with compare-and-set, plus new children under generated push keys. Writes need
// the player's identity on the server, made on first use and kept between runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/deferred.h"
#include "platform/net/http.h"
#include "tumbloo_types/leaderboard.h"

class SecretFile;

struct DbResult {
    int status =
        0;  // 200 done, 401 not signed in, 403 refused by the rules, 412 changed meanwhile; 0 no answer
    std::string error;
    nlohmann::json value;  // the node (null when it does not exist); after a 412 the current one
    std::string etag;      // its version tag
    std::string key;       // Push: the new child's key
    bool ok() const { return status >= 200 && status < 300; }
};

struct DbTransaction {
    enum class Outcome { Committed, Aborted, Failed };
    Outcome outcome = Outcome::Failed;
    nlohmann::json value;  // committed: what was written; aborted: the node as last read
    std::string error;
    int attempts = 0;
};

class Database {
  public:
    using Done = std::function<void(const DbResult&)>;
    using SignedIn = std::function<void(const std::string& uid, const std::string& error)>;
    virtual ~Database() = default;

    virtual void Get(const std::string& path, Done done) = 0;
    // Replaces the node; with `ifMatch` only while it still has that tag (else 412 and the current one).
    virtual void Put(const std::string& path, const nlohmann::json& value, const std::string& ifMatch,
                     Done done) = 0;
    // Adds `value` as a new child under a push key (ordered by time) and answers the key.
    virtual void Push(const std::string& path, const nlohmann::json& value, Done done) = 0;
    // The player's identity on the server ("" until made). SignIn makes it if needed: `done` runs at
    // once when it exists already, else when the server answers.
    virtual std::string Uid() const = 0;
    virtual void SignIn(SignedIn done) = 0;
    // Has the server play a game's replay log again (signed in): 200 with the game's "score",
    // "level" and "MaxBallID", which the server keeps; 400 or 422 when it refuses the log.
    virtual void Verify(const std::string& log, Done done) = 0;

    // A transaction as a compare-and-set loop: `update` gets the node's current value and changes it,
    // returning false to abort (the node stays as it is). When another client wrote meanwhile it runs
    // again on the newer value, at most `attempts` times. Every callback runs on the frame thread.
    void Transaction(const std::string& path, std::function<bool(nlohmann::json&)> update,
                     std::function<void(const DbTransaction&)> done, int attempts = 25);

    // A new best on the list at `path`: the transaction whose step is Leaderboard::AddToShared, as
    // that loop here. `done` gets its end and the step that decided it (Write when committed).
    using BestDone = std::function<void(const DbTransaction&, Leaderboard::Step)>;
    virtual void AddBest(const std::string& path, const Leaderboard::Entry& entry, size_t capacity,
                         BestDone done);
};

// Over the HTTP client against tumbloo-server: GET/PUT/POST base/db/PATH, the identity from POST
// base/auth/anonymous kept in `secrets` (its token goes only into Authorization headers).
class ServerDatabase : public Database {
  public:
    ServerDatabase(Net::Client& http, std::string baseUrl, SecretFile& secrets);
    void Get(const std::string& path, Done done) override;
    void Put(const std::string& path, const nlohmann::json& value, const std::string& ifMatch,
             Done done) override;
    void Push(const std::string& path, const nlohmann::json& value, Done done) override;
    std::string Uid() const override;
    void SignIn(SignedIn done) override;
    void Verify(const std::string& log, Done done) override;
    // The server applies the step itself (POST base/leaderboard/best), so many players adding at once
    // do not each wait for a round trip per other writer; a server without that route gets the loop.
    void AddBest(const std::string& path, const Leaderboard::Entry& entry, size_t capacity,
                 BestDone done) override;

  private:
    // A request with the identity's token (signing in first when needed).
    void Send(const std::string& method, const std::string& target, std::string body,
              const std::string& contentType, const std::string& ifMatch, Done done,
              double timeoutSeconds = Net::Request().timeoutSeconds);
    Net::Client& http_;
    std::string base_;
    SecretFile& secrets_;
    std::vector<SignedIn> waiting_;  // sign-ins asked for while one is under way
    bool bestRoute_ = true;          // false once the server said it has no /leaderboard/best
};

// For tests: an in-memory tree with the server's rules of versions, answered on the next Poll.
class ScriptedDatabase : public Database, public Deferred {
  public:
    void Get(const std::string& path, Done done) override;
    void Put(const std::string& path, const nlohmann::json& value, const std::string& ifMatch,
             Done done) override;
    void Push(const std::string& path, const nlohmann::json& value, Done done) override;
    std::string Uid() const override { return uid_; }
    void SignIn(SignedIn done) override;
    // Answers the score the log's last run claims (a log that cannot be read: 400).
    void Verify(const std::string& log, Done done) override;

    // What a test sees and does at once (another client writing, say).
    nlohmann::json Read(const std::string& path) const;
    void Write(const std::string& path, const nlohmann::json& value);
    std::string Tag(const std::string& path) const;
    // Refuses writes with 403 and this reason while not empty (the server's rules).
    std::string refuseWrites;
    // Refuses logs with this status (and no score) while not 0.
    int refuseVerify = 0;
    // While set, Verify's answers wait until ReleaseVerify (a verifier still playing the game).
    bool holdVerify = false;
    void ReleaseVerify();
    std::vector<std::string> verified;  // the logs sent to Verify
    std::vector<std::string> calls;     // "GET path", "PUT path", "POST path", "SIGNIN", "VERIFY"

  private:
    DbResult Answer(int status, const std::string& path) const;
    // A write refused as the server would (offline, not signed in, changed meanwhile, the rules).
    bool Refused(const std::string& path, const std::string& ifMatch, DbResult* r) const;
    nlohmann::json root_ = nlohmann::json::object();
    std::map<std::string, long long> versions_;  // by top-level node, as the server counts them
    std::vector<std::function<void()>> heldVerify_;
    std::string uid_;
    long long pushes_ = 0;
};
