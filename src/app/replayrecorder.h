// Keeps a replay log of every game in the data folder's replays/: one file per game, named by the
// time it began (UTC), "-best" added once it beats the best score it started from. A game begins
// when the play screen is built for a new game; it ends when the screen is built for the next one,
// or when the app closes with the game under way. The next run of the app that takes the game up
// again (the saved board) adds a segment to the same file; replays/current names it.
//
// Every record reaches the file before it acts (it is appended as the input is dispatched), so a
// kill never loses an input the game saw; the file is rewritten whole, atomically, when a game
// begins and ends and whenever the appended part grows large. The last 50 games and every game that
// set a best are kept.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "platform/runtime.h"
#include "tumbloo_types/replaylog.h"

class Session;

namespace Replay {

class Recorder : public Journal {
  public:
    static constexpr size_t kKeepGames = 50;
    static constexpr const char* kFolder = "replays";
    static constexpr const char* kCurrent = "current";  // in the folder: the file of the game under way

    explicit Recorder(Session& session);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The file of the game under way, or "" between games.
    std::string currentFile() const { return open_ ? path_ : ""; }
    std::optional<std::string> BestGameLog() const override;
    // Called with the finished log's path when a game ends.
    std::function<void(const std::string& path)> onGameEnded;

    void FrameStarting(Runtime& rt) override;
    void Dispatching(Runtime& rt, const InputEvent& e) override;
    void Dispatched(Runtime& rt, const InputEvent& e) override;
    void FrameEnded(Runtime& rt) override;
    void ScreenBuilding(Runtime& rt, int index) override;
    void WallClockSet(Runtime& rt, Clock::TimePoint t) override;
    int Ask(const char* topic, const std::function<int()>& live) override;
    bool ShowAd(ReplayLog::AdKind kind, Action onRewarded, Action onClosed, const AdRequest& live) override;
    void Operation(const char* name) override;

  private:
    struct Before {
        int64_t frame = 0;
        double time = 0, unscaled = 0;
        unsigned holds = 0;
    };
    struct PendingShow {
        size_t record;
        int64_t request;
        ReplayLog::Outcome outcome = ReplayLog::Outcome::None;
    };
    struct AskState {
        int64_t count = 0;
        int last = 0;
    };

    void StartSegment(Runtime& rt);
    void EndGame();
    ReplayLog::Segment& Seg() { return log_.segments.back(); }
    void Add(ReplayLog::Record r);
    // The outcome of the `request`-th advertisement request reached the game.
    void Outcome(ReplayLog::AdKind kind, ReplayLog::Outcome outcome, int64_t request);
    // The record of an advertisement's close delivered by an outside call.
    void CallRecord(Runtime& rt, ReplayLog::AdKind kind, ReplayLog::Outcome outcome, int64_t request);
    void UpdateEnd(Runtime& rt);
    void AppendEnd();
    void Flush();
    void Rewrite();
    void OpenAppend();
    void CloseAppend();
    void MarkBest();
    void WriteCurrent();
    void Prune();
    std::string NewFileName(Runtime& rt) const;

    Session& session_;
    ScopedJournal scope_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the wrapped actions outlive us
    std::string folder_;
    ReplayLog::Log log_;
    bool open_ = false;
    bool built_ = false;  // a play screen was built in this run
    std::string path_;
    int fd_ = -1;
    std::string pending_;        // lines not appended yet
    size_t appended_ = 0;        // bytes appended since the last rewrite
    int64_t lastEndFrame_ = -1;  // the frame of the last end line written
    bool writeFailed_ = false;

    Before before_;
    int startBest_ = 0;
    bool over_ = false;
    bool digestKnown_ = false;
    uint32_t digest_ = 0;
    std::map<std::string, AskState> asks_;
    std::vector<PendingShow> shows_;
    int64_t requests_ = 0;  // advertisement requests in this run
    bool inCall_ = false;
    bool callHeld_ = false;
    bool callRecorded_ = false;
    bool warnedElsewhere_ = false;
    long long onDisk_ = 0;  // the board file's board, as last written down
    int onDiskLoads_ = 0;
};

}  // namespace Replay
