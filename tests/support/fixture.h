// The headless game fixture: a fresh data folder, a fixed seed, a fake clock, recorded audio, and
// helpers to press named controls, let simulated time pass at 60 frames per second and read the
// board.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/session.h"
#include "board/gamecontroll.h"
#include "platform/scriptedservices.h"

// The play screen's game controller (the test has started a game).
inline Gamecontroll& G() {
    return *Gamecontroll::instance;
}
// The object exists and is on screen.
inline bool Shown(const Object* o) {
    return o && o->activeInHierarchy();
}

class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Runs the game executable (TUMBLOO_TEST_BIN, set by CTest) in `workDir` with an argument list and
// no shell; its standard output and error are read back from files there.
struct ExeResult {
    int code = -1;  // exit code, or -1 when it did not exit normally
    std::string out, err;
};
ExeResult RunExe(const std::vector<std::string>& args, const std::string& workDir);
// The dump lines (lines starting with '{') of a script run's standard output, parsed.
std::vector<nlohmann::json> DumpLines(const std::string& out);

class GameFixture : public ::testing::Test {
  protected:
    void TearDown() override;

    // Makes the session over the fixture's data folder (not started yet), so a test can store
    // values or write files first.
    Session& Make(uint32_t seed = 7);
    // Makes (if needed) and starts the game at the play screen, skipping the loader; then runs
    // `settle` seconds.
    Session& StartGame(double settle = 0.0);
    // A stored first run is over, so the next start deals a fresh game or restores the board.
    void MarkTutorialDone();

    void Wait(double seconds) { session().Advance(seconds); }
    void Tap(const std::string& name);
    std::vector<std::vector<int>> Columns();
    // Puts a ball of `value` into column `col` by the game's own placing (it falls in from the
    // spawn point); returns its object.
    Object* PlaceBall(int col, int value);
    // Takes every ball off the board back to the pool (a clean board for a play test).
    void ClearBoard();
    // Clip names started since the last call.
    std::vector<std::string> Sounds();
    Session& session() { return *session_; }
    Runtime& rt() { return session_->rt(); }
    // Drops the current session (as closing the game would) and makes a new one on the same folder.
    Session& Restart(uint32_t seed = 7);

    TempDir dir_;
    // What the game reaches outside itself; installed by every session the fixture makes. Play tests
    // run with no advertisement ever ready unless they give an SDK or ask for the local test ads.
    ScriptedServices services_;
    std::unique_ptr<Session> session_;
};

// A game past its first run with the sound on, its opening deal cleared away: an empty board.
class BoardFixture : public GameFixture {
  protected:
    void SetUp() override;
    // Stacks `values` (bottom first) into column `col` and lets each land.
    void Stack(int col, std::vector<int> values);
    // Lifts the top of `from`, drops it on `to`, then lets `settle` seconds pass.
    void Move(int from, int to, double settle = 1.0);
};
