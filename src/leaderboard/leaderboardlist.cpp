#include "leaderboard/leaderboardlist.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace LeaderBoardList {
namespace {

std::string TextField(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t Score(const nlohmann::json& o) {
    auto it = o.find("s");
    if (it == o.end()) return 0;
    if (it->is_number_unsigned()) {
        auto u = it->get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    return it->is_number_integer() ? it->get<int64_t>() : 0;
}

bool IsPlayer(const nlohmann::json& entry, const std::string& id) {
    if (!entry.is_object()) return false;
    auto it = entry.find("ID");
    return it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

}  // namespace

std::optional<std::vector<Userss>> Read(const std::string& text) {
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    std::vector<Userss> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        if (!e.is_object()) continue;
        out.push_back(
            {TextField(e, "ID"), TextField(e, "n"), TextField(e, "c"), TextField(e, "f"), Score(e)});
    }
    return out;
}

std::string Write(const std::vector<Userss>& list) {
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

void Sort(std::vector<Userss>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[i].s < list[j].s) std::swap(list[i], list[j]);
}

SharedStep AddToShared(nlohmann::json& node, const Userss& me, size_t capacity) {
    nlohmann::json list = node.is_array() ? node : nlohmann::json::array();
    Userss mine = me;
    // Every entry of the player goes (the server allows one); the best of them is kept.
    size_t removed = 0;
    nlohmann::json before;
    for (auto it = list.begin(); it != list.end();) {
        if (!IsPlayer(*it, me.ID)) {
            ++it;
            continue;
        }
        if (removed++ == 0) before = *it;
        mine.s = std::max(mine.s, Score(*it));
        it = list.erase(it);
    }
    nlohmann::json entry = {{"c", mine.c}, {"n", mine.n}, {"s", mine.s}, {"ID", mine.ID}};
    if (!mine.f.empty()) entry["f"] = mine.f;
    if (removed == 1 && before == entry) return SharedStep::Unchanged;
    if (removed == 0 && list.size() >= capacity) {
        size_t lowest = list.size();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].is_object() && (lowest == list.size() || Score(list[i]) < Score(list[lowest])))
                lowest = i;
        if (lowest < list.size()) {
            if (mine.s < Score(list[lowest])) return SharedStep::Refused;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(lowest));
        }
    }
    list.push_back(std::move(entry));
    node = std::move(list);
    return SharedStep::Write;
}

void AddLocal(std::vector<Userss>& list, const Userss& me, size_t capacity) {
    for (auto& u : list)
        if (u.ID == me.ID) {
            u = me;
            return;
        }
    list.push_back(me);
    Sort(list);
    if (list.size() > capacity) list.resize(capacity);
}

}  // namespace LeaderBoardList
