/*
 * Checks the settings store against real SQLite files: a test typically writes values, closes the
 * store by ending its scope or resetting the pointer, and opens the path again, since only a
 * second opening shows what reached the disk. Failures come from real obstacles, such as a second
 * connection holding the write lock, damaged bytes or a folder in the file's place, or from
 * SettingsFaults switches that scoped objects turn on and off again. In between, the tests check
 * that the running store keeps answering with usable values.
 */
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

#include "platform/files.h"
#include "platform/log.h"

namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tumbloo-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/settings.db";
        Log::ClearRecent();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Looks only at lines logged since the last ClearRecent, so a test clears the log before the
    // step whose error it wants to see.
    bool LoggedError() const {
        for (const auto& line : Log::Recent())
            if (line.level == Log::Level::Error) return true;
        return false;
    }

    std::string dir_, path_;
};

// -0.0f and 0.0f compare equal but give 0x80000000 and 0 here, and a NaN, which is unequal to
// itself, equals its own bit pattern. memcpy reads the bytes without breaking the aliasing rules.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

using Value = std::variant<std::string, int, float>;

void Put(SettingsStore& s, const std::string& key, const Value& v) {
    if (auto* str = std::get_if<std::string>(&v)) s.SetString(key, *str);
    if (auto* i = std::get_if<int>(&v)) s.SetInt(key, *i);
    if (auto* f = std::get_if<float>(&v)) s.SetFloat(key, *f);
}

// Compares floats by bits so -0.0 and NaN must survive exactly.
void ExpectStored(const SettingsStore& s, const std::string& key, const Value& v) {
    ASSERT_TRUE(s.HasKey(key)) << key;
    // The cast relies on SettingsStore::Type numbering its members in the order of the variant: 0
    // string, 1 int, 2 float. Reordering either one alone breaks the check. A failed ASSERT leaves
    // this helper only, and the calling test goes on.
    ASSERT_EQ(s.TypeOf(key), static_cast<SettingsStore::Type>(v.index())) << key;
    if (auto* str = std::get_if<std::string>(&v)) {
        EXPECT_EQ(s.GetString(key), *str) << key;
    }
    if (auto* i = std::get_if<int>(&v)) {
        EXPECT_EQ(s.GetInt(key), *i) << key;
    }
    if (auto* f = std::get_if<float>(&v)) {
        EXPECT_EQ(Bits(s.GetFloat(key)), Bits(*f)) << key;
    }
}

const std::vector<std::pair<std::string, Value>>& SampleValues() {
    // Built once and returned by reference, so writing and checking go through the same 18
    // entries. Keys must stay distinct, because the round trip compares the number of stored
    // entries with the size of this list. float.whole matters because 3.0f must come back as a
    // float and not as an int.
    static const std::vector<std::pair<std::string, Value>> values = {
        {"str.empty", std::string()},
        {"str.plain", std::string("Level 12")},
        {"str.utf8", std::string("h\xc3\xa9llo \xe2\x98\x83")},
        {"str.nul", std::string("a\0b", 3)},
        {"str.quote", std::string("it's \"quoted\"; DROP TABLE settings")},
        {"int.zero", 0},
        {"int.neg", -1},
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"float.tenth", 0.1f},
        {"float.third", 1.0f / 3.0f},
        {"float.negzero", -0.0f},
        {"float.denorm", std::numeric_limits<float>::denorm_min()},
        {"float.max", FLT_MAX},
        {"float.lowest", -FLT_MAX},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"float.whole", 3.0f},
    };
    return values;
}

TEST_F(StoreTest, ValuesRoundTripInMemoryAndAfterReopen) {
    {
        auto store = SettingsStore::Open(path_);
        for (const auto& [key, v] : SampleValues())
            Put(*store, key, v);
        for (const auto& [key, v] : SampleValues())
            ExpectStored(*store, key, v);
    }
    auto reopened = SettingsStore::Open(path_);
    for (const auto& [key, v] : SampleValues())
        ExpectStored(*reopened, key, v);
    EXPECT_EQ(reopened->All().size(), SampleValues().size());
    EXPECT_FALSE(LoggedError());
}

