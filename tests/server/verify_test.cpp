// POST /verify: the server replays a game's log with the game's own core and keeps the player's
// highest verified score, which bounds the player's leaderboard entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server_support.h"
#include "tumbloo_types/replaylog.h"
#include "verify.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using ServerTest::Req;

// Binary mode keeps the bytes of a log exactly as the game wrote them. A missing file reads as an
// empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One game the game itself plays headless, by the bot or by a script: its log and the score it
// reported (the bot's figures, or the script's last dump).
struct PlayedGame {
    std::string log;
    int64_t score = 0;
};
// Runs the game binary to its end and collects two independent results: the score it printed and
// the log it saved. The tests compare the first with what the server computes from the second.
// `name` must differ between games sharing `dir`, because it names both the data folder and the
// output file.
PlayedGame PlayGame(const fs::path& dir, const std::string& name, const std::vector<std::string>& how) {
    fs::path data = dir / ("game-" + name);
    fs::path out = dir / ("out-" + name);
    std::vector<std::string> args = {TUMBLOO_GAME_BIN, "--headless", "--data-dir", data.string()};
    args.insert(args.end(), how.begin(), how.end());
    pid_t pid = ServerTest::SpawnProgram(args, out.string(), "/dev/null");
    EXPECT_GT(pid, 0);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    PlayedGame game;
    std::string text = ReadFile(out), last;
    std::istringstream lines(text);
    // Only the last non-empty line counts as the report, so anything printed before it is ignored.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) last = line;
    // Parsing without exceptions turns bad output into a discarded value that contains no keys, so
    // the score stays 0.
    auto report = json::parse(last, nullptr, false);
    // The bot's report lists its games, and a single one was asked for; the script's dump has
    // Score at the top level.
    if (report.contains("per_game")) game.score = report["per_game"][0]["score"];
    if (report.contains("Score")) game.score = report["Score"];
    for (auto& e : fs::directory_iterator(data / "replays"))
        if (e.path().extension() == ".replay") game.log = ReadFile(e.path());
    return game;
}
PlayedGame PlayBotGame(const fs::path& dir, int seed) {
    // The seed is part of the name, so the suite's two bot games do not share a data folder.
    return PlayGame(dir, "bot-" + std::to_string(seed), {"--seed", std::to_string(seed), "--autoplay", "1"});
}
// Taps on the columns and the deal button, then the state as it stands (the game goes on).
PlayedGame PlayScriptGame(const fs::path& dir) {
    std::ofstream script(dir / "taps.txt");
    script << "set tut string tut\nwait 4\n";
    // Sixty rounds of two taps, with a deal after every tenth, six in all. The column pairs repeat
    // every five rounds: 0 and 1, 1 and 4, 2 and 2, 3 and 0, 4 and 3.
    for (int i = 0; i < 60; ++i) {
        script << "tap column-" << i % 5 << "\nwait 0.3\ntap column-" << (i * 3 + 1) % 5 << "\nwait 0.5\n";
        if (i % 10 == 9) script << "tap deal\nwait 2\n";
    }
    script << "dump\n";
    // The script has to be flushed and closed before the game opens it, or its tail could still be
    // sitting in the stream's buffer.
    script.close();
    return PlayGame(dir, "script", {"--seed", "3", "--script", (dir / "taps.txt").string()});
}

// Each case gets its own folder and clock, while the played games are static and shared, since
// running the game binary is the slow part. Cases should treat those games as read-only and copy a
// log before changing it.
class Verify : public ::testing::Test {
  protected:
    std::unique_ptr<Server::App> Make(Server::Options options = {}) {
        return ServerTest::MakeApp(Server::OpenSqlite(dir_.path.string()), dir_.path.string(), &clock_,
                                   options);
    }
    // The games are played once for all the cases.
    static void SetUpTestSuite() {
        // Held by pointer so that the folder is removed at suite teardown instead of during static
        // destruction.
        games_ = new ServerTest::TempDir;
        high_ = PlayBotGame(games_->path, 11);
        low_ = PlayBotGame(games_->path, 4);
        // Which seed scores better is not assumed: the swap makes high_ the better game whatever
        // the two results are.
        if (low_.score > high_.score) std::swap(low_, high_);
        script_ = PlayScriptGame(games_->path);
    }
    // Deleting the folder loses nothing, as the logs were already read into the PlayedGame
    // strings.
    static void TearDownTestSuite() { delete games_; }
    static Server::HttpResponse Post(Server::App& app, const std::string& body, const std::string& token) {
        return app.Handle(Req("POST", "/verify", body, token));
    }

    ServerTest::TempDir dir_;
    ServerTest::FakeClock clock_;
    static ServerTest::TempDir* games_;
    static PlayedGame high_, low_, script_;
};
ServerTest::TempDir* Verify::games_ = nullptr;
PlayedGame Verify::high_, Verify::low_, Verify::script_;
}  // namespace

