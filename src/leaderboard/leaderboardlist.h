// The leaderboard list as the store handles it: entries read by field name from the cache's JSON
// text, the game's sort, a new best on the shared list (the transaction's step) and in the cache.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tumbloo_types/leaderboard.h"

// One entry of the list: "ID", "n", "c", "f" (empty when not logged in to the social network), "s".
using Userss = Leaderboard::Entry;

namespace LeaderBoardList {

// The entries of a JSON array text, each read by field name (a missing or mistyped field reads as
// empty or 0; elements that are not objects are skipped). Nothing when the text is not an array.
std::optional<std::vector<Userss>> Read(const std::string& text);
// Compact JSON with every entry's five keys in the order "ID", "n", "c", "f", "s" (no "f": null).
std::string Write(const std::vector<Userss>& list);

// The game's exchange sort into descending score: each position is compared with every later one
// and swapped when strictly lower, so equal scores are never swapped with each other directly.
void Sort(std::vector<Userss>& list);

// The transaction's step on the node "LeaderBoard"; the server applies the same one itself.
using SharedStep = Leaderboard::Step;
using Leaderboard::AddToShared;

// A local add: the player's first entry is replaced by `me` whatever its score (the order stays
// until the next read sorts it); otherwise `me` is appended, the list sorted and cut to `capacity`.
void AddLocal(std::vector<Userss>& list, const Userss& me, size_t capacity);

}  // namespace LeaderBoardList
