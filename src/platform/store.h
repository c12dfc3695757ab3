// The settings store: strings, 32-bit integers and floats under case-sensitive keys, kept in an
// SQLite database (WAL, synchronous=NORMAL) in the data folder. One upsert per write; a write of
// the value already stored is skipped. An absent key reads as "" / 0 / 0.0, and so does a value
// stored with another type.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class SettingsStore {
  public:
    enum class Type { String, Int, Float };
    struct Entry {
        std::string key;
        Type type;
        std::variant<std::string, int, float> value;
    };

    // Opens (creating if needed) the database at `path`; ":memory:" keeps it in memory.
    // A database whose contents are damaged is logged, moved aside as "<path>.damaged" and
    // replaced by a new empty one, so the game always has a store. A database that cannot be
    // written (a full disk, no permission) is not damage: its values are read as they are, and
    // writes that fail are kept in memory, logged and tried again later.
    static std::unique_ptr<SettingsStore> Open(const std::string& path);
    virtual ~SettingsStore() = default;

    virtual std::string GetString(const std::string& key) const = 0;
    virtual int GetInt(const std::string& key) const = 0;
    virtual float GetFloat(const std::string& key) const = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual std::optional<Type> TypeOf(const std::string& key) const = 0;

    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;

    // Every key, sorted by key.
    virtual std::vector<Entry> All() const = 0;
    // Number of writes that reached the database (skipped no-op writes are not counted).
    virtual long long writeCount() const = 0;
    // The file was there but its values could not be read when it was opened (damaged, and moved
    // aside; or not readable at all): the store began empty. Values this run writes before the
    // file can be read again are not written over it.
    virtual bool openedWithoutValues() const { return false; }
    // Tries the writes that failed again now (they are also retried by later writes, at most
    // every few seconds). True when nothing is left unsaved.
    virtual bool Retry() { return true; }
    // Runs `writes` as one step: the file ends up holding every value they write or none of them,
    // even when the game is killed half way (what a purchase needs: the price and the item
    // together). A write the disk refuses takes the whole step back to be tried again later; the
    // game sees the new values meanwhile. A call inside another joins it.
    virtual void Atomically(const std::function<void()>& writes) { writes(); }
};

// Tests: every write to a settings file fails as on a full disk until set back to false.
namespace SettingsFaults {
void FailWrites(bool fail);
// Tests: the process ends at once, as if killed, right after the next `n` writes have reached a
// settings file (committed or not); 0 turns it off.
void KillAfterWrites(int n);
// Tests: failed writes are tried again with the very next write instead of a few seconds later.
void RetryAtOnce(bool atOnce);
}  // namespace SettingsFaults

// The current runtime's store, in the style of a player-preferences API.
namespace Prefs {
std::string GetString(const std::string& key);
int GetInt(const std::string& key);
float GetFloat(const std::string& key);
bool HasKey(const std::string& key);
void SetString(const std::string& key, const std::string& value);
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void DeleteAll();
// SettingsStore::Atomically on the current runtime's store.
void Atomically(const std::function<void()>& writes);
}  // namespace Prefs
