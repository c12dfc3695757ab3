// Recording a game and playing it back: a replay ends where the game ended, frame for frame; a log
// that was changed stops at the frame where it stops being possible; a game killed and taken up
// again continues its log and still replays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/autoplay.h"
#include "app/dump.h"
#include "app/replayplayer.h"
#include "app/replayrecorder.h"
#include "app/script.h"
#include "board/gamecontroll.h"
#include "board/savedboard.h"
#include "platform/files.h"
#include "player/datacontroll.h"
#include "replay/replaydump.h"
#include "services/ironcontroller.h"
#include "support/fixture.h"

namespace {
namespace fs = std::filesystem;
using ReplayLog::Kind;

class ReplayFixture : public ::testing::Test {
  protected:
    Session& Open(const std::string& dir, uint32_t seed = 7) {
        session_.reset();
        SessionOptions o;
        o.services = &services_;
        o.dataDir = dir;
        o.seed = seed;
        o.recordReplays = true;
        session_ = std::make_unique<Session>(std::move(o));
        return *session_;
    }
    Session& Open(uint32_t seed = 7) { return Open(dir_.path(), seed); }
    // Plays script lines as the executable does: leading settings, the loader, then the rest.
    void Play(const std::string& script, bool start = true) {
        std::vector<ScriptLine> lines;
        ScriptError error;
        ASSERT_TRUE(ParseScript(script, &lines, &error)) << error.Text();
        ScriptRunner runner(*session_, out_);
        size_t first = 0;
        ASSERT_TRUE(runner.ApplyLeading(lines, &first, &error)) << error.Text();
        if (start) session_->Start();
        ASSERT_TRUE(runner.Run(lines, first, &error)) << error.Text();
    }
    void Tap(const std::string& name) { ASSERT_TRUE(TapNamed(*session_, name)) << name; }
    void Wait(double s) { session_->Advance(s); }
    // The logs in replays/, oldest first.
    std::vector<std::string> Logs(const std::string& dir) const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir + "/replays"))
            if (e.path().extension() == ".replay") out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> Logs() const { return Logs(dir_.path()); }
    static ReplayLog::Log Read(const std::string& path) {
        std::string error;
        auto log = ReplayLog::Parse(Files::ReadAll(path).value_or(""), &error);
        EXPECT_TRUE(log) << path << ": " << error;
        return log.value_or(ReplayLog::Log{});
    }
    // Plays `log` to its end; the final dump is kept.
    std::unique_ptr<Replay::Player> Replay(ReplayLog::Log log) {
        auto player = std::make_unique<Replay::Player>(std::move(log));
        player->Run();
        if (player->session()) replayDump_ = Comparable(Dump::State());
        return player;
    }

    TempDir dir_;
    ScriptedServices services_;
    std::unique_ptr<Session> session_;
    std::ostringstream out_;
    nlohmann::ordered_json replayDump_;
};

// A game with moves, deals, and a pause that opens the settings panel.
const std::string kSettings = "set tut string tut\nset soundvalue string true\n";
const std::string kMoves = R"(wait 4
tap column-0
wait 0.4
tap column-1
wait 1
tap deal
wait 3.2
tap column-2
wait 0.3
tap column-0
wait 1.5
pause
wait 2
resume
tap setting-close
wait 1
tap column-4
wait 0.2
tap column-3
wait 2
)";
const std::string kScriptedGame = kSettings + kMoves;

}  // namespace

