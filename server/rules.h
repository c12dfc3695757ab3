// Who may write what. The leaderboard list is shared by every player, so the server, not the game,
// decides which changes to it are fair.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Server {

// Why the player `uid` may not change the top-level node `node` from `before` to `after` (null for a
// node that is absent), or nothing when the change is allowed. Only "LeaderBoard" has rules; any other
// node may be written by any signed-in player.
std::optional<std::string> WriteRefusal(const std::string& node, const nlohmann::json& before,
                                        const nlohmann::json& after, const std::string& uid);

}  // namespace Server
