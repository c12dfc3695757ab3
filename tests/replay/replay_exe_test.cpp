// `tumbloo --replay FILE --headless`, run as a player would: the final dump of the game, and clear
// refusals with their own exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "replay/replaydump.h"
#include "support/fixture.h"

namespace {
namespace fs = std::filesystem;

// Trailing newlines go first, so rfind finds the break before the last line and not the one ending
// it: "a\n{}\n" becomes "a\n{}" and yields "{}".
nlohmann::json LastLine(const std::string& out) {
    std::string text = out;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    size_t nl = text.rfind('\n');
    auto j = nlohmann::json::parse(nl == std::string::npos ? text : text.substr(nl + 1), nullptr, false);
    // Text that is not JSON comes back discarded instead of throwing; Comparable must not see it,
    // since erasing by key throws on anything but an object.
    return j.is_discarded() ? j : Comparable(j);
}

// Returns the first match in directory order without checking that it is alone, and an empty
// string when there is none; a missing directory throws.
std::string OnlyLog(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir + "/replays"))
        if (e.path().extension() == ".replay") return e.path().string();
    return "";
}
}  // namespace

TEST(ReplayExecutable, PlaysALogToTheGamesFinalDumpAndRefusesWhatItCannotPlay) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the executable starts.
    std::ofstream(dir.File("s.txt"))
        << "set tut string tut\nwait 4\ntap column-0\nwait 0.4\ntap column-1\n"
           "wait 1\ntap deal\nwait 3\ntap column-2\nwait 0.3\ntap column-3\nwait 2\n"
           "dump\n";
    ExeResult game =
        RunExe({"--headless", "--data-dir", "game", "--seed", "3", "--script", "s.txt"}, dir.path());
    ASSERT_EQ(game.code, 0) << game.err;
    std::string log = OnlyLog(dir.File("game"));
    ASSERT_FALSE(log.empty());

    // A data directory of its own keeps the playback apart from the recorded game's files.
    ExeResult replay = RunExe({"--headless", "--data-dir", "watch", "--replay", log}, dir.path());
    ASSERT_EQ(replay.code, 0) << replay.err;
    EXPECT_EQ(std::count(replay.out.begin(), replay.out.end(), '\n'), 1) << "one dump line";
    EXPECT_EQ(LastLine(replay.out), LastLine(game.out));

    // In the window (SDL's dummy driver: no display needed), as fast as it goes, with a picture of
    // the last frame.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ExeResult window =
        RunExe({"--data-dir", "watch", "--replay", log, "--replay-speed", "max", "--screenshot", "end.png"},
               dir.path());
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(window.code, 0) << window.err;
    // file_size throws if no picture was written; the bound only rules out an empty or tiny file.
    EXPECT_GT(fs::file_size(dir.File("end.png")), 1000u);

    std::string text = Files::ReadAll(log).value();
    // Writes the altered log under its own name, then plays it headless; each caller checks the
    // exit code and message.
    auto variant = [&](const std::string& name, std::string changed) {
        std::ofstream(dir.File(name)) << changed;
        return RunExe({"--headless", "--data-dir", "watch", "--replay", name}, dir.path());
    };
    std::string raised = text;
    // The last "score": is the one in the closing end line, as the store at the segment's start
    // may hold another. Adding 8 skips the key and its colon, so only the digits are replaced.
    size_t at = raised.rfind("\"score\":") + 8;
    raised.replace(at, raised.find_first_not_of("0123456789", at) - at, "999999");
    ExeResult changed = variant("raised.replay", raised);
    // 3 means the log was played and found impossible; the refusals below, which play nothing,
    // give 2.
    EXPECT_EQ(changed.code, 3);
    EXPECT_NE(changed.err.find("the replay stops being possible at frame"), std::string::npos) << changed.err;

    std::string older = text;
    // Puts "0.0." in front of the recorded version, so 1.2.3 would become 0.0.1.2.3 and the check
    // needs no knowledge of the current number.
    older.replace(older.find("\"version\":\""), std::string("\"version\":\"").size(), "\"version\":\"0.0.");
    ExeResult version = variant("older.replay", older);
    EXPECT_EQ(version.code, 2);
    EXPECT_NE(version.err.find("recorded by Tumbloo 0.0."), std::string::npos) << version.err;

    ExeResult garbage = variant("garbage.replay", "not a replay\n");
    EXPECT_EQ(garbage.code, 2);
    EXPECT_NE(garbage.err.find("not a replay this game can play"), std::string::npos) << garbage.err;

    ExeResult missing =
        RunExe({"--headless", "--replay", "nowhere.replay", "--data-dir", "watch"}, dir.path());
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("cannot read the replay 'nowhere.replay'"), std::string::npos) << missing.err;

    // The log itself is playable here, so the refusal can only come from the speed.
    ExeResult speed = RunExe({"--replay", log, "--replay-speed", "2"}, dir.path());
    EXPECT_EQ(speed.code, 2);
    EXPECT_NE(speed.err.find("--replay-speed needs 1, 4 or max"), std::string::npos) << speed.err;
}
