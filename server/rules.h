// Who may write what. The leaderboard list is shared by every player, so the server, not the game,
// decides which changes to it are fair.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Server {

// Why the player `uid` may not change the top-level node `node` from `before` to `after` (null for a
// node that is absent), or nothing when the change is allowed. Only "LeaderBoard" has rules; any other
// node may be written by any signed-in player. With `verified` (the player's highest verified score,
// 0 before the first) an entry of the player may not score above it, except the placeholder 1 a new
// player's first push writes.
std::optional<std::string> WriteRefusal(const std::string& node, const nlohmann::json& before,
                                        const nlohmann::json& after, const std::string& uid,
                                        std::optional<int64_t> verified = std::nullopt);

}  // namespace Server
