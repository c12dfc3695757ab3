/*
 * Converts the leaderboard between JSON text and entries, and keeps it ordered and within its
 * capacity. Read tolerates damaged elements but gives nothing for text that is not an array, so
 * callers can tell an unusable cache from an empty list. AddLocal relies on Sort before cutting
 * the list.
 */
#include "leaderboard/leaderboardlist.h"

#include <algorithm>
#include <utility>

namespace LeaderBoardList {
namespace {

std::string TextField(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::vector<Userss>> Read(const std::string& text) {
    // With exceptions turned off, bad JSON yields a discarded value, which also fails the is_array
    // test.
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    std::vector<Userss> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        if (!e.is_object()) continue;
        out.push_back({TextField(e, "ID"), TextField(e, "n"), TextField(e, "c"), TextField(e, "f"),
                       Leaderboard::ScoreOf(e)});
    }
    return out;
}

std::string Write(const std::vector<Userss>& list) {
    // The ordered type keeps the keys as inserted; the plain json type would sort them by name.
    auto out = nlohmann::ordered_json::array();
    for (const auto& u : list) {
        nlohmann::ordered_json e;
        e["ID"] = u.ID;
        e["n"] = u.n;
        e["c"] = u.c;
        e["f"] = u.f.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(u.f);
        e["s"] = u.s;
        out.push_back(std::move(e));
    }
    return out.dump();
}

// Equal scores can still change order through a third entry: A5, B5, C9 becomes C9, B5, A5.
void Sort(std::vector<Userss>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[i].s < list[j].s) std::swap(list[i], list[j]);
}

void AddLocal(std::vector<Userss>& list, const Userss& me, size_t capacity) {
    for (auto& u : list)
        if (u.ID == me.ID) {
            u = me;
            return;
        }
    list.push_back(me);
    Sort(list);
    // The lowest scores are cut, which may be the entry just added.
    if (list.size() > capacity) list.resize(capacity);
}

}  // namespace LeaderBoardList
