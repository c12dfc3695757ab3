/*
 * Keeps the server's data in SQL tables, with the same statements for either database. A public
 * method wraps its queries in a body and passes it to Run or Read, which borrow a connection from
 * a pool, run the body as one transaction and give the connection back. A body returns true to
 * commit and false to roll back; an exception reaches the caller after the connection is handed
 * back. Node writes lock the node's row first, then read, decide and write inside that one
 * transaction. The first writer connection creates the schema before the store makes any other.
 */
#include <condition_variable>
#include <mutex>

#include "sql.h"
#include "util.h"

namespace Server {
namespace {

// Run in this order at each start, so each statement has to leave an existing table alone.
// Changing a column list here does not alter a table that already exists.
const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS nodes (path TEXT PRIMARY KEY, value TEXT NOT NULL, version BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS users (uid TEXT PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, document TEXT NOT NULL)",
    ("CREATE TABLE IF NOT EXISTS social_accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
     "picture TEXT NOT NULL)"),
    // Beside the accounts, so a database made before passwords existed needs no new column.
    "CREATE TABLE IF NOT EXISTS social_passwords (account_id TEXT PRIMARY KEY, hash TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS social_tokens (token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS shares (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, link TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS verified (uid TEXT PRIMARY KEY, score BIGINT NOT NULL)",
};

// Pictures are kept as hex text so both databases hold them in the same column type.
std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    // Takes only the lowercase digits ToHex writes: '4' gives 4 and 'f' gives 'f' - 'a' + 10 = 15,
    // so "4f" becomes the byte 4 << 4 | 15 = 79.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    return bytes;
}

// Connections lent out one transaction at a time; a broken one is dropped and made anew.
class Pool {
  public:
    Pool(ConnectionFactory factory, int capacity) : factory_(std::move(factory)), capacity_(capacity) {}
    // Takes in a connection made outside the pool; it counts toward the capacity like the pool's
    // own.
    void Add(std::unique_ptr<SqlConnection> conn) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(conn));
        ++open_;
    }
    // Blocks until a connection or a free slot is there. A body must not start another Run on the
    // same pool: with a capacity of one it would wait for the connection it holds itself.
    void Run(const std::function<bool(SqlTx&)>& body) {
        std::unique_ptr<SqlConnection> conn;
        {
            std::unique_lock lock(mutex_);
            // open_ counts idle and lent connections together. With none idle and room left, the
            // slot is claimed under the lock but the connection is made later, outside it, so a
            // slow connect does not hold up other threads.
            freed_.wait(lock, [&] { return !idle_.empty() || open_ < capacity_; });
            if (!idle_.empty()) {
                conn = std::move(idle_.back());
                idle_.pop_back();
            } else {
                ++open_;
            }
        }
        // conn is null here when the factory threw; then, as for a broken connection, the slot is
        // freed so that a later Run can make a new one. A waiter is woken either way, because an
        // idle connection and a free slot both let it go on.
        auto giveBack = [&] {
            std::lock_guard lock(mutex_);
            if (conn && !conn->Broken())
                idle_.push_back(std::move(conn));
            else
                --open_;
            freed_.notify_one();
        };
        try {
            if (!conn) conn = factory_();
            conn->InTransaction(body);
        } catch (...) {
            giveBack();
            throw;
        }
        giveBack();
    }

  private:
    ConnectionFactory factory_;
    int capacity_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    int open_ = 0;
};

class SqlStore : public Store {
  public:
    SqlStore(ConnectionFactory writers, int writerCount, ConnectionFactory readers, int readerCount)
        : writers_(writers, writerCount) {
        if (readers) readers_.emplace(std::move(readers), readerCount);
        auto first = writers();
        lockRows_ = first->LockRows();
        first->InTransaction([&](SqlTx& tx) {
            if (auto lock = first->SchemaLock(); !lock.empty()) tx.Query(lock);
            for (const char* ddl : kSchema)
                tx.Query(ddl);
            return true;
        });
        writers_.Add(std::move(first));
    }

    StoredNode Get(const std::string& node) override { return Parsed(node, GetText(node)); }

