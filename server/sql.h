// The one SQL store, over either database. Statements use $1, $2... placeholders, which both take.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "store.h"

namespace Server {

using SqlParam = std::variant<std::string, int64_t>;
using SqlRow = std::vector<std::optional<std::string>>;

class SqlTx {
  public:
    virtual ~SqlTx() = default;
    virtual std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
};

class SqlConnection {
  public:
    virtual ~SqlConnection() = default;
    // Runs `body` in one transaction; commits when it returns true, rolls back otherwise or on a throw.
    virtual void InTransaction(const std::function<bool(SqlTx&)>& body) = 0;
    // " FOR UPDATE" where the database locks rows that way; SQLite's write transaction already
    // excludes other writers.
    virtual std::string LockRows() const = 0;
    // A statement that keeps two servers from creating the tables at the same moment, if needed.
    virtual std::string SchemaLock() const { return ""; }
    // True when the connection is unusable and must be replaced.
    virtual bool Broken() const { return false; }
};

using ConnectionFactory = std::function<std::unique_ptr<SqlConnection>()>;

// Writes (and everything without `readers`) go through up to `writerCount` connections of `writers`.
std::unique_ptr<Store> MakeSqlStore(ConnectionFactory writers, int writerCount,
                                    ConnectionFactory readers = {}, int readerCount = 0);

}  // namespace Server