TEST_F(ReplayFixture, AScriptedGameReplaysToItsOwnFinalStateFrameForFrame) {
    struct Case {
        const char* name;
        bool interstitials;  // the remote settings let an interstitial show at every deal
    } cases[] = {{"no advertisement ready", false}, {"interstitials at the deals", true}};
    for (const auto& c : cases) {
        TempDir dir;
        services_.localAds = c.interstitials;
        Open(dir.path(), 5);
        // The remote settings as they stood when the game began.
        Play(kSettings +
             (c.interstitials ? "set TimeShowAdDefault float 0\nset OpenAdsOnAwake int 1\n" : "") +
             "wait 1\n");
        if (c.interstitials) KorvanePlayMobileAds::IronController::instance->SetAdsData(0, 1);
        Play(kMoves + (c.interstitials ? "tap deal\nwait 2.5\ntap ad-close\nwait 3\n" : ""), false);
        auto live = Comparable(Dump::State());
        int64_t frames = session_->rt().time.frameCount;
        session_.reset();

        auto logs = Logs(dir.path());
        ASSERT_EQ(logs.size(), 1u) << c.name;
        ReplayLog::Log log = Read(logs[0]);
        EXPECT_EQ(log.version, Replay::Version());
        ASSERT_EQ(log.segments.size(), 1u);
        EXPECT_EQ(log.segments[0].end.frame, frames) << c.name;
        if (c.interstitials) {
            int shown = 0;
            for (auto& r : log.segments[0].records)
                shown += r.kind == Kind::Show && r.flag;
            EXPECT_GE(shown, 1) << c.name << ": an interstitial was shown and logged";
        }
        auto player = Replay(log);
        EXPECT_FALSE(player->failed()) << c.name << ": frame " << player->failFrame() << ": "
                                       << (player->failed() ? player->failure() : "");
        EXPECT_TRUE(player->finished());
        EXPECT_EQ(replayDump_, live) << c.name;
    }
}

TEST_F(ReplayFixture, TheBotsGamesReplayToExactlyTheirScores) {
    services_.localAds = true;  // the continue offer's video is watched to its end, then closed
    Open(11);
    session_->Start();
    AutoPlayer bot(*session_, AutoPlayer::Strategy::Greedy, 11);
    while (!bot.finished(3))
        bot.Step();
    session_.reset();

    auto logs = Logs();
    ASSERT_GE(logs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const AutoPlayer::GameStats& game = bot.games()[i];
        auto player = Replay(Read(logs[i]));
        ASSERT_FALSE(player->failed())
            << "game " << i << ": frame " << player->failFrame() << ": " << player->failure();
        EXPECT_EQ(player->figures().score, game.score) << "game " << i;
        EXPECT_EQ(player->figures().level, game.level) << "game " << i;
        EXPECT_EQ(player->figures().maxBallID, game.maxBallID) << "game " << i;
        EXPECT_EQ(player->over(), game.end == "gameover") << "game " << i;
    }
}

TEST_F(ReplayFixture, AChangedLogStopsAtTheFrameWhereItStopsBeingPossible) {
    Open(5);
    Play(kScriptedGame);
    session_.reset();
    const ReplayLog::Log original = Read(Logs()[0]);
    const auto& records = original.segments[0].records;
    // The first press on column 1, and its release.
    size_t press = 0;
    while (press < records.size() &&
           !(records[press].kind == Kind::Down && records[press].name == "column-1"))
        ++press;
    ASSERT_LT(press + 1, records.size());
    const int64_t tapFrame = records[press].frame;
    size_t check = 0;
    while (records[check].kind != Kind::Check || records[check].frame < tapFrame + 30)
        ++check;
    // The first frame the tap changed the game in.
    int64_t changedAt = 0;
    for (const auto& r : records)
        if (!changedAt && r.kind == Kind::Check && r.frame >= tapFrame) changedAt = r.frame;

    struct Case {
        const char* name;
        std::function<void(ReplayLog::Segment&)> change;
        int64_t frame;  // where it must stop; -1: anywhere
    } cases[] = {
        {"a tap moved to another column",
         [&](ReplayLog::Segment& s) { s.records[press].x += 420, s.records[press + 1].x += 420; }, tapFrame},
        {"a tap made later",
         [&](ReplayLog::Segment& s) {
             s.records[press].frame += 1, s.records[press + 1].frame += 1;
             // Kept in order with what follows in the same frame.
             std::stable_sort(s.records.begin(), s.records.end(),
                              [](const auto& a, const auto& b) { return a.frame < b.frame; });
         },
         changedAt},
        {"a tap added",
         [&](ReplayLog::Segment& s) {
             ReplayLog::Record down = records[press], up = records[press + 1];
             down.frame = up.frame = s.end.frame - 20;
             auto at = std::find_if(s.records.begin(), s.records.end(),
                                    [&](const auto& r) { return r.frame > down.frame; });
             s.records.insert(s.records.insert(at, up), down);
         },
         -1},
        {"a score one higher", [](ReplayLog::Segment& s) { s.end.score += 1; },
         original.segments[0].end.frame},
        {"a state the game never reached", [&](ReplayLog::Segment& s) { s.records[check].digest ^= 1; },
         records[check].frame},
        {"an interstitial shown that was not",
         [](ReplayLog::Segment& s) {
             for (auto& r : s.records) {
                 if (r.kind == Kind::Show) r.flag = true, r.held = true, r.outcome = ReplayLog::Outcome::None;
             }
         },
         -1},
    };
    for (const auto& c : cases) {
        ReplayLog::Log changed = original;
        c.change(changed.segments[0]);
        // Through the text, as a server would get it.
        std::string error;
        auto parsed = ReplayLog::Parse(ReplayLog::Write(changed), &error);
        ASSERT_TRUE(parsed) << c.name << ": " << error;
        auto player = Replay(*parsed);
        ASSERT_TRUE(player->failed()) << c.name;
        if (c.frame >= 0) {
            EXPECT_EQ(player->failFrame(), c.frame) << c.name << ": " << player->failure();
        }
    }
    // Unchanged, it plays through.
    EXPECT_FALSE(Replay(original)->failed());
}

