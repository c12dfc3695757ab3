// What the replay recorder and player both read of the game: the state digest they compare frame by
// frame, the figures a log ends with, the settings snapshot a game starts from, and how input
// events become records and back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "tumbloo_types/replaylog.h"

namespace Replay {

// The game's version as logs carry it.
const char* Version();

// A digest of what the rules decide: every column's numbers, the lifted ball, the score, the
// highest number, the value pool and the diamond balance. 0 without a play screen.
uint32_t StateDigest();

struct Figures {
    int score = 0;
    int level = 0;
    int maxBallID = 0;
};
Figures CurrentFigures();
// The game-over panel is up.
bool GameOver();

// Every stored setting, sorted by key.
std::vector<ReplayLog::Setting> Snapshot(const SettingsStore& store);
// Makes `store` hold exactly `settings`.
void Restore(SettingsStore& store, const std::vector<ReplayLog::Setting>& settings);
// Settings that the world outside the game may change between two runs of the app (remote settings,
// the leaderboard identity and its queue): a resumed game may find them changed.
bool ChangedOutside(const std::string& key);
// The first setting whose value differs between the two (an outside one does not count), or nothing.
// With `orWas`, a setting of `b` may also be as `orWas` has it (absent counts as a value).
std::optional<std::string> FirstDifference(const std::vector<ReplayLog::Setting>& a,
                                           const std::vector<ReplayLog::Setting>& b,
                                           const std::vector<ReplayLog::Setting>* orWas = nullptr);

// An input event as a record of frame `frame` (false for what a log does not keep: quitting, a
// call from outside that is kept as an advertisement record instead).
bool ToRecord(const InputEvent& e, int64_t frame, ReplayLog::Record* out);
// A record of the input stream as the event that replays it (not for Ad and Op records).
InputEvent ToEvent(const ReplayLog::Record& r);

// Seconds east of UTC of local time now.
int LocalUtcOffset();

}  // namespace Replay
