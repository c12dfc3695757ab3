/*
 * Implements the SQL connection interface on SQLite and opens the store on a database file in the
 * data folder. A connection runs a body between BEGIN and COMMIT or ROLLBACK, and the body calls
 * back into the same object's Query, which keeps prepared statements for reuse. The handle is
 * opened without SQLite's own mutex, so only one thread at a time may use a connection; the pool
 * behind MakeSqlStore lends each one to a single transaction at a time.
 */
#include <sqlite3.h>

#include <filesystem>
#include <unordered_map>

#include "sql.h"

namespace Server {
namespace {

class SqliteConnection : public SqlConnection, public SqlTx {
  public:
    SqliteConnection(const std::string& file, bool reader) : reader_(reader) {
        if (sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, and its message has to be copied before
            // the close below.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open " + file + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        // WAL with a full sync per commit: an answered write is on disk, whatever happens next.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
    }
    ~SqliteConnection() override {
        // sqlite3_close refuses while prepared statements remain, so they are finalized first.
        for (auto& [sql, stmt] : statements_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void InTransaction(const std::function<bool(SqlTx&)>& body) override {
        // A writer takes the write lock at once, so its read and its write see the same node.
        Exec(reader_ ? "BEGIN" : "BEGIN IMMEDIATE");
        bool commit = false;
        try {
            commit = body(*this);
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);  // may already be rolled back
            throw;
        }
        Exec(commit ? "COMMIT" : "ROLLBACK");
    }
    std::string LockRows() const override { return ""; }

    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlParam>& params) override {
        // A reference into the map, so the prepare below fills the cached entry itself; a failed
        // prepare leaves it null and the next call with the same text tries again.
        sqlite3_stmt*& stmt = statements_[sql];
        if (!stmt && sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
        // An earlier run that threw may have left the statement in mid-result.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite takes $1 as a name and numbers parameters by first appearance: in "SET value
            // = $2, version = $3 WHERE path = $1" the name $1 has index 3. Looking it up by name
            // keeps params[0] bound to $1.
            int index = sqlite3_bind_parameter_index(stmt, ("$" + std::to_string(i + 1)).c_str());
            if (index == 0) continue;
            if (auto* text = std::get_if<std::string>(&params[i]))
                sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(stmt, index, std::get<int64_t>(params[i]));
        }
        std::vector<SqlRow> rows;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail(sql);
            SqlRow row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    // Integers are converted to text here too, and the length is asked for
                    // afterwards so that it is the length of that text.
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(text, sqlite3_column_bytes(stmt, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        return rows;
    }

  private:
    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string why = message ? message : "unknown";
            sqlite3_free(message);
            throw StoreError(std::string(sql) + ": " + why);
        }
    }
    [[noreturn]] void Fail(const std::string& sql) {
        throw StoreError("SQLite: " + std::string(sqlite3_errmsg(db_)) + " in " + sql.substr(0, 40));
    }

    bool reader_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Store> OpenSqlite(const std::string& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::string file = (std::filesystem::path(dataDir) / "tumbloo-server.db").string();
    // One writer: SQLite runs one at a time anyway, and a second would only wait on locks. Readers
    // pass it in WAL mode.
    return MakeSqlStore([file] { return std::make_unique<SqliteConnection>(file, false); }, 1,
                        [file] { return std::make_unique<SqliteConnection>(file, true); }, 8);
}

}  // namespace Server