    // decide runs inside the write transaction, with the writer connection lent out, so it must
    // not call a writing method of this store. It sees the current node, which is also what is
    // returned when it declines. A node never stored reads as null at version 0, and its first
    // write makes it version 1.
    StoredNode Update(const std::string& node, const Decide& decide) override {
        StoredNode out;
        Run([&](SqlTx& tx) {
            out = Parsed(node, ReadText(tx, node, LockNode(tx, node)));
            auto next = decide(out);
            // Returning false also rolls back the placeholder row LockNode may have inserted, so
            // an absent node stays absent.
            if (!next) return false;  // nothing to write: leave the store exactly as it was
            out.value = std::move(*next);
            out.version += 1;
            tx.Query("UPDATE nodes SET value = $2, version = $3 WHERE path = $1",
                     {node, out.value.dump(), out.version});
            return true;
        });
        return out;
    }

    StoredText GetText(const std::string& node) override {
        StoredText out;
        Read([&](SqlTx& tx) {
            out = ReadText(tx, node, "");
            return true;
        });
        return out;
    }

    // An empty result means success. An absent node reads as the placeholder 'null' at version 0,
    // which equals a default StoredText, so expecting that creates the node. The caller chooses
    // next.version, and it is stored as given.
    std::optional<StoredText> ReplaceIf(const std::string& node, const StoredText& expected,
                                        const StoredText& next) override {
        std::optional<StoredText> out;
        Run([&](SqlTx& tx) {
            StoredText current = ReadText(tx, node, LockNode(tx, node));
            if (current.version != expected.version || current.text != expected.text) {
                out = std::move(current);
                return false;
            }
            tx.Query("UPDATE nodes SET value = $2, version = $3 WHERE path = $1",
                     {node, next.text, next.version});
            return true;
        });
        return out;
    }

    void AddUser(const std::string& uid, const std::string& tokenHash) override {
        Write("INSERT INTO users (uid, token_hash) VALUES ($1, $2)", {uid, tokenHash});
    }
    std::optional<std::string> UserForToken(const std::string& tokenHash) override {
        return One("SELECT uid FROM users WHERE token_hash = $1", {tokenHash});
    }

    void SetConfig(const std::string& key, const std::string& document) override {
        Write(
            "INSERT INTO config (key, document) VALUES ($1, $2) "
            "ON CONFLICT (key) DO UPDATE SET document = excluded.document",
            {key, document});
    }
    std::optional<std::string> Config(const std::string& key) override {
        return One("SELECT document FROM config WHERE key = $1", {key});
    }

    std::string AddSocialAccount(const std::string& name, const std::string& picture) override {
        std::string id;
        Run([&](SqlTx& tx) {
            auto rows = tx.Query("SELECT id FROM social_accounts WHERE name = $1", {name});
            // For a new name, RandomHex(6) gives 12 hex digits, at most 281474976710655, so ids
            // run from 100000000000000 to 381474976710655 and have 15 digits each.
            if (rows.empty()) {
                // Numeric ids, as the social network's own user ids are.
                id = std::to_string(100000000000000 +
                                    std::stoull(RandomHex(6), nullptr, 16) % 900000000000000);
                tx.Query("INSERT INTO social_accounts (id, name, picture) VALUES ($1, $2, $3)",
                         {id, name, ToHex(picture)});
            } else {
                // The name is taken: its id stays, so the password, tokens and shares that refer
                // to it still hold.
                id = *rows[0][0];
                tx.Query("UPDATE social_accounts SET picture = $2 WHERE id = $1", {id, ToHex(picture)});
            }
            return true;
        });
        return id;
    }
    std::optional<SocialAccount> SocialByName(const std::string& name) override {
        return Account("WHERE a.name = $1", name);
    }
    std::optional<SocialAccount> SocialById(const std::string& id) override {
        return Account("WHERE a.id = $1", id);
    }
    void SetSocialPassword(const std::string& accountId, const std::string& passwordHash) override {
        Write(
            "INSERT INTO social_passwords (account_id, hash) VALUES ($1, $2) "
            "ON CONFLICT (account_id) DO UPDATE SET hash = excluded.hash",
            {accountId, passwordHash});
    }
    void AddSocialToken(const std::string& tokenHash, const std::string& accountId) override {
        Write("INSERT INTO social_tokens (token_hash, account_id) VALUES ($1, $2)", {tokenHash, accountId});
    }
    std::optional<std::string> SocialForToken(const std::string& tokenHash) override {
        return One("SELECT account_id FROM social_tokens WHERE token_hash = $1", {tokenHash});
    }
    std::string RecordShare(const std::string& accountId, const std::string& link) override {
        // The 16 random hex digits let one account share the same link repeatedly, each time as
        // its own row.
        std::string id = accountId + "_" + RandomHex(8);
        Write("INSERT INTO shares (id, account_id, link) VALUES ($1, $2, $3)", {id, accountId, link});
        return id;
    }

