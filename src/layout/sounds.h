// The game's sounds as synthesiser recipes, by the clip names the game plays.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/synth.h"

namespace Sounds {

using Entry = std::pair<std::string, Synth::Recipe>;

// Hop, Len, Draw, Fail, Sos (loops), MoveError, BallVaCham, No, Demnguoc, Combo1, Combo2.
const std::vector<Entry>& Effects();
// Looping background tracks, 20-40 s each.
const std::vector<Entry>& Music();

// One clip per name, shared and rendered on first use; nullptr for an unknown name.
AudioClipRef Clip(const std::string& name);
// The background tracks, in the order of Music().
std::vector<AudioClipRef> MusicTracks();

}  // namespace Sounds