TEST_F(StoreTest, AbsentAndMismatchedReadsGiveDefaults) {
    auto store = SettingsStore::Open(path_);
    // The same number in three types: a getter of another type gives its default and does not
    // convert, so GetInt on the text "42" is 0 and GetString on the int 42 is empty.
    store->SetString("s", "42");
    store->SetInt("i", 42);
    store->SetFloat("f", 42.0f);

    struct Case {
        const char* key;
        bool present;
        std::string str;
        int i;
        float f;
    };
    const Case cases[] = {
        {"missing", false, "", 0, 0.0f}, {"s", true, "42", 0, 0.0f}, {"i", true, "", 42, 0.0f},
        {"f", true, "", 0, 42.0f},       {"S", false, "", 0, 0.0f},  // keys are case-sensitive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->HasKey(c.key), c.present);
        EXPECT_EQ(store->TypeOf(c.key).has_value(), c.present);
        EXPECT_EQ(store->GetString(c.key), c.str);
        EXPECT_EQ(store->GetInt(c.key), c.i);
        EXPECT_EQ(store->GetFloat(c.key), c.f);
    }
}

TEST_F(StoreTest, OnlyChangedValuesAreWritten) {
    auto store = SettingsStore::Open(path_);
    struct Step {
        Value v;
        long long writesAfter;
    };
    // The count rises only when the type or the bits differ from the current value. 1 to 2 is a
    // write, int 2 to float 2.0 is another, and the second NaN is skipped although NaN != NaN, so
    // the comparison cannot be a plain ==.
    const Step steps[] = {
        {1, 1},
        {1, 1},  // same value
        {2, 2},
        {2.0f, 3},  // same number, other type
        {2.0f, 3},
        {-0.0f, 4},
        {0.0f, 5},  // differs from -0.0 in bits
        {std::numeric_limits<float>::quiet_NaN(), 6},
        {std::numeric_limits<float>::quiet_NaN(), 6},
        {std::string("2"), 7},
        {std::string("2"), 7},
        {std::string(), 8},
        {std::string(), 8},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        Put(*store, "k", steps[i].v);
        EXPECT_EQ(store->writeCount(), steps[i].writesAfter);
        ExpectStored(*store, "k", steps[i].v);
    }
    // Deleting a key that was never there has nothing to write, so the count stays at 8.
    store->DeleteKey("absent");
    EXPECT_EQ(store->writeCount(), 8);
}

TEST_F(StoreTest, ValueChangedOnDiskIsVisibleAfterReopen) {
    {
        auto store = SettingsStore::Open(path_);
        store->SetInt("coins", 10);
        store->SetInt("coins", 25);
        store->SetString("coins", "many");
    }
    auto store = SettingsStore::Open(path_);
    ExpectStored(*store, "coins", std::string("many"));
    EXPECT_EQ(store->writeCount(), 0);  // loading is not writing
}

TEST_F(StoreTest, AllIsSortedByKey) {
    auto store = SettingsStore::Open(path_);
    // Sorting is by bytes: B (66) comes before a (97), and a.b before aa because the dot is 46.
    // The empty string is a valid key and comes first.
    for (const char* k : {"b", "a", "B", "aa", "a.b", ""})
        store->SetInt(k, 1);
    store->SetString("b", "x");
    std::vector<std::string> keys;
    for (const auto& e : store->All())
        keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "a.b", "aa", "b"}));
    auto entries = store->All();
    EXPECT_EQ(entries.back().type, SettingsStore::Type::String);
    EXPECT_EQ(std::get<std::string>(entries.back().value), "x");
}

TEST_F(StoreTest, DeletesPersist) {
    {
        auto store = SettingsStore::Open(path_);
        store->SetInt("keep", 1);
        store->SetInt("drop", 2);
        store->DeleteKey("drop");
        EXPECT_FALSE(store->HasKey("drop"));
        EXPECT_EQ(store->GetInt("drop"), 0);
    }
    {
        auto store = SettingsStore::Open(path_);
        EXPECT_FALSE(store->HasKey("drop"));
        EXPECT_EQ(store->GetInt("keep"), 1);
        store->SetString("other", "x");
        store->DeleteAll();
        EXPECT_TRUE(store->All().empty());
        EXPECT_FALSE(store->HasKey("keep"));
        store->SetInt("after", 3);  // the store is still usable after clearing
    }
    auto store = SettingsStore::Open(path_);
    // The exact size shows that keep and other are gone from the file as well, not just from
    // memory.
    ASSERT_EQ(store->All().size(), 1u);
    EXPECT_EQ(store->GetInt("after"), 3);
}

