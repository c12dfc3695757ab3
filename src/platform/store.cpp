#include "platform/store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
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

// ---- A pass-through VFS, so tests can make the disk refuse writes as a full one does ----

std::atomic<bool> g_failWrites{false};
std::atomic<int> g_killAfterWrites{0};
std::atomic<bool> g_retryAtOnce{false};
constexpr const char* kVfsName = "tumbloo";

sqlite3_vfs* RealVfs() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}

struct PassFile {
    sqlite3_file base;
    sqlite3_file* real;  // lives right after this struct, in the space SQLite allocates
};
sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<PassFile*>(f)->real;
}
const sqlite3_io_methods* M(sqlite3_file* f) {
    return Real(f)->pMethods;
}

int PfClose(sqlite3_file* f) {
    return M(f)->xClose(Real(f));
}
int PfRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return M(f)->xRead(Real(f), buf, n, off);
}
int PfWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (g_failWrites) return SQLITE_FULL;
    return M(f)->xWrite(Real(f), buf, n, off);
}
int PfTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (g_failWrites) return SQLITE_FULL;
    return M(f)->xTruncate(Real(f), size);
}
int PfSync(sqlite3_file* f, int flags) {
    return M(f)->xSync(Real(f), flags);
}
int PfFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return M(f)->xFileSize(Real(f), size);
}
int PfLock(sqlite3_file* f, int level) {
    return M(f)->xLock(Real(f), level);
}
int PfUnlock(sqlite3_file* f, int level) {
    return M(f)->xUnlock(Real(f), level);
}
int PfCheckReservedLock(sqlite3_file* f, int* out) {
    return M(f)->xCheckReservedLock(Real(f), out);
}
int PfFileControl(sqlite3_file* f, int op, void* arg) {
    return M(f)->xFileControl(Real(f), op, arg);
}
int PfSectorSize(sqlite3_file* f) {
    return M(f)->xSectorSize(Real(f));
}
int PfDeviceCharacteristics(sqlite3_file* f) {
    return M(f)->xDeviceCharacteristics(Real(f));
}
int PfShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (g_failWrites && extend) return SQLITE_FULL;
    return M(f)->iVersion >= 2 ? M(f)->xShmMap(Real(f), page, size, extend, out) : SQLITE_IOERR;
}
int PfShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return M(f)->iVersion >= 2 ? M(f)->xShmLock(Real(f), offset, n, flags) : SQLITE_IOERR;
}
void PfShmBarrier(sqlite3_file* f) {
    if (M(f)->iVersion >= 2) M(f)->xShmBarrier(Real(f));
}
int PfShmUnmap(sqlite3_file* f, int deleteFlag) {
    return M(f)->iVersion >= 2 ? M(f)->xShmUnmap(Real(f), deleteFlag) : SQLITE_OK;
}
int PfFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    if (M(f)->iVersion >= 3) return M(f)->xFetch(Real(f), off, n, out);
    *out = nullptr;
    return SQLITE_OK;
}
int PfUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return M(f)->iVersion >= 3 ? M(f)->xUnfetch(Real(f), off, p) : SQLITE_OK;
}

const sqlite3_io_methods kPassMethods = {3,
                                         PfClose,
                                         PfRead,
                                         PfWrite,
                                         PfTruncate,
                                         PfSync,
                                         PfFileSize,
                                         PfLock,
                                         PfUnlock,
                                         PfCheckReservedLock,
                                         PfFileControl,
                                         PfSectorSize,
                                         PfDeviceCharacteristics,
                                         PfShmMap,
                                         PfShmLock,
                                         PfShmBarrier,
                                         PfShmUnmap,
                                         PfFetch,
                                         PfUnfetch};

int PvOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* pf = reinterpret_cast<PassFile*>(f);
    pf->real = reinterpret_cast<sqlite3_file*>(pf + 1);
    pf->real->pMethods = nullptr;
    int rc = RealVfs()->xOpen(RealVfs(), name, pf->real, flags, outFlags);
    pf->base.pMethods = pf->real->pMethods ? &kPassMethods : nullptr;
    return rc;
}
int PvDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return RealVfs()->xDelete(RealVfs(), name, syncDir);
}
int PvAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return RealVfs()->xAccess(RealVfs(), name, flags, out);
}
int PvFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return RealVfs()->xFullPathname(RealVfs(), name, n, out);
}
void* PvDlOpen(sqlite3_vfs*, const char* name) {
    return RealVfs()->xDlOpen(RealVfs(), name);
}
void PvDlError(sqlite3_vfs*, int n, char* out) {
    RealVfs()->xDlError(RealVfs(), n, out);
}
void (*PvDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return RealVfs()->xDlSym(RealVfs(), h, sym);
}
void PvDlClose(sqlite3_vfs*, void* h) {
    RealVfs()->xDlClose(RealVfs(), h);
}
int PvRandomness(sqlite3_vfs*, int n, char* out) {
    return RealVfs()->xRandomness(RealVfs(), n, out);
}
int PvSleep(sqlite3_vfs*, int us) {
    return RealVfs()->xSleep(RealVfs(), us);
}
int PvCurrentTime(sqlite3_vfs*, double* out) {
    return RealVfs()->xCurrentTime(RealVfs(), out);
}
int PvGetLastError(sqlite3_vfs*, int n, char* out) {
    return RealVfs()->xGetLastError ? RealVfs()->xGetLastError(RealVfs(), n, out) : 0;
}
int PvCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return RealVfs()->xCurrentTimeInt64(RealVfs(), out);
}