    std::optional<int64_t> VerifiedScore(const std::string& uid) override {
        auto score = One("SELECT score FROM verified WHERE uid = $1", {uid});
        if (!score) return std::nullopt;
        return std::stoll(*score);
    }
    // With 900 kept, a call with 700 leaves 900 and a call with 950 stores 950; a first call
    // inserts its score.
    void RaiseVerifiedScore(const std::string& uid, int64_t score) override {
        // One statement, so two verifications at once keep the higher score whichever commits last.
        Write(
            "INSERT INTO verified (uid, score) VALUES ($1, $2) ON CONFLICT (uid) DO UPDATE SET score = "
            "CASE WHEN excluded.score > verified.score THEN excluded.score ELSE verified.score END",
            {uid, score});
    }

  private:
    // Makes sure a row exists to lock, so two first writers of a node also exclude each other; returns
    // what locks it when read.
    const std::string& LockNode(SqlTx& tx, const std::string& node) {
        tx.Query(
            "INSERT INTO nodes (path, value, version) VALUES ($1, 'null', 0) ON CONFLICT (path) DO NOTHING",
            {node});
        return lockRows_;
    }
    static StoredText ReadText(SqlTx& tx, const std::string& node, const std::string& lock) {
        // lock goes straight onto the end of the statement. It is empty for plain reads and, on
        // SQLite, for writes too, where BEGIN IMMEDIATE already keeps other writers out.
        auto rows = tx.Query("SELECT value, version FROM nodes WHERE path = $1" + lock, {node});
        StoredText t;
        if (rows.empty()) return t;
        t.text = rows[0][0].value_or("null");
        t.version = std::stoll(rows[0][1].value_or("0"));
        return t;
    }
    static StoredNode Parsed(const std::string& node, const StoredText& t) {
        StoredNode n;
        // With exceptions turned off, bad JSON yields a discarded value, which becomes a
        // StoreError naming the node.
        n.value = nlohmann::json::parse(t.text, nullptr, false);
        if (n.value.is_discarded()) throw StoreError("stored node " + node + " is not JSON");
        n.version = t.version;
        return n;
    }

    void Write(const std::string& sql, const std::vector<SqlParam>& params) {
        Run([&](SqlTx& tx) {
            tx.Query(sql, params);
            return true;
        });
    }
    std::optional<std::string> One(const std::string& sql, const std::vector<SqlParam>& params) {
        std::optional<std::string> out;
        Read([&](SqlTx& tx) {
            auto rows = tx.Query(sql, params);
            // A missing row and a NULL column both leave the result empty.
            if (!rows.empty()) out = rows[0][0];
            return true;
        });
        return out;
    }
    std::optional<SocialAccount> Account(const std::string& where, const std::string& key) {
        std::optional<SocialAccount> out;
        Read([&](SqlTx& tx) {
            // The LEFT JOIN keeps an account that has no password row; its p.hash is NULL and
            // becomes an empty passwordHash. where is pasted into the statement, so it must be
            // fixed text from this class, with the caller's value bound through $1.
            auto rows = tx.Query(
                "SELECT a.id, a.name, a.picture, p.hash FROM social_accounts a "
                "LEFT JOIN social_passwords p ON p.account_id = a.id " +
                    where,
                {key});
            if (!rows.empty())
                out = SocialAccount{*rows[0][0], *rows[0][1], FromHex(rows[0][2].value_or("")),
                                    rows[0][3].value_or("")};
            return true;
        });
        return out;
    }

    void Run(const std::function<bool(SqlTx&)>& body) { writers_.Run(body); }
    // Reads go to their own connections where the database lets readers pass a writer (SQLite's WAL).
    void Read(const std::function<bool(SqlTx&)>& body) { (readers_ ? *readers_ : writers_).Run(body); }

    Pool writers_;
    std::optional<Pool> readers_;
    std::string lockRows_;
};

}  // namespace

std::unique_ptr<Store> MakeSqlStore(ConnectionFactory writers, int writerCount, ConnectionFactory readers,
                                    int readerCount) {
    return std::make_unique<SqlStore>(std::move(writers), writerCount, std::move(readers), readerCount);
}

std::unique_ptr<Store> OpenStore(const std::string& database, const std::string& dataDir) {
    if (database.empty()) return OpenSqlite(dataDir);
    // rfind from position 0 can match only at the start, so these are prefix tests.
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
        return OpenPostgres(database, 16);
    throw StoreError("--database takes a postgresql:// address");
}

}  // namespace Server
