// Plays a replay log: each run of the app the game was played in becomes a headless session in a
// throwaway data folder, started where the log says (the settings, the seed, the frame, the clocks,
// the saved board), and fed the log's inputs frame by frame at 60 frames per second. Whatever the
// game asks of the world outside (an advertisement, a remote setting) is answered from the log, and
// after every frame the game's state is compared with the one the log holds. The first frame where
// they part is where the log stops being possible: a log that was changed (a tap moved, a score
// raised) or that never came from this version of the game stops there.
//
// A run taken up again after the app was closed must start from what the run before it left: the
// settings as they stood (outside ones aside) and one of the last boards it saved. A kill loses no
// input (they are logged before they act), so the run before may go on untouched for a few frames
// past its log to get there.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/replaygame.h"
#include "app/session.h"
#include "board/savedboard.h"
#include "platform/files.h"
#include "platform/replay.h"
#include "platform/scriptedservices.h"

namespace Replay {

class Player : public Journal {
  public:
    // Frames a run may go on past its log to reach what the next run found.
    static constexpr int kCatchUpFrames = 180;

    // The log in `text` when this version can play it; else nothing, with the reason. `recover`
    // also takes a file a kill cut short (as the game leaves it on disk).
    static std::optional<ReplayLog::Log> Open(const std::string& text, bool recover, std::string* error);

    explicit Player(ReplayLog::Log log);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Plays one frame. False when there is nothing more to play: the log's end, or a failure.
    bool Step();
    // Plays everything that is left.
    void Run();
    bool finished() const { return finished_; }
    bool failed() const { return failure_.has_value(); }
    // The frame and the reason the log stopped being possible.
    int64_t failFrame() const { return failFrame_; }
    const std::string& failure() const { return *failure_; }
    // What the game stood at where it ended (at game over) or where the replay stands.
    const Figures& figures() const { return figures_; }
    bool over() const { return over_; }
    // The session being played (for drawing and the dump); null before the first frame or when done.
    Session* session() { return session_.get(); }
    int64_t frame() const;  // the frame last played in the current run
    size_t segment() const { return segment_; }
    const ReplayLog::Log& log() const { return log_; }
    // Frames of the whole log and played so far (for a progress display).
    int64_t totalFrames() const;
    int64_t playedFrames() const { return played_; }

    void Dispatching(Runtime& rt, const InputEvent& e) override;
    void FrameEnded(Runtime& rt) override;
    int Ask(const char* topic, const std::function<int()>& live) override;
    bool ShowAd(ReplayLog::AdKind kind, Action onRewarded, Action onClosed, const AdRequest& live) override;

  private:
    struct Shown {
        Action onRewarded, onClosed;
    };
    struct StoreData;
    class Store;

    void Begin(size_t index);
    // Why the run `next` cannot follow this one as it stands (nothing when it can).
    // With `before` (the settings a frame earlier), a setting may be as it was then or as it is now.
    std::optional<std::string> Mismatch(const ReplayLog::Segment& next,
                                        const std::vector<ReplayLog::Setting>* before = nullptr);
    bool CatchUp(const ReplayLog::Segment& next);
    void EndSession();
    void Fail(int64_t frame, std::string why);
    void Queue(const ReplayLog::Record& r);
    void RunBefore(const ReplayLog::Record& r);
    void AdClosed(const ReplayLog::Record& r);
    void RunAction(Action& action);
    const ReplayLog::Segment& Seg() const { return log_.segments[segment_]; }

    ReplayLog::Log log_;
    Files::ScratchFolder dir_;
    std::shared_ptr<StoreData> storeData_;
    ScriptedServices services_;
    std::unique_ptr<Session> session_;
    ScopedJournal scope_;
    std::optional<std::string> oldTz_;
    bool tzSet_ = false;

    size_t segment_ = 0;
    bool begun_ = false;
    bool finished_ = false;
    bool catchingUp_ = false;
    std::optional<std::string> failure_;
    int64_t failFrame_ = 0;
    int64_t played_ = 0;

    // The current run's records: the input stream in order, and the answers by kind.
    size_t next_ = 0;
    std::vector<const ReplayLog::Record*> inputs_;
    std::deque<const ReplayLog::Record*> shows_, checks_;
    std::map<std::string, std::deque<const ReplayLog::Record*>> asks_;
    std::map<std::string, int64_t> askCount_;
    std::map<std::string, int> askValue_;
    std::vector<Shown> requests_;    // every advertisement request of the run, in order
    std::deque<std::string> downs_;  // the controls the log's presses of this frame went to

    bool digestKnown_ = false;
    uint32_t digest_ = 0;
    // The boards the run handed to the board file, from the one the log last saw on disk.
    struct Saved {
        int loads;    // of the play screen that saved it
        long long n;  // its number among that screen's saves
        std::vector<DataBall> picture;
    };
    std::deque<Saved> saved_;
    int savedLoads_ = -1;
    long long savedCount_ = 0;
    std::deque<const ReplayLog::Record*> onDisk_;
    Figures figures_;
    bool over_ = false;
    // The settings before the run's last frame in the log was played.
    std::optional<std::vector<ReplayLog::Setting>> beforeLast_;
};

}  // namespace Replay