// The name to open files with: the pass-through VFS, registered once.
const char* Vfs() {
    static std::once_flag once;
    static sqlite3_vfs vfs{};
    std::call_once(once, [] {
        sqlite3_vfs* real = RealVfs();
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(PassFile)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = kVfsName;
        vfs.xOpen = PvOpen;
        vfs.xDelete = PvDelete;
        vfs.xAccess = PvAccess;
        vfs.xFullPathname = PvFullPathname;
        vfs.xDlOpen = PvDlOpen;
        vfs.xDlError = PvDlError;
        vfs.xDlSym = PvDlSym;
        vfs.xDlClose = PvDlClose;
        vfs.xRandomness = PvRandomness;
        vfs.xSleep = PvSleep;
        vfs.xCurrentTime = PvCurrentTime;
        vfs.xGetLastError = PvGetLastError;
        vfs.xCurrentTimeInt64 = PvCurrentTimeInt64;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kVfsName;
}

class SqliteStore final : public SettingsStore {
  public:
    ~SqliteStore() override { Close(); }

    // Opens and loads the database; on failure returns the SQLite error code and fills `error`.
    int Load(const std::string& path, std::string* error) {
        path_ = path;
        std::map<std::string, Value> rows;
        int rc = OpenReadWrite(path, &rows, error);
        if (rc == SQLITE_OK) mirror_ = std::move(rows);
        return rc;
    }

    // The file is there but cannot be written now: its values are read as they are (read-only,
    // or as an immutable file when even that fails), and opening it for writing is tried again
    // with later writes. False when not even the values can be read.
    bool LoadReadOnly(const std::string& path) {
        path_ = path;
        reopen_ = true;
        lastAttempt_ = Clock::now();
        sqlite3* db = nullptr;
        const std::string immutable = "file:" + path + "?immutable=1";
        for (auto [name, flags] : {std::pair{path, SQLITE_OPEN_READONLY},
                                   std::pair{immutable, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI}}) {
            std::map<std::string, Value> rows;
            if (sqlite3_open_v2(name.c_str(), &db, flags, Vfs()) == SQLITE_OK &&
                ReadRows(db, &rows) == SQLITE_OK) {
                sqlite3_close(db);
                mirror_ = std::move(rows);
                return true;
            }
            sqlite3_close(db);
            db = nullptr;
        }
        return false;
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
        if (!mirror_.count(key) && !unsynced_.count(key)) return;
        if (!RetryIfDue()) return;
        mirror_.erase(key);
        WriteKey(key);
    }

    void DeleteAll() override {
        if (mirror_.empty() && unsynced_.empty()) return;
        std::set<std::string> keys = unsynced_;
        for (const auto& [k, v] : mirror_)
            keys.insert(k);
        mirror_.clear();
        if (inStep_) stepKeys_.insert(keys.begin(), keys.end());
        if (db_ && (!inStep_ || stepOpen_)) {
            sqlite3_reset(deleteAll_);
            if (Step(deleteAll_, "delete all settings")) {
                unsynced_.clear();
                Wrote();
                return;
            }
            if (inStep_) stepFailed_ = true;
        } else {
            Failed("delete all settings", "the file cannot be written now");
        }
        unsynced_ = std::move(keys);
    }

    std::vector<Entry> All() const override {
        std::vector<Entry> out;
        out.reserve(mirror_.size());
        for (const auto& [k, v] : mirror_)
            out.push_back({k, TypeOfValue(v), v});
        return out;
    }

    long long writeCount() const override { return writes_; }
    bool openedWithoutValues() const override { return damaged_ || beganUnread_; }
    void MarkDamaged() { damaged_ = true; }
    void MarkUnread() { beganUnread_ = unread_ = true; }

    bool Retry() override {
        if (!db_ && reopen_) Reopen();
        if (!db_) return unsynced_.empty();
        // A copy: each write takes its key out of the set when it succeeds. One step, so the values
        // of a step that failed land together now.
        std::set<std::string> keys = unsynced_;
        Atomically([&] {
            for (const std::string& k : keys)
                if (!WriteKey(k)) break;
        });
        return unsynced_.empty();
    }

    void Atomically(const std::function<void()>& writes) override {
        if (inStep_) {
            writes();
            return;
        }
        inStep_ = true;
        stepFailed_ = false;
        stepKeys_.clear();
        stepWrites_ = 0;
        stepOpen_ = db_ && Exec("BEGIN IMMEDIATE") == SQLITE_OK;
        if (db_ && !stepOpen_) {
            stepFailed_ = true;
            Failed("begin a step", sqlite3_errmsg(db_));
        }
        try {
            writes();
        } catch (...) {
            EndStep(false);
            throw;
        }
        EndStep(true);
    }

  private:
    using Clock = std::chrono::steady_clock;
    // How long a failing disk is left alone before writes try it again.
    static constexpr std::chrono::seconds kRetryAfter{2};

    int OpenReadWrite(const std::string& path, std::map<std::string, Value>* rows, std::string* error) {
        const bool memory = path.empty() || path == ":memory:";
        int rc = sqlite3_open_v2(memory ? ":memory:" : path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, memory ? nullptr : Vfs());
        if (rc == SQLITE_OK) rc = Exec("PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=NORMAL");
        if (rc == SQLITE_OK)
            rc = Exec(
                "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)");
        if (rc == SQLITE_OK) rc = CheckIntegrity();
        if (rc == SQLITE_OK) rc = ReadRows(db_, rows);
        if (rc == SQLITE_OK)
            rc = Prepare(
                "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                &upsert_);
        if (rc == SQLITE_OK) rc = Prepare("DELETE FROM settings WHERE key = ?1", &delete_);
        if (rc == SQLITE_OK) rc = Prepare("DELETE FROM settings", &deleteAll_);
        if (rc != SQLITE_OK) {
            if (error) *error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            Close();
        }
        return rc;
    }

    // Opens the file for writing again; what is on disk comes back except the keys this run
    // changed, which are written next. A run that could not read the file at all counted from the
    // defaults (a balance of 0 earned up to 3): the file's values win and those changes go.
    void Reopen() {
        lastAttempt_ = Clock::now();
        std::map<std::string, Value> rows;
        if (OpenReadWrite(path_, &rows, nullptr) != SQLITE_OK) return;
        if (unread_) {
            if (!unsynced_.empty())
                LogWarning("Settings: " + path_ + " can be read again; its values are used and " +
                           std::to_string(unsynced_.size()) + " changes made without them are dropped");
            unsynced_.clear();
            unread_ = false;
        }
        for (const std::string& k : unsynced_) {
            rows.erase(k);
            if (auto it = mirror_.find(k); it != mirror_.end()) rows[k] = it->second;
        }
        mirror_ = std::move(rows);
        reopen_ = false;
        LogInfo("Settings: " + path_ + " can be written again");
    }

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

    static int ReadRows(sqlite3* db, std::map<std::string, Value>* out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const char* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::string key(k ? k : "", sqlite3_column_bytes(stmt, 0));
            int type = sqlite3_column_int(stmt, 1);
            if (type == TypeCode(Type::String)) {
                const char* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                (*out)[key] = std::string(s ? s : "", sqlite3_column_bytes(stmt, 2));
            } else if (type == TypeCode(Type::Int)) {
                sqlite3_int64 i = sqlite3_column_int64(stmt, 2);
                if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
                    LogWarning("Settings: ignoring out-of-range integer for key " + key);
                    continue;
                }
                (*out)[key] = static_cast<int>(i);
            } else if (type == TypeCode(Type::Float)) {
                // SQLite keeps NaN as NULL.
                (*out)[key] = sqlite3_column_type(stmt, 2) == SQLITE_NULL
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
        if (!RetryIfDue()) return;
        // The game goes on with the new value even if the disk refuses it.
        mirror_[key] = std::move(value);
        WriteKey(key);
    }

    // Commits the step's writes, or takes them all back and keeps their keys for a later try.
    void EndStep(bool ok) {
        inStep_ = false;
        if (stepOpen_) {
            stepOpen_ = false;
            if (ok && !stepFailed_) {
                if (Exec("COMMIT") == SQLITE_OK) return;
                Failed("save a step", sqlite3_errmsg(db_));
            }
            if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
            writes_ -= stepWrites_;
        }
        unsynced_.insert(stepKeys_.begin(), stepKeys_.end());
    }

    void Wrote() {
        ++writes_;
        if (inStep_) ++stepWrites_;
        if (g_killAfterWrites > 0 && --g_killAfterWrites == 0) _exit(137);
    }

    // Brings the database in line with the mirror for `key` (written, or deleted when absent).
    bool WriteKey(const std::string& key) {
        auto it = mirror_.find(key);
        const bool del = it == mirror_.end();
        if (inStep_) stepKeys_.insert(key);
        if (inStep_ && !stepOpen_) {
            // The step could not begin: nothing of it goes to the file on its own.
            unsynced_.insert(key);
            return false;
        }
        if (!db_) {
            unsynced_.insert(key);
            Failed(std::string(del ? "delete" : "save") + " setting " + key,
                   "the file cannot be written now");
            return false;
        }
        sqlite3_stmt* stmt = del ? delete_ : upsert_;
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (!del) {
            const Value& value = it->second;
            sqlite3_bind_int(stmt, 2, TypeCode(TypeOfValue(value)));
            if (const auto* s = std::get_if<std::string>(&value))
                sqlite3_bind_text(stmt, 3, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else if (const int* i = std::get_if<int>(&value))
                sqlite3_bind_int(stmt, 3, *i);
            else
                sqlite3_bind_double(stmt, 3, static_cast<double>(std::get<float>(value)));
        }
        if (Step(stmt, std::string(del ? "delete" : "save") + " setting " + key)) {
            unsynced_.erase(key);
            Wrote();
            return true;
        }
        unsynced_.insert(key);
        if (inStep_) stepFailed_ = true;
        return false;
    }

    // Writes that failed are tried again with a later write, once the disk has been left alone a while.
    // Runs before that write's value goes in, as opening the file again reloads what it holds. False
    // when the write is to be dropped: the file has just been read for the first time, and the
    // value was reckoned without it.
    bool RetryIfDue() {
        if (unsynced_.empty() || (!g_retryAtOnce && Clock::now() - lastAttempt_ < kRetryAfter)) return true;
        const bool unread = unread_;
        Retry();
        return !unread || unread_;
    }

    bool Step(sqlite3_stmt* stmt, const std::string& what) {
        int rc = sqlite3_step(stmt);
        std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_DONE) {
            if (failing_) {
                LogInfo("Settings: saved again in " + path_ + " after " + std::to_string(failures_) +
                        " failed writes");
                failing_ = false;
                failures_ = 0;
            }
            return true;
        }
        Failed(what, message);
        return false;
    }

    // The first failure of a run of them is an error in the log; the rest are counted.
    void Failed(const std::string& what, const std::string& message) {
        lastAttempt_ = Clock::now();
        ++failures_;
        if (failing_) return;
        failing_ = true;
        LogError("Settings: cannot " + what + " in " + path_ + ": " + message +
                 "; the value is kept and saved again later");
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
    bool damaged_ = false;
    bool reopen_ = false;       // opened read-only: open for writing on a later try
    bool beganUnread_ = false;  // the file was there but its values could not be read at the start
    bool unread_ = false;       // ... and still have not been: the mirror holds none of them
    bool failing_ = false;
    long long failures_ = 0;
    Clock::time_point lastAttempt_{};
    // The running Atomically step: its transaction, the keys it wrote, and whether a write failed.
    bool inStep_ = false;
    bool stepOpen_ = false;
    bool stepFailed_ = false;
    std::set<std::string> stepKeys_;
    long long stepWrites_ = 0;
};

// Only these say the file's contents are bad. Anything else (a full disk, no permission, a lock,
// an I/O error) is about the machine, and moving the file aside would lose good settings.
bool IsDamage(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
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
    if (inMemory || !FileExists(path)) {
        LogError("Settings: cannot open " + path + ": " + error + "; settings will not be saved");
        return OpenInMemory();
    }
    if (!IsDamage(rc)) {
        store = std::make_unique<SqliteStore>();
        bool read = store->LoadReadOnly(path);
        if (!read) store->MarkUnread();
        LogError("Settings: cannot write " + path + ": " + error +
                 (read ? "; its values are used and saving is tried again later"
                       : "; it is left as it is and opening it is tried again later"));
        return store;
    }

    LogError("Settings: " + path + " is damaged (" + error + "); moving it to " + path + ".damaged");
    const std::string damaged = path + ".damaged";
    // The journal files belong to the damaged database and must not be replayed into the new one.
    bool moved = MoveAside(path, damaged) && MoveAside(path + "-wal", damaged + "-wal") &&
                 MoveAside(path + "-shm", damaged + "-shm");
    if (moved) {
        store = std::make_unique<SqliteStore>();
        if (store->Load(path, &error) == SQLITE_OK) {
            store->MarkDamaged();
            return store;
        }
        LogError("Settings: cannot create " + path + ": " + error + "; settings will not be saved");
    }
    auto memory = OpenInMemory();
    static_cast<SqliteStore&>(*memory).MarkDamaged();
    return memory;
}

namespace SettingsFaults {
void FailWrites(bool fail) {
    g_failWrites = fail;
}
void KillAfterWrites(int n) {
    g_killAfterWrites = n;
}
void RetryAtOnce(bool atOnce) {
    g_retryAtOnce = atOnce;
}
}  // namespace SettingsFaults
