// What the server keeps: the JSON tree (one row per top-level node, with a version that changes on
// every write), identities, remote settings, the local social network and each player's highest
// verified score. SQLite or PostgreSQL.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace Server {

// The store could not do its work (database gone, disk full); answered as 503, nothing changed.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct StoredNode {
    nlohmann::json value;  // null when absent
    int64_t version = 0;   // 0: never written
};

// A top-level node as the database holds it: its JSON text and its version.
struct StoredText {
    std::string text = "null";  // "null" when absent
    int64_t version = 0;
};

struct SocialAccount {
    std::string id, name;
    std::string picture;       // PNG bytes; empty when none
    std::string passwordHash;  // HashPassword's; empty while none is set (no login then)
};

class Store {
  public:
    virtual ~Store() = default;

    virtual StoredNode Get(const std::string& node) = 0;
    // Runs `decide` on the node as it stands while no other writer, in this server or another one on
    // the same database, can change it; stores what it returns (as the next version) or nothing.
    // Returns the node as it is afterwards.
    using Decide = std::function<std::optional<nlohmann::json>(const StoredNode& current)>;
    virtual StoredNode Update(const std::string& node, const Decide& decide) = 0;

    // The node as stored, unparsed.
    virtual StoredText GetText(const std::string& node) = 0;
    // Stores `next` only if the node still stands exactly at `expected` (version and text), while no
    // other writer can change it. Nothing when it was written; else the node as it stands, unchanged.
    virtual std::optional<StoredText> ReplaceIf(const std::string& node, const StoredText& expected,
                                                const StoredText& next) = 0;

    virtual void AddUser(const std::string& uid, const std::string& tokenHash) = 0;
    virtual std::optional<std::string> UserForToken(const std::string& tokenHash) = 0;

    virtual void SetConfig(const std::string& key, const std::string& document) = 0;
    virtual std::optional<std::string> Config(const std::string& key) = 0;

    // Adds an account, or replaces the picture of the one with that name; returns its id.
    virtual std::string AddSocialAccount(const std::string& name, const std::string& picture) = 0;
    virtual std::optional<SocialAccount> SocialByName(const std::string& name) = 0;
    virtual std::optional<SocialAccount> SocialById(const std::string& id) = 0;
    virtual void SetSocialPassword(const std::string& accountId, const std::string& passwordHash) = 0;
    virtual void AddSocialToken(const std::string& tokenHash, const std::string& accountId) = 0;
    virtual std::optional<std::string> SocialForToken(const std::string& tokenHash) = 0;
    virtual std::string RecordShare(const std::string& accountId, const std::string& link) = 0;

    // The highest score a replayed game of player `uid` reached (nothing before the first).
    virtual std::optional<int64_t> VerifiedScore(const std::string& uid) = 0;
    // Keeps `score` as the player's highest verified score when it is higher than the one kept.
    virtual void RaiseVerifiedScore(const std::string& uid, int64_t score) = 0;
};

// SQLite in `dataDir`/tumbloo-server.db: WAL, a durable commit per write.
std::unique_ptr<Store> OpenSqlite(const std::string& dataDir);
// PostgreSQL at `url` (postgresql://...), with up to `connections` sessions at once.
std::unique_ptr<Store> OpenPostgres(const std::string& url, int connections);
// By --database: empty for SQLite in the data folder, else a postgresql:// address.
std::unique_ptr<Store> OpenStore(const std::string& database, const std::string& dataDir);

}  // namespace Server
