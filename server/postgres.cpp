#include <pqxx/pqxx>

#include "sql.h"

namespace Server {
namespace {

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
            for (const auto& field : r)
                row.push_back(field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str()));
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    pqxx::work& work_;
};

class PgConnection : public SqlConnection {
  public:
    explicit PgConnection(const std::string& url) try : conn_(url) {
    } catch (const std::exception& e) {
        throw StoreError(std::string("cannot reach PostgreSQL: ") + e.what());
    }

    void InTransaction(const std::function<bool(SqlTx&)>& body) override {
        try {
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
        if (!conn_.is_open()) broken_ = true;
    }
    std::string LockRows() const override { return " FOR UPDATE"; }
    std::string SchemaLock() const override { return "SELECT pg_advisory_xact_lock(8787)"; }
    bool Broken() const override { return broken_; }

  private:
    pqxx::connection conn_;
    bool broken_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenPostgres(const std::string& url, int connections) {
    return MakeSqlStore([url] { return std::make_unique<PgConnection>(url); }, connections);
}

}  // namespace Server
