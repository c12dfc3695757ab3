/*
 * Checks, converts and merges the entries of a score list held as JSON. Validation answers with a
 * readable reason, and conversion to the struct runs it first, so the field reads after it cannot
 * meet a wrong type. The merge reads the existing list leniently instead: an element without a
 * usable score counts as 0, and one without a text id matches no player. It decides the outcome
 * before changing the node, so a refused or unchanged step leaves the node as it was.
 */
#include "tumbloo_types/leaderboard.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Leaderboard {

// Steps from lead byte to lead byte and counts the steps. "é" is C3 A9: C3 >> 5 is 6, so two bytes
// are passed and one character is counted.
std::optional<size_t> Utf8Length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Length 0 marks a byte that cannot start a character, such as a stray continuation byte.
        // The bounds test must come before the loop below, which reads up to len - 1 bytes ahead.
        if (len == 0 || i + len > text.size()) return std::nullopt;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return std::nullopt;
        i += len;
        ++count;
    }
    return count;
}

namespace {

// Expects text that has passed Utf8Length. There a byte below 0x80 is a character of its own, and
// C2 is followed by 80 or more, so testing the upper bound 9F is enough.
bool HasControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) return true;
    }
    return false;
}

// The order matters: get_ref throws on anything but a string, and the control scan relies on valid
// UTF-8. The limit counts characters, so 24 two-byte letters pass a limit of 24.
std::optional<std::string> TextProblem(const nlohmann::json& v, const char* key, size_t maxLength) {
    if (!v.is_string()) return std::string("\"") + key + "\" must be a string";
    const auto& text = v.get_ref<const std::string&>();
    auto length = Utf8Length(text);
    if (!length) return std::string("\"") + key + "\" is not valid UTF-8";
    if (*length > maxLength)
        return std::string("\"") + key + "\" is longer than " + std::to_string(maxLength) + " characters";
    if (HasControl(text)) return std::string("\"") + key + "\" holds control characters";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EntryProblem(const nlohmann::json& value) {
    if (!value.is_object()) return "an entry must be an object";
    // One pass over the keys (in sorted order, so the first unknown one is always the same).
    const nlohmann::json *id = nullptr, *n = nullptr, *c = nullptr, *score = nullptr, *f = nullptr;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        // Points at the local pointer to fill, so one pass both collects the known keys and
        // catches the first unknown one.
        const nlohmann::json** slot = key == "ID"  ? &id
                                      : key == "n" ? &n
                                      : key == "c" ? &c
                                      : key == "s" ? &score
                                      : key == "f" ? &f
                                                   : nullptr;
        if (!slot) return "unknown key \"" + key + "\" in an entry";
        *slot = &*it;
    }
    for (auto [key, found] : {std::pair{"ID", id}, {"n", n}, {"c", c}, {"s", score}})
        if (!found) return std::string("an entry needs \"") + key + "\"";
    // Ids and countries are short machine texts; 128 characters leaves room and stops abuse.
    if (auto p = TextProblem(*id, "ID", 128)) return p;
    // An empty id passes TextProblem, which sets no lower limit.
    if (id->get_ref<const std::string&>().empty()) return "\"ID\" must not be empty";
    if (auto p = TextProblem(*n, "n", kMaxNameLength)) return p;
    if (auto p = TextProblem(*c, "c", 128)) return p;
    if (f)
        if (auto p = TextProblem(*f, "f", 128)) return p;
    const auto& s = *score;
    if (!s.is_number_integer()) return "\"s\" must be a whole number";
    // The parser stores non-negative numbers as unsigned, so each form is compared in its own type
    // and a value above the signed range cannot wrap.
    if (s.is_number_unsigned() ? s.get<uint64_t>() > static_cast<uint64_t>(kMaxScore)
                               : s.get<int64_t>() < 0 || s.get<int64_t>() > kMaxScore)
        return "\"s\" must be from 0 to " + std::to_string(kMaxScore);
    return std::nullopt;
}

std::optional<Entry> EntryFromJson(const nlohmann::json& value) {
    if (EntryProblem(value)) return std::nullopt;
    Entry e;
    e.ID = value["ID"];
    e.n = value["n"];
    e.c = value["c"];
    if (value.contains("f")) e.f = value["f"];
    e.s = value["s"].get<int64_t>();
    return e;
}

nlohmann::ordered_json EntryToJson(const Entry& entry) {
    nlohmann::ordered_json j;
    j["c"] = entry.c;
    if (!entry.f.empty()) j["f"] = entry.f;
    j["n"] = entry.n;
    j["s"] = entry.s;
    j["ID"] = entry.ID;
    return j;
}

int64_t ScoreOf(const nlohmann::json& entry) {
    auto it = entry.find("s");
    if (it == entry.end()) return 0;
    // A value above the signed range is capped rather than cast, which would make it negative.
    // Fractions and text fall through to 0 below.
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

const char* StepName(Step step) {
    switch (step) {
        case Step::Write:
            return "write";
        case Step::Unchanged:
            return "unchanged";
        default:
            return "refused";
    }
}

// Compares against StepName itself, so the words are spelled in one place. A new step has to be
// added both to this list and to that switch.
std::optional<Step> StepNamed(const std::string& name) {
    for (Step step : {Step::Write, Step::Refused, Step::Unchanged})
        if (name == StepName(step)) return step;
    return std::nullopt;
}

// If the player holds 80 and 120 and brings 100, best becomes 120, both old entries go and a
// single 120 is appended: a Write, although the new score was lower.
Step AddToShared(nlohmann::json& node, const Entry& me, size_t capacity) {
    // Decided on the list as it stands, which is changed only for a write (the server applies this to
    // its one copy of the node).
    static const nlohmann::json::array_t none;
    const auto& list = node.is_array() ? node.get_ref<const nlohmann::json::array_t&>() : none;
    // Every entry of the player goes (the server allows one); the best of them is kept.
    std::vector<size_t> mine;
    int64_t best = me.s;
    for (size_t i = 0; i < list.size(); ++i)
        if (IsPlayer(list[i], me.ID)) {
            mine.push_back(i);
            best = std::max(best, ScoreOf(list[i]));
        }
    nlohmann::json entry = {{"c", me.c}, {"n", me.n}, {"s", best}, {"ID", me.ID}};
    if (!me.f.empty()) entry["f"] = me.f;
    // The whole entry is compared, so a new name or country alone still leads to a Write.
    if (mine.size() == 1 && list[mine.front()] == entry) return Step::Unchanged;
    std::optional<size_t> lowest;  // the first entry with the lowest score, to make room
    // Capacity matters just for a newcomer; a player already listed frees a place. On a full list
    // of 50, 50 and 70, a newcomer with 50 is not refused, as the test is strictly less, and takes
    // the place of the first 50.
    if (mine.empty() && list.size() >= capacity) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].is_object() && (!lowest || ScoreOf(list[i]) < ScoreOf(list[*lowest]))) lowest = i;
        if (lowest && best < ScoreOf(list[*lowest])) return Step::Refused;
        if (lowest) mine.push_back(*lowest);
    }
    if (!node.is_array()) node = nlohmann::json::array();
    // The indices were collected in ascending order, so erasing from the back keeps the rest
    // valid: erasing 1 before 4 would shift the element at 4 to 3.
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
        node.erase(static_cast<size_t>(*it));
    node.push_back(std::move(entry));
    return Step::Write;
}

}  // namespace Leaderboard
