#include "platform/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "platform/log.h"

namespace {

using Value = std::variant<std::string, int, float>;

// Stored in the type column; the numbers are part of the file format.
int TypeCode(SettingsStore::Type t) {
    switch (t) {
        case SettingsStore::Type::String:
            return 0;
        case SettingsStore::Type::Int:
            return 1;
        case SettingsStore::Type::Float:
            return 2;
    }
    return 0;
}

SettingsStore::Type TypeOfValue(const Value& v) {
    return static_cast<SettingsStore::Type>(v.index());
}

// Floats compare by bits so -0.0 and NaN are stored as given, and NaN is not rewritten every time.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof(float)) == 0;
    }
    return a == b;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class SqliteStore final : public SettingsStore {
  public:
    ~SqliteStore() override { Close(); }

    // Opens and loads the database; on failure returns the SQLite error code and fills `error`.
    int Load(const std::string& path, std::string* error) {
        path_ = path;
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) rc = Exec("PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=NORMAL");
        if (rc == SQLITE_OK)
            rc = Exec(
                "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)");
        if (rc == SQLITE_OK) rc = CheckIntegrity();
        if (rc == SQLITE_OK) rc = ReadRows();
        if (rc == SQLITE_OK)
            rc = Prepare(
                "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                &upsert_);
        if (rc == SQLITE_OK) rc = Prepare("DELETE FROM settings WHERE key = ?1", &delete_);
        if (rc == SQLITE_OK) rc = Prepare("DELETE FROM settings", &deleteAll_);
        if (rc != SQLITE_OK) {
            *error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            Close();
            mirror_.clear();
        }
        return rc;
    }

    std::string GetString(const std::string& key) const override {
        const Value* v = Find(key);
        const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
        return s ? *s : std::string();
    }
    int GetInt(const std::string& key) const override {
        const Value* v = Find(key);
        const int* i = v ? std::get_if<int>(v) : nullptr;
        return i ? *i : 0;
    }
    float GetFloat(const std::string& key) const override {
        const Value* v = Find(key);
        const float* f = v ? std::get_if<float>(v) : nullptr;
        return f ? *f : 0.0f;
    }
    bool HasKey(const std::string& key) const override { return mirror_.count(key) != 0; }
    std::optional<Type> TypeOf(const std::string& key) const override {
        const Value* v = Find(key);
        if (!v) return std::nullopt;
        return TypeOfValue(*v);
    }

    void SetString(const std::string& key, const std::string& value) override { Set(key, value); }
    void SetInt(const std::string& key, int value) override { Set(key, value); }
    void SetFloat(const std::string& key, float value) override { Set(key, value); }

    void DeleteKey(const std::string& key) override {
        bool present = mirror_.erase(key) != 0;
        if (!present && !unsynced_.count(key)) return;
        sqlite3_reset(delete_);
        sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        Finish(delete_, key, "delete");
    }

    void DeleteAll() override {
        if (mirror_.empty() && unsynced_.empty()) return;
        std::set<std::string> keys = unsynced_;
        for (const auto& [k, v] : mirror_)
            keys.insert(k);
        mirror_.clear();
        sqlite3_reset(deleteAll_);
        if (Step(deleteAll_, "delete all settings")) {
            unsynced_.clear();
            ++writes_;
        } else {
            unsynced_ = std::move(keys);
        }
    }

    std::vector<Entry> All() const override {
        std::vector<Entry> out;
        out.reserve(mirror_.size());
        for (const auto& [k, v] : mirror_)
            out.push_back({k, TypeOfValue(v), v});
        return out;
    }

    long long writeCount() const override { return writes_; }

  private:
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    int Prepare(const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    }

    // quick_check reads every page, so a cut-off file is found now rather than on a later write.
    int CheckIntegrity() {
        sqlite3_stmt* stmt = nullptr;
        int rc = Prepare("PRAGMA quick_check", &stmt);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            rc = text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0 ? SQLITE_OK
                                                                                     : SQLITE_CORRUPT;
        }
        sqlite3_finalize(stmt);
        return rc;
    }

    int ReadRows() {
        sqlite3_stmt* stmt = nullptr;
        int rc = Prepare("SELECT key, type, value FROM settings", &stmt);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const char* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::string key(k ? k : "", sqlite3_column_bytes(stmt, 0));
            int type = sqlite3_column_int(stmt, 1);
            if (type == TypeCode(Type::String)) {
                const char* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                mirror_[key] = std::string(s ? s : "", sqlite3_column_bytes(stmt, 2));
            } else if (type == TypeCode(Type::Int)) {
                sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
                if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
                    LogWarning("Settings: ignoring out-of-range integer for key " + key);
                    continue;
                }
                mirror_[key] = static_cast<int>(i);
            } else if (type == TypeCode(Type::Float)) {
                // SQLite keeps NaN as NULL.
                mirror_[key] = sqlite3_column_type(stmt, 2) == SQLITE_NULL
                                   ? std::numeric_limits<float>::quiet_NaN()
                                   : static_cast<float>(sqlite3_column_double(stmt, 2));
            } else {
                LogWarning("Settings: ignoring key " + key + " of unknown type " + std::to_string(type));
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    const Value* Find(const std::string& key) const {
        auto it = mirror_.find(key);
        return it == mirror_.end() ? nullptr : &it->second;
    }

    void Set(const std::string& key, Value value) {
        auto it = mirror_.find(key);
        if (it != mirror_.end() && SameValue(it->second, value) && !unsynced_.count(key)) return;
        sqlite3_reset(upsert_);
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert_, 2, TypeCode(TypeOfValue(value)));
        if (const auto* s = std::get_if<std::string>(&value))
            sqlite3_bind_text(upsert_, 3, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else if (const int* i = std::get_if<int>(&value))
            sqlite3_bind_int(upsert_, 3, *i);
        else
            sqlite3_bind_double(upsert_, 3, static_cast<double>(std::get<float>(value)));
        // The game goes on with the new value even if the disk refuses it.
        mirror_[key] = std::move(value);
        Finish(upsert_, key, "save");
    }

    // Runs a single-key write and tracks whether the database now matches the mirror for `key`.
    void Finish(sqlite3_stmt* stmt, const std::string& key, const char* what) {
        if (Step(stmt, std::string(what) + " setting " + key)) {
            unsynced_.erase(key);
            ++writes_;
        } else {
            unsynced_.insert(key);
        }
    }

    bool Step(sqlite3_stmt* stmt, const std::string& what) {
        int rc = sqlite3_step(stmt);
        std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_DONE) return true;
        LogError("Settings: cannot " + what + " in " + path_ + ": " + message);
        return false;
    }

    void Close() {
        for (sqlite3_stmt** s : {&upsert_, &delete_, &deleteAll_}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::map<std::string, Value> mirror_;
    // Keys whose last write failed: the database may still hold an older value.
    std::set<std::string> unsynced_;
    long long writes_ = 0;
};

// Errors that say nothing about the file's contents: moving it aside would lose good settings.
bool IsEnvironmentError(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

bool MoveAside(const std::string& from, const std::string& to) {
    if (!FileExists(from)) return true;
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    LogError("Settings: cannot move " + from + " to " + to + ": " + std::strerror(errno));
    return false;
}

std::unique_ptr<SettingsStore> OpenInMemory() {
    auto store = std::make_unique<SqliteStore>();
    std::string error;
    if (store->Load(":memory:", &error) != SQLITE_OK) LogError("Settings: in-memory store failed: " + error);
    return store;
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path) {
    auto store = std::make_unique<SqliteStore>();
    std::string error;
    int rc = store->Load(path, &error);
    if (rc == SQLITE_OK) return store;

    const bool inMemory = path.empty() || path == ":memory:";
    if (inMemory || IsEnvironmentError(rc) || !FileExists(path)) {
        LogError("Settings: cannot open " + path + ": " + error + "; settings will not be saved");
        return OpenInMemory();
    }

    LogError("Settings: " + path + " is damaged (" + error + "); moving it to " + path + ".damaged");
    const std::string damaged = path + ".damaged";
    // The journal files belong to the damaged database and must not be replayed into the new one.
    bool moved = MoveAside(path, damaged) && MoveAside(path + "-wal", damaged + "-wal") &&
                 MoveAside(path + "-shm", damaged + "-shm");
    if (moved) {
        store = std::make_unique<SqliteStore>();
        if (store->Load(path, &error) == SQLITE_OK) return store;
        LogError("Settings: cannot create " + path + ": " + error + "; settings will not be saved");
    }
    return OpenInMemory();
}