TEST_F(ReplayFixture, ALogOfAnotherVersionIsRefusedWithAClearMessage) {
    Open(5);
    Play("set tut string tut\nwait 5\ntap deal\nwait 3\n");
    session_.reset();
    std::string text = Files::ReadAll(Logs()[0]).value();
    std::string error;
    EXPECT_TRUE(Replay::Player::Open(text, false, &error)) << error;
    text.replace(text.find(Replay::Version()), std::string(Replay::Version()).size(), "0.0.1");
    EXPECT_FALSE(Replay::Player::Open(text, false, &error));
    EXPECT_NE(error.find("recorded by Tumbloo 0.0.1"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("this is Tumbloo ") + Replay::Version()), std::string::npos) << error;
}

namespace {
// Copies what is on the disk of a running game, as a kill would leave it: the settings (with their
// write-ahead log), the saved board, the replays.
void CopyDisk(const std::string& from, const std::string& to) {
    for (auto& e : fs::directory_iterator(from)) {
        std::string name = e.path().filename().string();
        if (name == "cache" || name == "tumbloo.log") continue;
        fs::copy(e.path(), fs::path(to) / name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}
}  // namespace

TEST_F(ReplayFixture, AGameKilledAndTakenUpAgainContinuesItsLogAndStillReplays) {
    struct Case {
        const char* name;
        // What the disk holds when the app opens again, changed after the copy.
        std::function<void(const std::string& dir, const std::string& earlierBoard)> change;
        bool verifies;
    } cases[] = {
        {"as the kill left it", [](const std::string&, const std::string&) {}, true},
        // The log saw the newest board on disk (the lag a kill may find is the real kill test's).
        {"its board file older than the one the log saw there",
         [](const std::string& dir, const std::string& earlier) {
             std::ofstream(dir + "/" + SavedBoard::kFileName) << earlier;
         },
         false},
        {"a board the game never had",
         [](const std::string& dir, const std::string&) {
             std::ofstream(dir + "/" + SavedBoard::kFileName)
                 << R"({"balls":[{"IDBall":1,"IDColum":0,"IDrow":1}]})";
         },
         false},
        {"diamonds added while it was closed",
         [](const std::string& dir, const std::string&) {
             auto store = SettingsStore::Open(dir + "/settings.db");
             store->SetFloat("diamon", 5000);
         },
         false},
    };
    for (const auto& c : cases) {
        TempDir first, second;
        Open(first.path(), 5);
        Play(kSettings + "wait 4\ntap column-0\nwait 0.4\ntap column-1\nwait 1\ntap deal\n");
        // Frame by frame until the deal has landed, keeping the board file's versions.
        std::string board, earlier;
        for (int i = 0; i < 4 * 60; ++i) {
            session_->Frame();
            DataControll::instance->WaitForBoardFile();
            std::string now = Files::ReadAll(first.File(SavedBoard::kFileName)).value_or("");
            if (now != board) earlier = board, board = now;
        }
        ASSERT_EQ(session_->rt().store().GetString("Playagain"), "true");
        CopyDisk(first.path(), second.path());
        session_.reset();
        c.change(second.path(), earlier);

        Open(second.path(), 9);  // the app opens again, with another seed
        Play("wait 2\ntap column-2\nwait 0.4\ntap column-3\nwait 2\n");
        auto live = Comparable(Dump::State());
        Replay::Figures figures = Replay::CurrentFigures();
        session_.reset();

        auto logs = Logs(second.path());
        ASSERT_EQ(logs.size(), 1u) << c.name << ": the game went on in its own log";
        ReplayLog::Log log = Read(logs[0]);
        ASSERT_EQ(log.segments.size(), 2u) << c.name;
        EXPECT_TRUE(log.segments[1].start.resumed);
        auto player = Replay(log);
        if (c.verifies) {
            EXPECT_FALSE(player->failed()) << c.name << ": frame " << player->failFrame() << ": "
                                           << (player->failed() ? player->failure() : "");
            EXPECT_EQ(player->figures().score, figures.score) << c.name;
            EXPECT_EQ(replayDump_, live) << c.name;
        } else {
            ASSERT_TRUE(player->failed()) << c.name;
            EXPECT_EQ(player->failFrame(), log.segments[1].start.frame + 1) << c.name;
            EXPECT_NE(player->failure().find("does not follow the one before"), std::string::npos)
                << player->failure();
        }
    }
}

// A frame writes its settings one at a time: a kill between two of them leaves the next run some of
// that frame's values and the frame before's others, and nothing else.
TEST(ReplaySettings, ARunTakenUpAgainMayFindTheLastFrameHalfWritten) {
    using S = ReplayLog::Setting;
    const std::vector<S> before = {{"Playagain", std::string("true")}, {"hightestscore", 10}, {"score", 10}};
    const std::vector<S> after = {{"hightestscore", 12}, {"score", 12}};
    struct Case {
        const char* name;
        std::vector<S> found;
        const char* strict;  // the difference with the frame's end alone
        const char* either;  // and with the frame before allowed too
    } cases[] = {
        {"the whole frame", after, nullptr, nullptr},
        {"the frame before", before, "hightestscore", nullptr},
        {"half of the frame",
         {{"Playagain", std::string("true")}, {"hightestscore", 10}, {"score", 12}},
         "hightestscore",
         nullptr},
        {"a value of neither", {{"hightestscore", 12}, {"score", 11}}, "score", "score"},
        {"a setting neither had",
         {{"diamon", 5.0f}, {"hightestscore", 12}, {"score", 12}},
         "diamon",
         "diamon"},
    };
    for (const auto& c : cases) {
        auto strict = Replay::FirstDifference(after, c.found);
        auto either = Replay::FirstDifference(after, c.found, &before);
        EXPECT_EQ(strict.value_or(""), c.strict ? c.strict : "") << c.name;
        EXPECT_EQ(either.value_or(""), c.either ? c.either : "") << c.name;
    }
}

TEST_F(ReplayFixture, TheLastFiftyGamesAndEveryBestAreKept) {
    // Sixty older games, every tenth of them a best.
    fs::create_directories(dir_.File("replays"));
    for (int i = 0; i < 60; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20200101-0000%02d-001%s.replay", i, i % 10 == 0 ? "-best" : "");
        std::ofstream(dir_.File("replays/") + name) << "old";
    }
    Open(5);
    Play(kSettings + "wait 4\n");
    auto logs = Logs();
    std::set<std::string> kept;
    for (auto& l : logs)
        kept.insert(fs::path(l).filename().string());
    // The new game and the 49 newest old ones, and the older bests (00, 10).
    EXPECT_EQ(kept.size(), 52u);
    EXPECT_TRUE(kept.count("20200101-000000-001-best.replay"));
    EXPECT_TRUE(kept.count("20200101-000010-001-best.replay"));
    EXPECT_FALSE(kept.count("20200101-000001-001.replay"));
    EXPECT_TRUE(kept.count("20200101-000011-001.replay"));
    EXPECT_EQ(fs::path(logs.back()).filename().string().substr(0, 2), "20");
    EXPECT_EQ(Files::ReadAll(dir_.File("replays/current")).value_or("").find(".replay") != std::string::npos,
              true);
}
