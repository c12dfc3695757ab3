// Twenty game processes against one tumbloo-server, each playing rounds that end in a new best,
// with random SIGKILLs in every phase of a run (start, game, sign-in, transaction, cache write).
// A last run of each installation, not killed, lets kept bests go out. Then the shared list holds
// each installation's best exactly once (or, for one that never stored a best, at most its
// registration), within the rules, and every cache file reads back.
//
// Bounded: 20 processes x 6 rounds plus one last run each, every run under a wall-clock bound.
// TUMBLOO_LEADERBOARD_SOAK_SEED replays one set of kills.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "leaderboard/characterdata.h"
#include "online.h"
#include "platform/files.h"

namespace {

using Online::json;
using Clock = std::chrono::steady_clock;

constexpr int kGames = 20, kRounds = 6;

std::string Board() {
    // Seven different balls: column 0 is full and nothing merges, so the countdown runs out.
    json balls = json::array();
    int row = 1;
    for (int v : {7, 6, 5, 4, 3, 2, 1})
        balls.push_back({{"IDBall", v}, {"IDColum", 0}, {"IDrow", row++}});
    return json{{"balls", balls}}.dump();
}

// Round `round` of game `k`: a saved game with a full column and the score `score`, lost for good
// ten seconds in, the wall clock 11 minutes past the round before (the refresh gate is open).
std::string RoundScript(int k, int round, int score) {
    std::ostringstream s;
    s << "set tut string tut\nset Playagain string true\nset firstlost string true\n"
      << "set score int " << score << "\nset isFirstRunLeaderBoard string true\n"
      << "set MyName string Soak" << k << "\nset RandomName string Soak" << k << "\n"
      << "set myCountry string FR-France\nfile Datatumbloo.json " << Board() << "\n"
      << "now 2027-01-01T0" << (round * 11) / 60 << ":" << (round * 11) % 60 / 10 << (round * 11) % 10
      << ":00\nwait 14\nsync\ndump\n";
    return s.str();
}

// The last run: a fresh game a day later; a best kept from a killed run goes out.
std::string LastScript() {
    return "set tut string tut\nset Playagain string false\nnow 2027-01-02T12:00:00\n"
           "wait 3\nsync\nwait 1.5\nsync\ndump\n";
}

struct Child {
    pid_t pid = -1;
    int pidfd = -1;
    Clock::time_point killAt = Clock::time_point::max();
    bool done = false;
    int status = 0;
};

pid_t SpawnGame(const std::string& dir, const std::string& script, const std::string& url) {
    const char* bin = std::getenv("TUMBLOO_TEST_BIN");
    if (!bin) return -1;
    std::vector<std::string> args = {bin,    "--headless", "--data-dir", dir,      "--script",
                                     script, "--server",   url,          "--seed", "3"};
    return ServerTest::SpawnProgram(args, dir + "/stdout", dir + "/stderr");
}

// Runs the children to their end, killing those with a deadline when it comes; false when one is
// still running after `bound` (it is killed then).
bool RunAll(std::vector<Child>& children, std::chrono::seconds bound) {
    const auto end = Clock::now() + bound;
    for (auto& c : children)
        c.pidfd = c.pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0)) : -1;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Child*> waiting;
        auto next = end;
        for (auto& c : children) {
            if (c.done || c.pidfd < 0) continue;
            fds.push_back({c.pidfd, POLLIN, 0});
            waiting.push_back(&c);
            next = std::min(next, c.killAt);
        }
        if (fds.empty()) return true;
        auto now = Clock::now();
        int ms = next <= now
                     ? 0
                     : static_cast<int>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) +
                           1;
        poll(fds.data(), fds.size(), ms);
        now = Clock::now();
        for (size_t i = 0; i < fds.size(); ++i) {
            Child& c = *waiting[i];
            if (!(fds[i].revents & POLLIN) && now >= c.killAt) kill(c.pid, SIGKILL);
            if (!(fds[i].revents & POLLIN) && now >= end) kill(c.pid, SIGKILL);
            if (!(fds[i].revents & POLLIN) && now < c.killAt && now < end) continue;
            if (waitpid(c.pid, &c.status, 0) == c.pid) {
                c.done = true;
                close(c.pidfd);
            }
        }
        if (now >= end) {
            for (auto& c : children)
                if (!c.done) return false;
            return true;
        }
    }
}

std::string Read(const std::string& path) {
    return Files::ReadAll(path).value_or("");
}

