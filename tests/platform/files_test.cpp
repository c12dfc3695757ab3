/*
 * Runs the file helpers, the folder lock and the log against real files, in a temporary folder
 * that is made before a test and deleted after it. Results are read back from disk, and folder
 * listings show whether a write left something behind. The log tests add a second layer, because
 * log state is shared by the whole process: it is cleared before a test and shut down after it.
 * Where a log file's content is checked, Log::Shutdown comes before the read.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/log.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tumbloo-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // Give back write permission first, or the cleanup itself fails.
        std::error_code ec;
        // A folder gets its rights before the iterator descends into it, which happens on the
        // following increment, so nested folders become reachable on the way down.
        for (auto& e : fs::recursive_directory_iterator(dir_, ec))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string P(const std::string& name) const { return dir_ + "/" + name; }

    // Names in the folder other than `expected`, e.g. temp files left behind.
    std::vector<std::string> Leftovers(const std::string& folder, const std::vector<std::string>& expected) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(folder)) {
            auto name = e.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
        }
        return out;
    }

    std::string dir_;
};

// Sets or clears an environment variable for one scope.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    // Empty when the variable was not set at all, which differs from being set to an empty string;
    // the destructor then unsets it again.
    std::optional<std::string> old_;
};

TEST_F(FilesTest, DefaultDataDirFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path: unset, empty and relative values lead
    // to HOME plus .local/share. A trailing slash must not be doubled in the result.
    const Case cases[] = {
        {"/xdg/data", "/home/ada", "/xdg/data/tumbloo"},
        {"/xdg/data/", "/home/ada", "/xdg/data/tumbloo"},
        {nullptr, "/home/ada", "/home/ada/.local/share/tumbloo"},
        {"", "/home/ada", "/home/ada/.local/share/tumbloo"},
        {"relative/dir", "/home/ada", "/home/ada/.local/share/tumbloo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(Files::DefaultDataDir(), c.expected);
    }
}

TEST_F(FilesTest, JoinPutsOneSeparator) {
    struct Case {
        std::string dir, name, expected;
    };
    // An empty side adds no separator, and a name with a leading slash still lands under the
    // folder. With the / operator of fs::path an absolute right side would replace the left one.
    const Case cases[] = {
        {"/data", "settings.db", "/data/settings.db"},
        {"/data/", "settings.db", "/data/settings.db"},
        {"/data", "/settings.db", "/data/settings.db"},
        {"/data", "cache/a.png", "/data/cache/a.png"},
        {"", "settings.db", "settings.db"},
        {"/data", "", "/data"},
        {"/", "x", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Files::Join(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
}

TEST_F(FilesTest, EnsureDirCreatesParentsAndExplainsFailure) {
    std::string error;
    EXPECT_TRUE(Files::EnsureDir(P("a/b/c"), &error)) << error;
    EXPECT_TRUE(fs::is_directory(P("a/b/c")));
    EXPECT_TRUE(Files::EnsureDir(P("a/b/c"), &error)) << "an existing folder is fine";

    ASSERT_TRUE(Files::WriteAtomic(P("file"), "x"));
    for (const std::string& bad : {P("file"), P("file/sub"), std::string()}) {
        error.clear();
        EXPECT_FALSE(Files::EnsureDir(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(FilesTest, WriteReadRoundTrip) {
    // The length is given because the text starts with a NUL byte, at which the plain constructor
    // would stop and yield an empty string.
    const std::string binary("\0\x01\xff\r\n end", 9);
    const std::string big(300000, 'z');
    // The passes share one path, so from the second on they replace an existing file. Empty text
    // must read back as an empty string, not as nullopt.
    for (const std::string& text : {std::string(), std::string("hello"), binary, big}) {
        ASSERT_TRUE(Files::WriteAtomic(P("f"), text));
        EXPECT_EQ(Files::ReadAll(P("f")), text);
    }
    EXPECT_TRUE(Leftovers(dir_, {"f"}).empty());
}

TEST_F(FilesTest, ReadAllAndExistsOnMissingAndFolders) {
    EXPECT_EQ(Files::ReadAll(P("missing")), std::nullopt);
    EXPECT_FALSE(Files::Exists(P("missing")));
    EXPECT_EQ(Files::ReadAll(dir_), std::nullopt);
    EXPECT_TRUE(Files::Exists(dir_));
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::string target;
        std::function<void()> prepare;  // makes the write fail; the target holds "old" if it is a file
    };
    const Case cases[] = {
        {"target is a folder", P("folder"), [&] { fs::create_directory(P("folder")); }},
        {"folder missing", P("nowhere/file"), [] {}},
        {"parent is a file", P("plain/child"), [&] { ASSERT_TRUE(Files::WriteAtomic(P("plain"), "old")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        std::string error;
        EXPECT_FALSE(Files::WriteAtomic(c.target, "new", &error));
        EXPECT_FALSE(error.empty());
        if (fs::is_regular_file(c.target)) {
            EXPECT_EQ(Files::ReadAll(c.target), "old");
        }
    }
    EXPECT_TRUE(fs::is_directory(P("folder")));
    EXPECT_EQ(Files::ReadAll(P("plain")), "old");
    EXPECT_TRUE(Leftovers(dir_, {"folder", "plain"}).empty());
}

TEST_F(FilesTest, FailedWriteInReadOnlyFolderKeepsTheOldFile) {
    ASSERT_TRUE(Files::EnsureDir(P("ro")));
    ASSERT_TRUE(Files::WriteAtomic(P("ro/save.json"), "old"));
    // Read and search rights stay, but no entry can be added, renamed or removed. The mode of
    // save.json is untouched, so the expected failure shows that WriteAtomic has to change the
    // folder and does not write straight into the file.
    ASSERT_EQ(chmod(P("ro").c_str(), 0555), 0);
    if (access(P("ro").c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore folder modes";
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(P("ro/save.json"), "new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Files::ReadAll(P("ro/save.json")), "old");
    EXPECT_TRUE(Leftovers(P("ro"), {"save.json"}).empty());
}

// The game's second copy runs in another process: the lock must keep it out, and let it in once
// the first one has gone (however it went: the lock goes with the process).
TEST_F(FilesTest, AFolderLockKeepsOutASecondProcessUntilTheFirstLetsGo) {
    ASSERT_TRUE(Files::EnsureDir(P("data")));
    // Reports the child's result through its exit code: 0 when it got the lock, 3 when it was
    // refused with the "another copy" message, 4 for another failure, and -1 when the child did
    // not exit normally.
    auto otherProcessTakes = [&] {
        pid_t pid = fork();
        if (pid == 0) {
            Files::FolderLock other;
            std::string error;
            const bool took = other.Take(P("data"), &error);
            // _exit skips destructors and exit handlers, so the child neither runs the fixture's
            // cleanup on the shared folder nor goes on with the test run.
            _exit(took ? 0 : error.find("another copy") != std::string::npos ? 3 : 4);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    {
        Files::FolderLock lock;
        std::string error;
        ASSERT_TRUE(lock.Take(P("data"), &error)) << error;
        EXPECT_EQ(otherProcessTakes(), 3) << "held: the other process is told why";
        // The lock file opened and closed again in this process (a reader) does not let it go.
        ASSERT_TRUE(Files::ReadAll(P("data/tumbloo.lock")));
        // A POSIX record lock taken with fcntl is dropped as soon as the process closes any
        // descriptor of the file; a lock like that would give 0 here.
        EXPECT_EQ(otherProcessTakes(), 3);
    }
    EXPECT_EQ(otherProcessTakes(), 0) << "let go with its holder";
}

class LogTest : public FilesTest {
  protected:
    void SetUp() override {
        FilesTest::SetUp();
        Log::ClearRecent();
    }
    void TearDown() override {
        // Shut down before the folder is removed. Tests that read the log file have already called
        // it, so a second call must do no harm.
        Log::Shutdown();
        Log::ClearRecent();
        FilesTest::TearDown();
    }
};

TEST_F(LogTest, FileGetsLinesExactlyAsGiven) {
    // The Error level does not filter the file: the info and warning lines are expected in it too.
    // Braces and percent signs must survive, so a message must not be treated as a format string.
    Log::Init(P("tumbloo.log"), Log::Level::Error);
    LogInfo("Loaded {0} levels in 5%s");
    LogWarning("  padded  ");
    LogError("caf\xc3\xa9 [error]");
    Log::Shutdown();
    EXPECT_EQ(Files::ReadAll(P("tumbloo.log")),
              "Loaded {0} levels in 5%s\n  padded  \ncaf\xc3\xa9 [error]\n");
}

TEST_F(LogTest, InitAppendsToAnExistingFile) {
    ASSERT_TRUE(Files::WriteAtomic(P("tumbloo.log"), "earlier run\n"));
    Log::Init(P("tumbloo.log"));
    LogInfo("this run");
    Log::Shutdown();
    EXPECT_EQ(Files::ReadAll(P("tumbloo.log")), "earlier run\nthis run\n");
}

TEST_F(LogTest, TheFileIsRotatedKeepingTwoFilesOfAtMostOneMebibyte) {
    Log::Init(P("tumbloo.log"), Log::Level::Error);
    const std::string pad(200, 'x');
    // With a limit of 1048576 bytes this gives 3145728 / 200 = 15728 lines. The number, the space
    // and the newline come on top of the padding, so the total passes three full files and the
    // oldest lines cannot fit in the two that are kept.
    const int lines = static_cast<int>(3 * Log::kMaxFileBytes / pad.size());
    for (int i = 0; i < lines; ++i)
        LogInfo(std::to_string(i) + " " + pad);
    Log::Shutdown();
    auto current = Files::ReadAll(P("tumbloo.log"));
    auto previous = Files::ReadAll(P("tumbloo.1.log"));
    ASSERT_TRUE(current && previous);
    EXPECT_LE(current->size(), Log::kMaxFileBytes);
    EXPECT_LE(previous->size(), Log::kMaxFileBytes);
    EXPECT_GT(previous->size(), Log::kMaxFileBytes / 2);
    EXPECT_FALSE(Files::Exists(P("tumbloo.2.log")));
    EXPECT_NE(current->find(std::to_string(lines - 1) + " " + pad + "\n"), std::string::npos)
        << "the newest line";
    EXPECT_FALSE(previous->starts_with("0 ")) << "the oldest lines are gone";
    EXPECT_EQ(previous->find("\n0 "), std::string::npos) << "the oldest lines are gone";
}

TEST_F(LogTest, UnopenableFileStillLogsToRecent) {
    Log::Init(P("no/such/folder/tumbloo.log"));
    LogInfo("still here");
    EXPECT_TRUE(Log::Contains("still here"));
}

TEST_F(LogTest, RecentKeepsTheNewestLinesOfAllLevels) {
    Log::Init("", Log::Level::Error);
    LogInfo("i");
    LogWarning("w");
    LogError("e");
    auto recent = Log::Recent();
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0].level, Log::Level::Info);
    EXPECT_EQ(recent[1].level, Log::Level::Warning);
    EXPECT_EQ(recent[2].level, Log::Level::Error);
    EXPECT_EQ(recent[2].text, "e");
    EXPECT_TRUE(Log::Contains("w"));
    EXPECT_FALSE(Log::Contains("x"));

    Log::SetConsoleLevel(Log::Level::Error);
    for (int i = 0; i < 2000; ++i)
        LogInfo("line " + std::to_string(i));
    recent = Log::Recent();
    // 2003 lines have gone in by now. The bounds accept a range of sizes, not one exact capacity.
    EXPECT_GE(recent.size(), 256u);
    EXPECT_LE(recent.size(), 1024u);
    EXPECT_EQ(recent.back().text, "line 1999");
    EXPECT_FALSE(Log::Contains("line 0"));
    Log::ClearRecent();
    EXPECT_TRUE(Log::Recent().empty());
}

TEST_F(LogTest, ConcurrentWritersLoseNoFileLines) {
    Log::Init(P("tumbloo.log"), Log::Level::Error);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogInfo("t" + std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& th : threads)
        th.join();
    // After the joins no writer is left, so the file is complete: 4 * 200 = 800 newlines.
    Log::Shutdown();
    auto text = Files::ReadAll(P("tumbloo.log"));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), kThreads * kLines);
    EXPECT_NE(text->find("t3 199\n"), std::string::npos);
}

}  // namespace