TEST_F(StoreTest, MemoryStoresAreSeparateAndLeaveNoFile) {
    auto a = SettingsStore::Open(":memory:");
    auto b = SettingsStore::Open(":memory:");
    a->SetInt("x", 1);
    EXPECT_EQ(a->GetInt("x"), 1);
    EXPECT_FALSE(b->HasKey("x"));
    EXPECT_EQ(a->writeCount(), 1);
    EXPECT_FALSE(Files::Exists(":memory:"));
    EXPECT_FALSE(LoggedError());
}

// A valid database cut short, as after a crash mid-copy.
std::string TruncatedDatabase(const std::string& path) {
    {
        // 200 values of 200 characters make at least 40000 bytes, well above the 8192 checked
        // below. The store is closed before the read so that its file is finished.
        auto store = SettingsStore::Open(path);
        for (int i = 0; i < 200; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, 'x'));
    }
    auto bytes = Files::ReadAll(path);
    if (!bytes || bytes->size() < 8192) return {};
    // The front half keeps the file header, so the result still starts like a proper database and
    // the damage lies further on.
    return bytes->substr(0, bytes->size() / 2);
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndReplaced) {
    std::string garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.push_back(static_cast<char>((i * 131 + 7) % 251));
    const std::string truncated = TruncatedDatabase(dir_ + "/source.db");
    ASSERT_FALSE(truncated.empty());

    struct Case {
        const char* name;
        std::string bytes;
    };
    // From plainly foreign bytes to nearly valid ones. The header case is given a length of 16 to
    // include the closing NUL, which belongs to the SQLite file signature.
    const Case cases[] = {
        {"garbage", garbage},
        {"text", "player=7\ncoins=12\n"},
        {"header only", std::string("SQLite format 3\0", 16)},
        {"truncated", truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass leaves both files behind, and an old .damaged file could otherwise be
        // taken for this case's result.
        fs::remove(path_);
        fs::remove(path_ + ".damaged");
        ASSERT_TRUE(Files::WriteAtomic(path_, c.bytes));
        Log::ClearRecent();
        {
            auto store = SettingsStore::Open(path_);
            ASSERT_NE(store, nullptr);
            EXPECT_TRUE(LoggedError());
            EXPECT_TRUE(store->All().empty());
            store->SetInt("fresh", 5);
            EXPECT_EQ(store->writeCount(), 1);
        }
        EXPECT_EQ(Files::ReadAll(path_ + ".damaged"), c.bytes);
        auto reopened = SettingsStore::Open(path_);
        EXPECT_EQ(reopened->GetInt("fresh"), 5);
    }
}

TEST_F(StoreTest, EmptyFileIsANewStoreNotDamage) {
    // SQLite treats a file of zero bytes as an empty database, so no error is logged and nothing
    // is moved aside.
    ASSERT_TRUE(Files::WriteAtomic(path_, ""));
    auto store = SettingsStore::Open(path_);
    store->SetInt("a", 1);
    EXPECT_FALSE(Files::Exists(path_ + ".damaged"));
    EXPECT_FALSE(LoggedError());
}

TEST_F(StoreTest, UnreachableFolderFallsBackToMemory) {
    const std::string path = dir_ + "/no/such/folder/settings.db";
    // Open does not create the missing folders and still returns a store: values live in memory
    // for this run, and the error in the log is the sign that they are not saved.
    auto store = SettingsStore::Open(path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(LoggedError());
    store->SetString("name", "Ada");
    EXPECT_EQ(store->GetString("name"), "Ada");
    EXPECT_FALSE(Files::Exists(path));
}

// Another connection holding the write lock makes every write of the store fail.
class WriteLock {
  public:
    explicit WriteLock(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
        // block nobody until then. Other connections can still read.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

  private:
    sqlite3* db_ = nullptr;
};

TEST_F(StoreTest, FailedWritesKeepTheValueAndAreRetried) {
    auto store = SettingsStore::Open(path_);
    store->SetInt("level", 1);
    store->SetInt("gone", 9);
    {
        WriteLock lock(path_);
        Log::ClearRecent();
        store->SetInt("level", 2);
        EXPECT_TRUE(LoggedError());
        EXPECT_EQ(store->GetInt("level"), 2);  // the game carries on with the new value
        store->DeleteKey("gone");
        EXPECT_FALSE(store->HasKey("gone"));
        // Still 2, from the two sets before the lock: failed writes are not counted.
        EXPECT_EQ(store->writeCount(), 2);
    }
    // The same values again must reach the disk now, not be skipped as unchanged.
    store->SetInt("level", 2);
    // The key is already missing in memory, yet this call must write, because the earlier delete
    // never reached the disk. With the set above, the count goes from 2 to 4.
    store->DeleteKey("gone");
    EXPECT_EQ(store->writeCount(), 4);
    store.reset();
    auto reopened = SettingsStore::Open(path_);
    EXPECT_EQ(reopened->GetInt("level"), 2);
    EXPECT_FALSE(reopened->HasKey("gone"));
}

TEST_F(StoreTest, FailedDeleteAllIsRetried) {
    auto store = SettingsStore::Open(path_);
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    {
        WriteLock lock(path_);
        store->DeleteAll();
        EXPECT_TRUE(store->All().empty());
    }
    // Memory is already empty, so the store has to remember that the file is not.
    store->DeleteAll();
    store.reset();
    EXPECT_TRUE(SettingsStore::Open(path_)->All().empty());
}

}  // namespace

// A test hook of the store turned on for as long as the object stands.
template <void (*Turn)(bool)>
class Switched {
  public:
    Switched() { Turn(true); }
    ~Switched() { Turn(false); }
    // The destructor of a copy would call Turn(false) while the original still stands.
    Switched(const Switched&) = delete;
    Switched& operator=(const Switched&) = delete;
};
// A full disk: the same store code, with every write refused as the disk refuses it.
using FullDisk = Switched<SettingsFaults::FailWrites>;
// Failed writes are tried again with the very next write instead of seconds later.
using RetryingAtOnce = Switched<SettingsFaults::RetryAtOnce>;

TEST_F(StoreTest, AFullDiskLosesNothingStoredAndSavesOnceThereIsRoom) {
    {
        auto store = SettingsStore::Open(path_);
        store->SetInt("score", 120);
        store->SetFloat("diamon", 75.0f);
        store->SetString("tut", "tut");
    }
    struct Case {
        const char* name;
        bool fullAtOpen;
        int score, level;
    } cases[] = {{"full when the game starts", true, 130, 9}, {"full while it runs", false, 140, 10}};
    // The cases build on one file: the second starts with the score 130 and level 9 saved by the
    // first, so its own numbers have to differ to be real changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SettingsStore> store;
        {
            // An optional lets the full disk begin before or after Open, while in both cases it
            // ends with this block, before the Retry that must succeed. The store is declared
            // outside so that it lives on.
            std::optional<FullDisk> full;
            if (c.fullAtOpen) full.emplace();
            Log::ClearRecent();
            store = SettingsStore::Open(path_);
            if (!full) full.emplace();
            EXPECT_FALSE(Files::Exists(path_ + ".damaged")) << "a full disk is not damage";
            EXPECT_FALSE(store->openedWithoutValues());
            EXPECT_EQ(store->GetString("tut"), "tut") << "what is stored is still read";
            EXPECT_EQ(store->GetFloat("diamon"), 75.0f);
            store->SetInt("score", c.score);
            store->SetInt("level", c.level);
            store->DeleteKey("diamon");
            EXPECT_TRUE(LoggedError()) << "a failed write is an error in the log";
            EXPECT_EQ(store->GetInt("score"), c.score) << "the game goes on with its values";
            EXPECT_FALSE(store->Retry()) << "still full";
        }
        EXPECT_TRUE(store->Retry()) << "room again: what was kept is saved";
        store.reset();
        auto reopened = SettingsStore::Open(path_);
        EXPECT_EQ(reopened->GetInt("score"), c.score);
        EXPECT_EQ(reopened->GetInt("level"), c.level);
        EXPECT_FALSE(reopened->HasKey("diamon"));
        EXPECT_EQ(reopened->GetString("tut"), "tut");
        // Put back for the next pass, which expects 75 again.
        reopened->SetFloat("diamon", 75.0f);
    }
}

TEST_F(StoreTest, AFileUnreadableAtTheStartKeepsItsValuesWhenItCanBeReadAgain) {
    struct Case {
        const char* name;
        bool byAWrite;  // else by a pause or the end of the run
    } cases[] = {{"reopened by a pause", false}, {"reopened by a write", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path_);
        {
            auto store = SettingsStore::Open(path_);
            store->SetFloat("diamon", 500.0f);
            store->SetInt("hightestscore", 900);
            store->SetString("tut", "tut");
        }
        // A folder in its place: the file is there but cannot be opened or read (no permission, an
        // I/O error), which is not damage.
        const std::string away = dir_ + "/away.db";
        fs::rename(path_, away);
        fs::create_directory(path_);
        Log::ClearRecent();
        auto store = SettingsStore::Open(path_);
        EXPECT_TRUE(LoggedError());
        EXPECT_TRUE(store->openedWithoutValues()) << "the game must not take the player for a new one";
        EXPECT_EQ(store->GetFloat("diamon"), 0.0f);
        // What this run writes is reckoned from the defaults, not from the player's values.
        store->SetFloat("diamon", 3.0f);
        store->SetInt("hightestscore", 40);
        store->SetString("RandomName", "Player7");
        EXPECT_FALSE(store->Retry());

        // Deletes the folder put in the way, which works only because it is empty; a filled one
        // would make this throw. It must be gone before the rename, as a file cannot replace a
        // folder.
        fs::remove(path_);
        fs::rename(away, path_);
        if (c.byAWrite) {
            // Lives only for this one write, which then tries the file at once. In the other case
            // Retry does so on request.
            const RetryingAtOnce atOnce;
            store->SetFloat("diamon", 4.0f);  // 3 + 1, still without the file's 500
        } else {
            EXPECT_TRUE(store->Retry());
        }
        // The file wins over this run: 500 replaces both the 3 and the 4. After a full disk it is
        // the other way round, because there the stored values had been read before the changes
        // were made.
        EXPECT_EQ(store->GetFloat("diamon"), 500.0f) << "the stored values are the player's";
        store->SetInt("score", 12);  // written from now on
        store.reset();
        auto reopened = SettingsStore::Open(path_);
        EXPECT_EQ(reopened->GetFloat("diamon"), 500.0f);
        EXPECT_EQ(reopened->GetInt("hightestscore"), 900);
        EXPECT_EQ(reopened->GetString("tut"), "tut");
        // Even a key that the file never had is dropped, since it came from a run that started
        // without the stored values.
        EXPECT_FALSE(reopened->HasKey("RandomName"));
        EXPECT_EQ(reopened->GetInt("score"), 12);
        EXPECT_FALSE(reopened->openedWithoutValues());
    }
}

TEST_F(StoreTest, TheWriteThatFindsTheDiskWritableAgainIsKept) {
    const RetryingAtOnce atOnce;
    struct Case {
        const char* name;
        // Pairs a write with its check, which runs twice: on the live store and, after closing, on
        // a new one that reads the disk.
        std::function<void(SettingsStore&)> write;
        std::function<void(const SettingsStore&)> check;
    } cases[] = {
        {"a value set", [](SettingsStore& s) { s.SetFloat("diamon", 80.0f); },
         [](const SettingsStore& s) { EXPECT_EQ(s.GetFloat("diamon"), 80.0f); }},
        {"a key deleted", [](SettingsStore& s) { s.DeleteKey("diamon"); },
         [](const SettingsStore& s) { EXPECT_FALSE(s.HasKey("diamon")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path_);
        {
            auto store = SettingsStore::Open(path_);
            store->SetFloat("diamon", 75.0f);
        }
        std::unique_ptr<SettingsStore> store;
        {
            FullDisk full;  // from the start: the file is opened to be read only
            store = SettingsStore::Open(path_);
            // Refused by the full disk and kept in memory; it must be saved as well once writing
            // works, without a call to Retry.
            store->SetInt("score", 130);
        }
        // The next write opens the file for writing again; that write itself must land too.
        c.write(*store);
        c.check(*store);
        store.reset();
        auto reopened = SettingsStore::Open(path_);
        EXPECT_EQ(reopened->GetInt("score"), 130);
        c.check(*reopened);
    }
}
