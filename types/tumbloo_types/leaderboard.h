// The shared leaderboard list: what one entry is and what makes it well formed. The game writes these
// entries and tumbloo-server checks them, so both use this one definition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Leaderboard {

inline constexpr const char* kNode = "LeaderBoard";  // the database node of the list
inline constexpr size_t kMaxEntries = 50;
inline constexpr size_t kMaxNameLength = 24;  // in characters (code points), not bytes
// Every merge scores at most twice its number and numbers stop at 20, so a billion is far beyond any
// game a person can play; higher values can only be forged.
inline constexpr int64_t kMaxScore = 1'000'000'000;

struct Entry {
    std::string ID;
    std::string n;  // display name
    std::string c;  // country, code "-" name
    std::string f;  // social-network id; empty when not logged in (then absent in JSON)
    int64_t s = 0;  // score
};

// Why `value` is not a well-formed entry, or nothing when it is: an object with exactly the keys
// "ID", "n", "c", "s" and optionally "f", of the right types and within the limits.
std::optional<std::string> EntryProblem(const nlohmann::json& value);

// The entry in `value`, when well formed.
std::optional<Entry> EntryFromJson(const nlohmann::json& value);
// Keys in the order the game writes them: "c", "f" (only when not empty), "n", "s", "ID".
nlohmann::ordered_json EntryToJson(const Entry& entry);

// The "s" of an entry as a 64-bit score: 0 when missing or not a whole number, the largest when above it.
int64_t ScoreOf(const nlohmann::json& entry);

// What a new best does to the shared list.
enum class Step {
    Write,      // `node` now holds the new list
    Refused,    // the list is full and the score does not reach its lowest entry
    Unchanged,  // the player's entry already says as much (the same or a higher score)
};
// A new best on the list (any JSON; not an array counts as an empty list). The player's entry never
// goes down: it keeps the higher of its stored and new score. A player already on the list only
// replaces that entry; a new player on a full list takes the place of the first entry with the
// lowest score, if the score reaches it. The game runs it as its transaction's step, and the server
// runs it for a player who asks it to (POST /leaderboard/best).
Step AddToShared(nlohmann::json& node, const Entry& me, size_t capacity);
// How the server's answer names a step ("write", "refused", "unchanged"), and back.
const char* StepName(Step step);
std::optional<Step> StepNamed(const std::string& name);

// Whether `entry` is an object whose "ID" is `id`.
bool IsPlayer(const nlohmann::json& entry, const std::string& id);

// Number of code points in UTF-8 text; nothing when it is not valid UTF-8.
std::optional<size_t> Utf8Length(const std::string& text);

}  // namespace Leaderboard
