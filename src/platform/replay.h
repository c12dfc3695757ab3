// The game's seam to its replay log. A game is deterministic for its seed and what reaches it from
// outside at 60 frames per second of game time; the journal installed here sees all of that: the
// frame boundaries, every input event as it is dispatched, the screens being built, the wall clock
// being set, and the few answers the rules take from the world (an advertisement's result, a
// remote setting). While a game is recorded the journal writes them down; while a log is played
// back it answers from the log instead of the world.
//
// With no journal installed every question goes to the world and nothing is written.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "tumbloo_types/replaylog.h"

class Runtime;
struct InputEvent;

namespace Replay {

using Action = std::function<void()>;
// Asks the advertising controller for an advertisement; true when one is shown. The actions are
// the ones the game passed, wrapped by the journal.
using AdRequest = std::function<bool(Action onRewarded, Action onClosed)>;

class Journal {
  public:
    virtual ~Journal() = default;

    // ---- the runtime's frame ----
    virtual void FrameStarting(Runtime&) {}
    // Each input event just before it acts, and just after.
    virtual void Dispatching(Runtime&, const InputEvent&) {}
    virtual void Dispatched(Runtime&, const InputEvent&) {}
    // After the end-of-frame hooks, before a requested screen load.
    virtual void FrameEnded(Runtime&) {}
    // The old screen is gone; screen `index` is built next.
    virtual void ScreenBuilding(Runtime&, int) {}
    // The wall clock the game reads was set (it moves on with the frames from there).
    virtual void WallClockSet(Runtime&, Clock::TimePoint) {}

    // ---- answers the rules take from outside ----
    // A value the rules read that the world may change (a remote setting, whether a video is ready).
    virtual int Ask(const char*, const std::function<int()>& live) { return live(); }
    // An advertisement: `live` asks for it; the actions that run afterwards are the game's.
    virtual bool ShowAd(ReplayLog::AdKind, Action onRewarded, Action onClosed, const AdRequest& live) {
        return live(std::move(onRewarded), std::move(onClosed));
    }
    // A step some driver (the bot) takes on the game directly rather than by input.
    virtual void Operation(const char*) {}

    // The whole log of the game that set the last best (the game under way as it stood at the end
    // of the last frame, when it is that game), for the server to play again; nothing when none
    // was recorded.
    virtual std::optional<std::string> BestGameLog() const { return std::nullopt; }
};

// The installed journal, or one that lets everything through.
Journal& Current();
// True while a journal other than the pass-through one is installed.
bool Installed();

class ScopedJournal {
  public:
    explicit ScopedJournal(Journal& journal);
    ~ScopedJournal();
    ScopedJournal(const ScopedJournal&) = delete;
    ScopedJournal& operator=(const ScopedJournal&) = delete;

  private:
    Journal* previous_;
    Journal* mine_;
};

}  // namespace Replay
