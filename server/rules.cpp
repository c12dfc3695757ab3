#include "rules.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "tumbloo_types/leaderboard.h"

namespace Server {
namespace {

// A new player's first push registers it on the list with this placeholder score.
constexpr int64_t kFirstPushScore = 1;

std::optional<std::string> LeaderBoardRefusal(const nlohmann::json& before, const nlohmann::json& after,
                                              const std::string& uid, std::optional<int64_t> verified) {
    if (!after.is_array()) return "the leaderboard is a list of entries";
    if (after.size() > Leaderboard::kMaxEntries)
        return "the leaderboard holds at most " + std::to_string(Leaderboard::kMaxEntries) + " entries";
    size_t own = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (auto problem = Leaderboard::EntryProblem(after[i]))
            return "entry " + std::to_string(i) + ": " + *problem;
        own += after[i]["ID"] == uid;
    }
    if (own > 1) return "a player has one entry on the leaderboard";

    // Compare as multisets of whole entries: what left the list and what joined it. Order is free,
    // but a write usually keeps it, so each entry is first looked for after the last one matched.
    static const nlohmann::json::array_t none;
    const auto& old = before.is_array() ? before.get_ref<const nlohmann::json::array_t&>() : none;
    std::vector<char> kept(old.size(), 0);
    std::vector<const nlohmann::json*> added, removed;
    size_t next = 0;
    for (const auto& entry : after) {
        size_t match = old.size();
        if (next < old.size() && !kept[next] && old[next] == entry) {
            match = next;
        } else {
            for (size_t j = 0; j < old.size(); ++j)
                if (!kept[j] && old[j] == entry) {
                    match = j;
                    break;
                }
        }
        if (match == old.size()) {
            added.push_back(&entry);
        } else {
            kept[match] = 1;
            next = match + 1;
        }
    }
    for (size_t j = 0; j < old.size(); ++j)
        if (!kept[j]) removed.push_back(&old[j]);
    for (const auto* entry : added) {
        if ((*entry)["ID"] != uid) return "a player may add or change only the entry with its own ID";
        const int64_t s = (*entry)["s"].get<int64_t>();
        if (verified && s > *verified && s != kFirstPushScore)
            return "score " + std::to_string(s) + " is above your highest verified score (" +
                   std::to_string(*verified) + "): send the game's replay log to /verify first";
    }

    std::vector<const nlohmann::json*> others;
    for (const auto* entry : removed)
        if (!entry->is_object() || entry->value("ID", nlohmann::json()) != uid) others.push_back(entry);
    if (others.empty()) return std::nullopt;
    if (others.size() > 1) return "a player may remove only the lowest entry of another player";
    if (before.size() < Leaderboard::kMaxEntries)
        return "another player's entry may be removed only from a full leaderboard";
    // The lowest score on the list before the change; entries that are not well formed do not count.
    int64_t lowest = std::numeric_limits<int64_t>::max();
    for (const auto& entry : before)
        if (auto e = Leaderboard::EntryFromJson(entry)) lowest = std::min(lowest, e->s);
    auto victim = Leaderboard::EntryFromJson(*others.front());
    if (victim && victim->s != lowest) return "only the lowest entry may be removed to make room";
    // Making room means a new own entry that reaches the one it replaces.
    auto mine = std::find_if(after.begin(), after.end(), [&](const auto& e) { return e["ID"] == uid; });
    if (mine == after.end()) return "the lowest entry may be removed only to make room for your own";
    if (victim && (*mine)["s"].get<int64_t>() < victim->s)
        return "a score lower than the lowest on a full leaderboard does not enter it";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteRefusal(const std::string& node, const nlohmann::json& before,
                                        const nlohmann::json& after, const std::string& uid,
                                        std::optional<int64_t> verified) {
    if (node == Leaderboard::kNode) return LeaderBoardRefusal(before, after, uid, verified);
    return std::nullopt;
}

}  // namespace Server