TEST(LeaderboardSoak, KilledGamesNeverLoseOrDoubleABest) {
    unsigned seed = std::random_device{}();
    if (const char* s = std::getenv("TUMBLOO_LEADERBOARD_SOAK_SEED"))
        seed = static_cast<unsigned>(std::stoul(s));
    SCOPED_TRACE("TUMBLOO_LEADERBOARD_SOAK_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);

    ServerTest::TempDir serverDir;
    ServerTest::ServerProcess server;
    ASSERT_TRUE(server.Start(
        {"--data-dir", serverDir.path.string(), "--requests-per-second", "100000", "--verify", "off"}));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    std::vector<std::unique_ptr<TempDir>> dirs;
    for (int k = 0; k < kGames; ++k)
        dirs.push_back(std::make_unique<TempDir>());

    int kills = 0, finished = 0;
    for (int round = 1; round <= kRounds; ++round) {
        std::vector<Child> children(kGames);
        for (int k = 0; k < kGames; ++k) {
            std::string script = dirs[k]->File("round.txt");
            std::ofstream(script) << RoundScript(k, round, round * 100 + k);
            children[k].pid = SpawnGame(dirs[k]->path(), script, url);
            ASSERT_GT(children[k].pid, 0) << "TUMBLOO_TEST_BIN must name the game";
            // Half of the runs die somewhere in their first 150 ms (a whole run takes about 100).
            if (rng() % 2) {
                children[k].killAt = Clock::now() + std::chrono::milliseconds(rng() % 150);
                ++kills;
            }
        }
        ASSERT_TRUE(RunAll(children, std::chrono::seconds(60)));
        for (int k = 0; k < kGames; ++k) {
            const Child& c = children[k];
            bool whole = WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
            finished += whole;
            // A run that was not killed ends cleanly.
            if (c.killAt == Clock::time_point::max()) {
                ASSERT_TRUE(whole) << "round " << round << ", game " << k << ": "
                                   << Read(dirs[k]->File("stderr"));
            }
        }
    }

    std::vector<Child> last(kGames);
    for (int k = 0; k < kGames; ++k) {
        std::string script = dirs[k]->File("last.txt");
        std::ofstream(script) << LastScript();
        last[k].pid = SpawnGame(dirs[k]->path(), script, url);
    }
    ASSERT_TRUE(RunAll(last, std::chrono::seconds(60)));

    const json list = Online::ReadList(server.port());
    ASSERT_EQ(ServerTest::ListProblem(list), "") << list.dump();
    std::map<std::string, int64_t> shared;
    for (auto& e : list)
        shared[e["ID"]] = e["s"];

    std::set<std::string> ids;
    std::string noBest;  // the installations with no best handed over, for a failure's message
    int withBest = 0;
    for (int k = 0; k < kGames; ++k) {
        SCOPED_TRACE("game " + std::to_string(k));
        ASSERT_TRUE(WIFEXITED(last[k].status) && WEXITSTATUS(last[k].status) == 0)
            << Read(dirs[k]->File("stderr"));
        std::string out = Read(dirs[k]->File("stdout"));
        size_t line = out.size() > 1 ? out.find_last_of('\n', out.size() - 2) : std::string::npos;
        json dump = json::parse(line == std::string::npos ? out : out.substr(line + 1), nullptr, false);
        ASSERT_TRUE(dump.is_object()) << out;
        const json& store = dump["store"];
        // The highest best a game over handed to the leaderboard (the last run's own game may have
        // raised the stored best since, without a game over).
        const int best = store.value("LeaderBoardSubmitted", 0);
        const std::string id = store.value("mUserID", "");
        EXPECT_FALSE(store.contains("LeaderBoardPending")) << "a best still waiting after an online run";
        if (shared.count(id)) {
            EXPECT_TRUE(ids.insert(id).second) << "two installations share an identity";
        }
        if (best > 0) {
            ++withBest;
            ASSERT_FALSE(id.empty());
            ASSERT_TRUE(shared.count(id)) << "the best " << best << " of " << id << " is not on the list";
            EXPECT_EQ(shared[id], best);
            EXPECT_LE(best, store.value("hightestscore", 0));
        } else if (shared.count(id)) {
            // Every round was killed before it stored anything, so the last run was a first run
            // and its name registered the player with the placeholder.
            EXPECT_EQ(shared[id], 1) << "a best of " << id << " it never handed over";
        } else {
            noBest += " game " + std::to_string(k) + " (id " + id + ", best " +
                      std::to_string(store.value("hightestscore", 0)) + ")";
        }
        // Every cache file left, by any run, reads back as a list.
        if (Files::Exists(dirs[k]->File("TumblooData.fun"))) {
            auto cache = CacheFile::Load(dirs[k]->File("TumblooData.fun"));
            ASSERT_TRUE(cache) << "a cache file that does not read back";
            auto cached = LeaderBoardList::Read(cache->LeaderBoardCampain);
            ASSERT_TRUE(cached);
            EXPECT_LE(cached->size(), 50u);
        }
    }
    for (const std::string& id : ids)
        shared.erase(id);
    EXPECT_TRUE(shared.empty()) << "an entry of no installation: " << json(shared).dump()
                                << "; installations with no best handed over:" << noBest;
    EXPECT_GT(kills, 0);
    EXPECT_GT(finished, 0);
    std::cout << "soak: " << kills << " kills, " << finished << " whole runs of " << kGames * kRounds << ", "
              << withBest << " players on the list\n";
}

}  // namespace
