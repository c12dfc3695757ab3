#include "tumbloo_types/leaderboard.h"

namespace Leaderboard {

std::optional<size_t> Utf8Length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > text.size()) return std::nullopt;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return std::nullopt;
        i += len;
        ++count;
    }
    return count;
}

namespace {

bool HasControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f) return true;
    }
    return false;
}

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
    if (id->get_ref<const std::string&>().empty()) return "\"ID\" must not be empty";
    if (auto p = TextProblem(*n, "n", kMaxNameLength)) return p;
    if (auto p = TextProblem(*c, "c", 128)) return p;
    if (f)
        if (auto p = TextProblem(*f, "f", 128)) return p;
    const auto& s = *score;
    if (!s.is_number_integer()) return "\"s\" must be a whole number";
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

}  // namespace Leaderboard