TEST_F(Verify, ABotsGameVerifiesToExactlyItsScoreAndTheHighestIsKept) {
    ASSERT_FALSE(high_.log.empty());
    // Strictly greater matters: with equal scores, keeping the highest could not be told from
    // keeping the latest.
    ASSERT_GT(high_.score, low_.score);
    auto app = Make();
    auto [uid, token] = ServerTest::SignIn(*app);
    auto r = Post(*app, high_.log, token);
    ASSERT_EQ(r.status, 200) << r.body;
    auto body = json::parse(r.body);
    EXPECT_EQ(body["score"], high_.score);
    EXPECT_EQ(body["verified"], true);
    EXPECT_TRUE(body["level"].is_number_integer() && body["MaxBallID"].is_number_integer()) << r.body;
    // A lower game later verifies too, and leaves the highest as it was.
    r = Post(*app, low_.log, token);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(r.body)["score"], low_.score);
    EXPECT_EQ(app->store().VerifiedScore(uid), high_.score);
    // Each player has its own.
    auto [other, otherToken] = ServerTest::SignIn(*app);
    // The same low log that left the first player's record alone sets the second player's, which
    // shows that the maximum is kept per uid.
    ASSERT_EQ(Post(*app, low_.log, otherToken).status, 200);
    EXPECT_EQ(app->store().VerifiedScore(other), low_.score);
    EXPECT_EQ(app->store().VerifiedScore(uid), high_.score);
}

TEST_F(Verify, AGamePlayedByScriptVerifiesToExactlyItsScore) {
    ASSERT_FALSE(script_.log.empty());
    // A positive score rules out an empty match, since 0 is also what PlayGame leaves when it
    // finds no report.
    ASSERT_GT(script_.score, 0);
    auto app = Make();
    auto [uid, token] = ServerTest::SignIn(*app);
    auto r = Post(*app, script_.log, token);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(r.body)["score"], script_.score);
    EXPECT_EQ(app->store().VerifiedScore(uid), script_.score);
}

