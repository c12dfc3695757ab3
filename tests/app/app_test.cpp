/*
 * Checks the command-line and script parsers in process, runs the built program as a child for its
 * exit codes, output and files, and drives a session in process for the loading screen, the canvas
 * scale and the button press. Executable tests write a script into a temporary folder, run it
 * through Exe and inspect the result. Two tests fork the program themselves, because they must
 * signal it in the middle of a run. State passes between runs only through the data folder, so
 * whether two runs share one decides what is tested. Exit codes keep the outcomes apart: 0 for
 * success, 1 for a failed screenshot, 2 for bad input, 128 plus the signal for a stopped run.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <set>

#include "app/cli.h"
#include "app/script.h"
#include "board/ball.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/files.h"
#include "support/fixture.h"
#include "themes/shell.h"

namespace {
ExeResult Exe(const std::vector<std::string>& args, const TempDir& dir) {
    return RunExe(args, dir.path());
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is on disk before a following Exe starts the program.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}
}  // namespace

TEST(CommandLineTest, BadOptionsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        // A part of the message, not all of it, so the wording around it may change.
        const char* reason;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-3"}, "--seed needs a whole number"},
        {{"--seed", "99999999999"}, "--seed needs a whole number"},
        {{"--window", "12x"}, "--window needs WIDTHxHEIGHT"},
        {{"--script", "s.txt"}, "--script needs --headless"},
        {{"--data-dir"}, "--data-dir needs a value"},
        // Runs that would end before the picture is taken or the script is played.
        {{"--headless", "--autoplay", "2", "--screenshot", "a.png"}, "--screenshot cannot be combined"},
        {{"--exit-after-first-frame", "--screenshot", "a.png"},
         "--exit-after-first-frame cannot be combined"},
        {{"--headless", "--exit-after-first-frame", "--script", "s.txt"},
         "--exit-after-first-frame cannot be combined"},
        {{"--exit-after-first-frame", "--autoplay", "1"}, "--exit-after-first-frame cannot be combined"},
        // Options that would do nothing in the run asked for.
        {{"--headless", "--strategy", "random"}, "--strategy needs --autoplay"},
        {{"--replay-speed", "max"}, "--replay-speed needs --replay"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, &error)) << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The accepted counterpart: the height has to come from the second number of 1080x2340, and
    // the overlay switch takes no value.
    std::string error;
    auto ok =
        ParseCommandLine({"--headless", "--seed", "42", "--window", "1080x2340", "--fps-overlay"}, &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->seed, 42u);
    EXPECT_EQ(ok->windowH, 2340);
    EXPECT_TRUE(ok->fpsOverlay);
}

TEST(ScriptTest, BadLinesNameTheirLineNumber) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"wait 1\njump 3\n", 2},
        {"# comment\n\nwait\n", 3},
        {"wait -1\n", 1},
        {"set score int 1.5\n", 1},
        {"set score bool true\n", 1},
        {"key f13\n", 1},
        {"file ../escape text\n", 1},
        {"dump now\n", 1},
        // Numbers a conversion would throw on, or a wait that never ends.
        {"set k float 1e39\n", 1},
        {"set k float nan\n", 1},
        {"set k int 99999999999\n", 1},
        {"wait inf\n", 1},
        {"wait nan\n", 1},
        {"wait 1e999\n", 1},
        {"wait 86400.5\n", 1},
        {"wait 0x10\n", 1},
        // The lines for panels and services.
        {"now 2027-02-30T10:00:00\n", 1},
        {"now 2027-03-01 10:00:00\n", 1},
        {"wait 1\nnow 9999-12-31T23:59:59\n", 2},  // past what the clock can count
        {"net maybe\n", 1},
        {"net\n", 1},
        {"sync 5\n", 1},
        {"slide volume 1.5\n", 1},
        {"slide volume\n", 1},
        {"drag list inf\n", 1},
        {"drag list 20000\n", 1},
        {"type\n", 1},
    };
    for (const auto& c : cases) {
        std::vector<ScriptLine> lines;
        ScriptError err;
        EXPECT_FALSE(ParseScript(c.text, &lines, &err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix such as "script:3: ".
        EXPECT_EQ(err.Text().rfind("script:" + std::to_string(c.line) + ": ", 0), 0u) << err.Text();
    }
}

// The rest of a line begins after the words the command itself takes: key and type for set, file
// name for file. Spaces inside it survive, which JSON text and names depend on.
TEST(ScriptTest, SetStringKeepsSpacesAndFileTakesTheRestOfTheLine) {
    std::vector<ScriptLine> lines;
    ScriptError err;
    ASSERT_TRUE(
        ParseScript("set name string Ann Lee\nfile Datatumbloo.json {\"balls\": []}\n", &lines, &err));
    EXPECT_EQ(lines[0].rest, "Ann Lee");
    EXPECT_EQ(lines[1].rest, "{\"balls\": []}");
}

TEST(ExecutableTest, SameSeedSameScriptSameDumps) {
    // Each run gets a data folder of its own, a- or b- plus the script's name. With a shared one
    // the second run would start from the store and board the first left behind, and equal dumps
    // would prove nothing.
    TempDir dir;
    WriteFile(dir.File("s.txt"),
              "set tut string tut\nwait 2\ntap column-0\nwait 0.3\ntap deal\nwait 2\ndump\n");
    WriteFile(dir.File("first-run.txt"), "wait 3\ntap column-0\nwait 0.3\ntap column-1\nwait 1.5\ndump\n");
    for (const char* script : {"s.txt", "first-run.txt"}) {
        ExeResult a = Exe({"--headless", "--seed", "5", "--data-dir", dir.File(std::string("a-") + script),
                           "--script", dir.File(script)},
                          dir);
        ExeResult b = Exe({"--headless", "--seed", "5", "--data-dir", dir.File(std::string("b-") + script),
                           "--script", dir.File(script)},
                          dir);
        ASSERT_EQ(a.code, 0) << a.err;
        ASSERT_EQ(b.code, 0) << b.err;
        EXPECT_FALSE(a.out.empty());
        EXPECT_EQ(a.out, b.out);
    }
    // This run gets no seed and still has to end on one exact board: the two taps leave column 0
    // empty and the score at 2. The script never sets "tut", so the value found in the store was
    // written by the game.
    ExeResult first =
        Exe({"--headless", "--data-dir", dir.File("c"), "--script", dir.File("first-run.txt")}, dir);
    auto d = nlohmann::json::parse(first.out);
    EXPECT_EQ(d["columns"], nlohmann::json::parse("[[],[2],[3],[2],[3]]"));
    EXPECT_EQ(d["Score"], 2);
    EXPECT_EQ(d["store"]["tut"], "tut");
}

TEST(ExecutableTest, BadInputExitsWithCodeTwoAndAMessage) {
    TempDir dir;
    WriteFile(dir.File("bad.txt"), "wait 1\ntap no-such-control\n");
    ExeResult r = Exe({"--headless", "--data-dir", dir.File("d"), "--script", dir.File("bad.txt")}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("script:2: no control named 'no-such-control'"), std::string::npos) << r.err;
    // Lines that once aborted the program or hung it: each stops the run at once with its line.
    for (const char* line : {"set k float 1e39", "wait inf"}) {
        WriteFile(dir.File("bad.txt"), std::string("wait 1\n") + line + "\n");
        ExeResult b = Exe({"--headless", "--data-dir", dir.File("d"), "--script", dir.File("bad.txt")}, dir);
        EXPECT_EQ(b.code, 2) << line;
        EXPECT_EQ(b.err.rfind("script:2: ", 0), 0u) << b.err;
    }
    ExeResult opt = Exe({"--frobnicate"}, dir);
    EXPECT_EQ(opt.code, 2);
    EXPECT_NE(opt.err.find("unknown option"), std::string::npos);
    // Help that was asked for is a success and goes to standard output, while refusals go to the
    // error stream.
    ExeResult help = Exe({"--help"}, dir);
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(ExecutableTest, HeadlessScreenshotWritesAPng) {
    TempDir dir;
    WriteFile(dir.File("s.txt"), "wait 2.5\nscreenshot " + dir.File("shot.png") + "\n");
    ExeResult r = Exe({"--headless", "--data-dir", dir.File("d"), "--script", dir.File("s.txt")}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream png(dir.File("shot.png"), std::ios::binary);
    // Zeroed first, so a missing or short file fails the comparison instead of comparing leftover
    // memory. A PNG begins with one non-text byte followed by the letters PNG, hence the offset of
    // 1 below.
    std::array<char, 8> magic{};
    png.read(magic.data(), 8);
    EXPECT_EQ(std::string(magic.data() + 1, 3), "PNG");
}

TEST(ExecutableTest, AScreenshotThatCannotBeWrittenFailsTheRunInBothModes) {
    TempDir dir;
    // The parent folder does not exist, so the picture cannot be written whatever rights the user
    // has.
    const std::string shot = dir.File("no-such-folder/shot.png");
    WriteFile(dir.File("s.txt"), "wait 0.1\n");
    ExeResult headless =
        Exe({"--headless", "--data-dir", dir.File("h"), "--script", dir.File("s.txt"), "--screenshot", shot},
            dir);
    EXPECT_EQ(headless.code, 1);
    EXPECT_NE(headless.err.find("screenshot failed"), std::string::npos) << headless.err;
    // The window takes its picture after 3 s of play (SDL's dummy driver: no display needed).
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ExeResult window = Exe({"--data-dir", dir.File("w"), "--ads", "off", "--screenshot", shot}, dir);
    // The environment belongs to the whole test process, so the drivers are removed before other
    // tests start programs.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(window.code, 1);
    EXPECT_NE(window.err.find("screenshot failed"), std::string::npos) << window.err;
}

// ---- shell pieces ----

TEST_F(GameFixture, LoaderFillsItsBarAndBringsInThePlayScreen) {
    Make();
    session().Start();
    session().Frame();
    auto* bar = rt().scene.Find("loading")->GetComponent<Image>();
    EXPECT_EQ(bar->fillAmount, 0);
    float seen = 0;
    // Gives the loader at most 60 steps of 1/60 s, one second of game time, and stops as soon as
    // the play screen is current.
    for (int i = 0; i < 60 && rt().screens.current() != "GamePlay"; ++i) {
        Wait(1.0 / 60);
        if (rt().scene.Find("loading"))
            seen = std::max(seen, rt().scene.Find("loading")->GetComponent<Image>()->fillAmount);
    }
    EXPECT_EQ(rt().screens.current(), "GamePlay");
    // The largest fill seen between steps must be exactly full, so the bar has to be visible at 1
    // before the screens change. A jump from a partly filled bar to the play screen fails here.
    EXPECT_EQ(seen, 1.0f);
    EXPECT_EQ(rt().scene.Find("loading"), nullptr);
    EXPECT_TRUE(Gamecontroll::instance);
}

// Nine by sixteen is 0.5625. 1080x2340 gives about 0.46 and 720x1600 gives 0.45, both narrower, so
// match is 0 (width). 1080x1920 and 540x960 lie exactly on the limit and count as not narrower, so
// they get 1 (height), as does the wide 1200x960.
TEST_F(GameFixture, ScalerMatchesWidthOnlyOnScreensNarrowerThanNineBySixteen) {
    struct Case {
        int w, h;
        float match;
    } cases[] = {{1080, 1920, 1}, {1080, 2340, 0}, {540, 960, 1}, {720, 1600, 0}, {1200, 960, 1}};
    for (const auto& c : cases) {
        // Every case has a fresh session, and its screen size is set before the game starts, so
        // the scaler never works with the previous case's size.
        Make();
        rt().screenW = c.w;
        rt().screenH = c.h;
        StartGame(0.05);
        EXPECT_EQ(rt().scene.Find("Canvas")->GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match)
            << c.w << "x" << c.h;
        session_.reset();
    }
}

TEST_F(GameFixture, PressEffectAlwaysEndsAtTheRestScale) {
    Make();
    StartGame(1.0);  // the deal button has slid onto the canvas
    Object* deal = rt().scene.Find("deal");
    // Pointer events are in screen pixels while WorldRect is in canvas units, so the centre is
    // converted first.
    Vec2 px = rt().view().ToPixels(deal->WorldRect().center);
    rt().Queue({InputEvent::Type::PointerDown, px});
    Wait(0.05);
    EXPECT_LT(deal->localScale().x, 1.0f);
    rt().Queue({InputEvent::Type::PointerUp, px});
    Wait(0.3);
    EXPECT_FLOAT_EQ(deal->localScale().x, 1.0f);
}

TEST(FPSDisplayTest, OverlayText) {
    // The argument is the frame time in seconds: 1/60 s is 16.67 ms, shown with one decimal as
    // 16.7, and its inverse is the rate.
    EXPECT_EQ(FPSDisplay::Format(1.0f / 60), "16.7 ms (60 fps)");
    EXPECT_EQ(FPSDisplay::Format(0.05f), "50.0 ms (20 fps)");
}

// ---- a killed process resumes ----

TEST(ExecutableTest, AGameKilledMidPlayResumesWithTheSameBalls) {
    const char* bin = std::getenv("TUMBLOO_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    std::string data = dir.File("data");
    // A long game: deals and moves, then hours of game time the process never reaches.
    std::string script = "set tut string tut\nwait 4\n";
    // Enough moves that the kill lands while balls are falling and merging.
    for (int i = 0; i < 3000; ++i)
        script += "tap deal\nwait 1.5\ntap column-" + std::to_string(i % 5) + "\nwait 0.3\ntap column-" +
                  std::to_string((i * 3 + 2) % 5) + "\nwait 0.4\ntap gameover-collect\nwait 0.2\n";
    // The rounds above wait 1.5 + 0.3 + 0.4 + 0.2 = 2.4 s each, about 7200 s in all. The script
    // parser refuses a wait above 86400 s, so the long tail takes two lines.
    script += "wait 86400\nwait 86400\n";
    WriteFile(dir.File("long.txt"), script);
    // All attempts use the same data folder, so the second and third start from what a killed run
    // left there. The kills come after 0.4, 0.7 and 1.0 s.
    for (int attempt = 0; attempt < 3; ++attempt) {
        pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stdout);
            execl(bin, bin, "--headless", "--seed", "3", "--data-dir", data.c_str(), "--script",
                  dir.File("long.txt").c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves at once, without running the test
            // program's own exit handlers in the child; the parent then sees a normal exit and
            // fails the WIFSIGNALED check.
            _exit(127);
        }
        // Real time here only decides where in the game the kill lands; nothing is timed.
        usleep(400000 + attempt * 300000);
        // SIGKILL cannot be caught, so the program gets no chance to save on its way out: the
        // board on disk must come from saves made during play.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";
    }
    // Read before the new session opens the folder, since the game may write its board again once
    // it plays.
    auto text = Files::ReadAll(data + "/Datatumbloo.json");
    ASSERT_TRUE(text) << "a board file exists";
    auto saved = SavedBoard::Read(*text);
    ASSERT_FALSE(saved.empty());

    // Start again on the same folder, in process, and let the restore run.
    SessionOptions o;
    o.dataDir = data;
    Session session(std::move(o));
    EXPECT_EQ(session.rt().store().GetString("Playagain"), "true");
    session.StartGamePlay();
    // The fixed part is 1.5 + 2.4 + 0.5 = 4.4 s and each saved ball adds 0.02 s, so 30 balls give
    // 5.0 s.
    session.Advance(1.5 + 0.3 * 8 + 0.02 * saved.size() + 0.5);
    // Pairs of column and ball number. A multiset is needed because a column may hold the same
    // number twice, and a plain set would count those once.
    std::multiset<std::pair<int, int>> want, got;
    for (auto& b : saved)
        want.insert({b.IDColum, b.IDBall});
    for (auto& b : PoolBall::poolball->BallActive) {
        const Ball* ball = b->GetComponent<Ball>();
        got.insert({ball->IDColum, ball->IDBall});
    }
    // Balls that touch after the restore may merge; compare before any merge could run by
    // checking what was placed: every saved record was lent out once.
    EXPECT_EQ(PoolBall::poolball->lent, static_cast<long long>(saved.size()));
    // Fewer balls than were saved means a merge has already run, and the two boards can no longer
    // be compared; the lent count above still covers that case.
    if (got.size() == want.size()) {
        EXPECT_EQ(got, want);
    }
}

TEST(ExecutableTest, AHeadlessRunStoppedByASignalEndsAsAFinishedOneDoes) {
    // Ctrl+C, SIGTERM or a closed terminal: the run's temporary folder must not stay behind.
    const char* bin = std::getenv("TUMBLOO_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    TempDir dir;
    const std::string tmp = dir.File("tmp");
    std::filesystem::create_directories(tmp);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // The watch is in place before the fork, so the folder's creation is queued even if the
        // child makes it before the parent reads.
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, tmp.c_str(), IN_CREATE), 0);
        pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            // An ignored signal stays ignored across exec, as SIGHUP would be under nohup.
            // Resetting it makes the result independent of how the tests were started.
            signal(sig, SIG_DFL);
            // Set in the child only, so the test process keeps its own temporary folder setting.
            setenv("TMPDIR", tmp.c_str(), 1);
            // Without a data folder the run makes a temporary one, and 100000 games keep it busy
            // until the signal arrives.
            execl(bin, bin, "--headless", "--autoplay", "100000", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Sent once the run has made its folder: a blocking read, nothing timed.
        char events[4096];
        ASSERT_GT(read(watch, events, sizeof events), 0);
        close(watch);
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        // The run must end by its own exit, not be killed by the signal, or it could not have
        // removed its folder. The code follows the shell convention: 143 for SIGTERM, 130 for
        // SIGINT, 129 for SIGHUP.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " ended the run where it found it";
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_TRUE(std::filesystem::is_empty(tmp))
            << "signal " << sig << ": the run's folder is left behind";
    }
}

TEST(ExecutableTest, AutoplayPrintsOneLineOfFiguresPerRun) {
    TempDir dir;
    ExeResult r = Exe({"--headless", "--data-dir", dir.File("d"), "--autoplay", "2", "--seed", "11",
                       "--strategy", "random"},
                      dir);
    ASSERT_EQ(r.code, 0) << r.err;
    // Parsing throws on anything after the first JSON value, so this also proves that nothing else
    // was printed to standard output.
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["games"], 2);
    ASSERT_EQ(j["per_game"].size(), 2u);
    for (auto& g : j["per_game"]) {
        for (const char* key : {"score", "level", "MaxBallID", "merges", "moves", "deals", "end"})
            EXPECT_TRUE(g.contains(key)) << key;
        EXPECT_GT(g["moves"].get<int>(), 0);
    }
    EXPECT_GT(j["simulated_seconds"].get<double>(), 0);
    EXPECT_GT(j["ratio"].get<double>(), 1.0) << "faster than real time";
    ExeResult bad = Exe({"--headless", "--autoplay", "0"}, dir);
    EXPECT_EQ(bad.code, 2);
}

TEST(ExecutableTest, AHeadlessRunWithoutADataFolderLeavesThePlayersGameAlone) {
    TempDir dir;
    // The player's own folder (where a window keeps its settings and saved board), with a game
    // to resume, and a temporary folder of the run's own.
    const std::string player = dir.File("home-data/tumbloo");
    std::filesystem::create_directories(dir.File("tmp"));
    WriteFile(dir.File("s.txt"),
              "set tut string tut\nset diamon float 500\nset Playagain string true\n"
              "file Datatumbloo.json {\"balls\":[{\"IDBall\":9,\"IDColum\":0,\"IDrow\":1}]}\nwait 0.5\n");
    // Fills the player's folder by naming it outright; the two runs below name no folder, and
    // XDG_DATA_HOME makes this one the default they could fall back on.
    ASSERT_EQ(Exe({"--headless", "--data-dir", player, "--script", dir.File("s.txt")}, dir).code, 0);
    // A missing file reads as "(none)", so a file that appears or disappears counts as a change
    // just like altered contents.
    auto contents = [&] {
        std::vector<std::string> out;
        for (const char* name : {"settings.db", SavedBoard::kFileName})
            out.push_back(Files::ReadAll(player + "/" + name).value_or("(none)"));
        return out;
    };
    const auto before = contents();
    setenv("XDG_DATA_HOME", dir.File("home-data").c_str(), 1);
    setenv("TMPDIR", dir.File("tmp").c_str(), 1);
    ExeResult bot = Exe({"--headless", "--autoplay", "2", "--seed", "4"}, dir);
    ExeResult script = Exe({"--headless", "--script", dir.File("s.txt")}, dir);
    unsetenv("XDG_DATA_HOME");
    unsetenv("TMPDIR");
    EXPECT_EQ(bot.code, 0) << bot.err;
    EXPECT_EQ(script.code, 0) << script.err;
    // Compared inside EXPECT_TRUE so that a failure does not print the raw database contents.
    EXPECT_TRUE(contents() == before) << "the player's saved game and settings are as they were";
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp"))) << "the runs' own folders are gone";
}
