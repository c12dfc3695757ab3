/*
 * Runs the SQL store on PostgreSQL through libpqxx. OpenPostgres gives MakeSqlStore a factory, and
 * each PgConnection it makes owns one connection. InTransaction opens a transaction there, lends
 * the body a PgTx for its queries, and commits or aborts by what the body returns. Broken
 * connections and SQL errors leave as StoreError, and a lost connection also stays marked in
 * broken_.
 */
#include <cctype>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "sql.h"

namespace Server {
namespace {

// The password an address carries (after the user, or as `password=` in its query), as written
// and percent-decoded: libpq's errors may quote either, and a start-up error must not show it.
std::vector<std::string> PasswordsIn(const std::string& url) {
    std::vector<std::string> found;
    auto add = [&](const std::string& raw) {
        if (raw.empty()) return;
        found.push_back(raw);
        std::string decoded;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Decodes only a '%' with two hex digits after it, so stoi cannot throw; "p%40s" gives
            // "p@s", and a stray '%' is kept as it is.
            if (raw[i] == '%' && i + 2 < raw.size() &&
                std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                decoded += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += raw[i];
            }
        }
        if (decoded != raw) found.push_back(decoded);
    };
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    // As libpq reads it: the user part ends at the first '@', unless a '/' comes first.
    const size_t end = url.find_first_of("@/", start);
    if (end != std::string::npos && url[end] == '@') {
        const size_t colon = url.find(':', start);
        // Without a colon, find gives npos, which is not below `end`; a colon after the '@'
        // belongs to the port and is passed over too.
        if (colon < end) add(url.substr(colon + 1, end - colon - 1));
    }
    const size_t query = url.find('?');
    // `at` stands on the '?' or '&' before each pair, so the pair starts at at + 1.
    for (size_t at = query; at != std::string::npos && at < url.size();) {
        const size_t next = url.find('&', at + 1);
        const std::string pair =
            url.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (pair.rfind("password=", 0) == 0) add(pair.substr(9));
        at = next;
    }
    return found;
}

std::string WithoutPasswords(std::string message, const std::string& url) {
    // The search resumes after the three asterisks just written, so a password that is itself "*"
    // cannot match them and loop forever.
    for (const std::string& secret : PasswordsIn(url))
        for (size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at + 3))
            message.replace(at, secret.size(), "***");
    return message;
}

class PgTx : public SqlTx {
  public:
    explicit PgTx(pqxx::work& work) : work_(work) {}
    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlParam>& params) override {
        std::vector<std::string> text;
        for (const auto& p : params) {
            // libpq takes text parameters as C strings: one with a NUL byte would arrive cut short.
            if (auto* s = std::get_if<std::string>(&p); s && s->find('\0') != std::string::npos)
                throw std::invalid_argument("a text parameter holds a NUL byte");
            text.push_back(std::holds_alternative<int64_t>(p) ? std::to_string(std::get<int64_t>(p))
                                                              : std::get<std::string>(p));
        }
        pqxx::result result = work_.exec_params(sql, pqxx::prepare::make_dynamic_params(text));
        std::vector<SqlRow> rows;
        for (const auto& r : result) {
            SqlRow row;
            // SQL NULL becomes nullopt, which keeps it apart from an empty string.
            for (const auto& field : r)
                row.push_back(field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str()));
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    // Borrowed from InTransaction, so a PgTx must not be used after the body returns.
    pqxx::work& work_;
};

class PgConnection : public SqlConnection {
  public:
    // The function try block is what lets the handler see a failure of conn_'s own construction.
    explicit PgConnection(const std::string& url) try : conn_(url) {
    } catch (const std::exception& e) {
        throw StoreError("cannot reach PostgreSQL: " + WithoutPasswords(e.what(), url));
    }

    void InTransaction(const std::function<bool(SqlTx&)>& body) override {
        try {
            // Destroying `work` without a commit rolls it back, which covers a body that throws.
            pqxx::work work(conn_);
            PgTx tx(work);
            if (body(tx))
                work.commit();
            else
                work.abort();
        } catch (const pqxx::broken_connection& e) {
            broken_ = true;
            throw StoreError(std::string("PostgreSQL connection lost: ") + e.what());
        } catch (const pqxx::sql_error& e) {
            throw StoreError(std::string("PostgreSQL: ") + e.what());
        }
        // Catches a connection that closed without an exception reaching here.
        if (!conn_.is_open()) broken_ = true;
    }
    std::string LockRows() const override { return " FOR UPDATE"; }
    // The advisory lock lasts until the transaction ends, by commit or rollback, so nothing has to
    // unlock it.
    std::string SchemaLock() const override { return "SELECT pg_advisory_xact_lock(8787)"; }
    bool Broken() const override { return broken_; }

  private:
    pqxx::connection conn_;
    bool broken_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenPostgres(const std::string& url, int connections) {
    // `url` is captured by copy because the factory may be called after this function has
    // returned.
    return MakeSqlStore([url] { return std::make_unique<PgConnection>(url); }, connections);
}

}  // namespace Server