// Takes one valid log, spoils a copy of it in a different way for each case, and checks the
// status, part of the error text and, for a 422, the frame. Statuses fall into three groups: 401
// without a token, 400 for a body that is not a usable log, 422 for a readable log whose replay
// does not hold up.
TEST_F(Verify, WhatCannotBeVerifiedIsRefusedWithItsReason) {
    std::string error;
    auto log = ReplayLog::Parse(low_.log, &error);
    ASSERT_TRUE(log) << error;
    auto text = [](ReplayLog::Log l) { return ReplayLog::Write(l); };
    ReplayLog::Log raised = *log;
    // The taps stay as recorded and only the claimed final score changes, so the mismatch shows at
    // the last segment's end frame.
    raised.segments.back().end.score += 1;
    ReplayLog::Log moved = *log;
    int64_t movedAt = 0;
    for (auto& r : moved.segments[0].records)
        if (r.kind == ReplayLog::Kind::Down && r.name.rfind("column-", 0) == 0 && !movedAt) {
            // Presses left of zero move right and the others move left: -100 becomes 110 and 100
            // becomes -110. The record keeps its old column name, so position and name no longer
            // agree.
            r.x += r.x < 0 ? 210 : -210;  // the press lands on the next column
            // Remembers where the refusal is expected, and also stops the loop from moving a
            // second press.
            movedAt = r.frame;
        }
    ReplayLog::Log resumed = *log;
    resumed.segments[0].start.resumed = true;
    std::string older = low_.log;
    // The 11 characters replaced are the key, the colon and the opening quote, so the old version
    // stays behind the new prefix: 1.2 would turn into 0.0.1.2.
    older.replace(older.find("\"version\":\""), 11, "\"version\":\"0.0.");

    auto app = Make();
    auto token = ServerTest::SignIn(*app).second;
    // `reason` is matched as a substring, so the rest of the message may change freely. `frame` is
    // compared only for 422 and is 0 elsewhere.
    struct Case {
        const char* name;
        std::string body;
        std::string token;
        int status;
        const char* reason;
        int64_t frame;  // 422: where it stops being possible
    } cases[] = {
        {"without a token", low_.log, "", 401, "Authorization", 0},
        {"not a log", "hello", token, 400, "not a replay log", 0},
        {"a torn log", low_.log.substr(0, low_.log.size() / 2), token, 400, "not a replay log", 0},
        {"of another version", older, token, 400, "recorded by Tumbloo 0.0.", 0},
        {"a score one higher", text(raised), token, 422, "the log ends this run at score",
         raised.segments.back().end.frame},
        {"a tap moved", text(moved), token, 422, "goes to 'column-", movedAt},
        {"taken up in the middle", text(resumed), token, 422, "in the middle of a game",
         log->segments[0].start.frame + 1},
    };
    for (const auto& c : cases) {
        auto r = Post(*app, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        // A body that is not JSON must fail the assertion below with the case's name instead of
        // throwing out of the loop.
        auto body = json::parse(r.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << c.name;
        EXPECT_NE(body.value("error", "").find(c.reason), std::string::npos) << c.name << ": " << r.body;
        if (c.status == 422) {
            EXPECT_EQ(body["frame"], c.frame) << c.name;
        }
    }
    EXPECT_FALSE(app->store().VerifiedScore(ServerTest::SignIn(*app).first)) << "nothing was verified";
    // A body above 1 MiB is refused before it is read, as on every route.
    EXPECT_EQ(Post(*app, std::string(Server::kMaxBody + 1, ' '), token).status, 413);
}

TEST_F(Verify, TheLeaderboardTakesNoScoreAboveTheVerifiedOne) {
    // Builds the whole stored list, an array holding this one entry. The PUT sends it as it is,
    // and the applied route sends only element 0.
    auto entry = [](const std::string& uid, int64_t s) {
        return json::array({{{"c", "FR-France"}, {"n", "Ann"}, {"s", s}, {"ID", uid}}}).dump();
    };
    // Without a verified game a score of 1 is let through and 2 is not; with one, the bound is
    // inclusive, so the verified score passes and one more is refused. With verification off, even
    // ten times the score goes in.
    struct Case {
        const char* name;
        bool verify;
        bool verified;  // the bot's game was verified first
        int64_t score;
        int status;
    } cases[] = {
        {"the first push's placeholder", true, false, 1, 200},
        {"a score with no verified game", true, false, 2, 403},
        {"the verified score itself", true, true, high_.score, 200},
        {"one above it", true, true, high_.score + 1, 403},
        {"below it", true, true, low_.score, 200},
        {"anything with --verify off", false, false, high_.score * 10, 200},
    };
    // Written by the game's compare-and-set, and applied by the server from the game's best.
    for (bool applied : {false, true})
        for (const auto& c : cases) {
            // Every combination starts from an empty store, because a verified score or a list
            // left by an earlier case would change the outcome. The folder is declared before the
            // app so that it is removed after the app is destroyed.
            ServerTest::TempDir dir;
            Server::Options options;
            options.verify = c.verify;
            auto app = ServerTest::MakeApp(Server::OpenSqlite(dir.path.string()), dir.path.string(), &clock_,
                                           options);
            auto [uid, token] = ServerTest::SignIn(*app);
            if (c.verified) {
                ASSERT_EQ(Post(*app, high_.log, token).status, 200) << c.name;
            }
            auto list = entry(uid, c.score);
            auto r = applied
                         ? app->Handle(Req("POST", "/leaderboard/best", json::parse(list)[0].dump(), token))
                         : app->Handle(Req("PUT", "/db/LeaderBoard", list, token));
            // Both routes have to give the same status for the same entry, so neither one is a way
            // around the limit.
            EXPECT_EQ(r.status, c.status) << c.name << (applied ? " (applied): " : ": ") << r.body;
            if (c.status == 403) {
                EXPECT_NE(r.body.find("above your highest verified score"), std::string::npos) << r.body;
            }
        }
}

// Fills a pool of one with a worker that blocks on a named pipe, so the pool stays full for as
// long as the test needs and no timing is guessed.
TEST_F(Verify, AFullPoolOfWorkersAnswers503) {
    // A worker that reads its log, says it has begun, waits on a pipe the test holds, then answers.
    fs::path fifo = dir_.path / "release", begun = dir_.path / "begun";
    // Opening a named pipe for reading blocks until someone opens it for writing, and that is what
    // holds the worker at its `read line`.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path worker = dir_.path / "worker.sh";
    // The temporary stream closes at the end of this statement, so the script is complete, and no
    // longer open for writing, before anything tries to run it.
    std::ofstream(worker) << "#!/bin/sh\ncat >/dev/null\ntouch " << begun.string() << "\nread line < "
                          << fifo.string()
                          << "\necho '{\"verified\":true,\"score\":5,\"level\":1,\"MaxBallID\":1}'\n";
    fs::permissions(worker, fs::perms::owner_all);
    Server::Options options;
    options.verifyWorker = worker.string();
    options.verifyWorkers = 1;
    auto app = Make(options);
    auto token = ServerTest::SignIn(*app).second;

    Server::HttpResponse first;
    std::thread busy([&] { first = Post(*app, low_.log, token); });
    // The marker file proves that the first request's worker is running. Posting without this wait
    // could let the second request take the only slot.
    while (!fs::exists(begun))
        std::this_thread::yield();
    // The one worker is taken: the next log finds none free.
    Server::HttpResponse second = Post(*app, low_.log, token);
    EXPECT_EQ(second.status, 503) << second.body;
    EXPECT_EQ(second.headers["Retry-After"], "1");
    { std::ofstream(fifo) << "go\n"; }
    // `first` is written by the other thread, so it may be read only after the join.
    busy.join();
    EXPECT_EQ(first.status, 200) << first.body;
    // The 5 comes from the script's fixed reply and not from a replay, so the worker's answer is
    // what reaches the client.
    EXPECT_EQ(json::parse(first.body)["score"], 5);
}
