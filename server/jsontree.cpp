/*
 * Reads and edits a JSON tree by path. A path is split into checked keys, which are then followed
 * from the root, by name in an object and by index in a list. Failures come back as an empty
 * optional with a reason in the caller's error string, except when reading a value, where a
 * missing one is simply null. An edit works on a root taken by value and returns it, so a refused
 * edit cannot leave a half-changed tree with a caller that passed a copy.
 */
#include "jsontree.h"

#include <cctype>
#include <charconv>

#include "tumbloo_types/jsondepth.h"

namespace Server {

std::optional<std::vector<std::string>> SplitDbPath(const std::string& path, std::string* error) {
    std::vector<std::string> keys;
    size_t start = 0;
    // The <= lets a trailing slash yield one more, empty key: for "a/" start becomes 2, the size,
    // and the path is refused. An empty path is refused the same way.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string key = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (key.empty() || key.size() > 128) {
            *error = "a database path is made of 1 to 128 character names separated by '/'";
            return std::nullopt;
        }
        for (unsigned char c : key)
            if (!std::isalnum(c) && c != '-' && c != '_') {
                *error = "database names use only letters, digits, '-' and '_'";
                return std::nullopt;
            }
        keys.push_back(std::move(key));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (keys.size() > kMaxJsonDepth) {
        *error = "a database path is at most " + std::to_string(kMaxJsonDepth) + " names deep";
        return std::nullopt;
    }
    return keys;
}

std::optional<nlohmann::json> ParseBounded(const std::string& text, std::string* error) {
    bool deep = false;
    auto value = Json::ParseWithin(text, kMaxJsonDepth, &deep);
    // A body of plain null is valid JSON and is returned as a null value, which is not the same as
    // the empty optional.
    if (value.is_discarded()) {
        *error =
            deep ? "JSON nested deeper than " + std::to_string(kMaxJsonDepth) : "the body is not valid JSON";
        return std::nullopt;
    }
    return value;
}

namespace {

// Digits must fill the whole key: "3x", "-1" and a number too large for size_t give nothing, while
// "03" reads as 3.
std::optional<size_t> Index(const std::string& key) {
    size_t i = 0;
    auto r = std::from_chars(key.data(), key.data() + key.size(), i);
    if (r.ec != std::errc() || r.ptr != key.data() + key.size()) return std::nullopt;
    return i;
}

}  // namespace

nlohmann::json ValueAt(const nlohmann::json& root, const std::vector<std::string>& keys) {
    const nlohmann::json* at = &root;
    for (const auto& key : keys) {
        if (at->is_object()) {
            auto it = at->find(key);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            auto i = Index(key);
            if (!i || *i >= at->size()) return nullptr;
            at = &(*at)[*i];
        } else {
            return nullptr;
        }
    }
    return *at;
}

std::optional<nlohmann::json> WithValueAt(nlohmann::json root, const std::vector<std::string>& keys,
                                          nlohmann::json value, std::string* error) {
    if (keys.empty()) return value;
    nlohmann::json* at = &root;
    for (size_t k = 0; k + 1 < keys.size(); ++k) {
        const auto& key = keys[k];
        // operator[] below creates a missing key as null, and the next round turns that null into
        // an object. Numeric keys do not create lists: setting a/0 to 5 in {} gives {"a":{"0":5}}.
        if (at->is_null()) *at = nlohmann::json::object();
        if (at->is_object()) {
            at = &(*at)[key];
        } else if (at->is_array()) {
            auto i = Index(key);
            if (!i || *i >= at->size()) {
                *error = "no element " + key + " in the list at that path";
                return std::nullopt;
            }
            at = &(*at)[*i];
        } else {
            *error = "the path runs through a value that holds no children";
            return std::nullopt;
        }
    }
    const auto& last = keys.back();
    if (at->is_null()) *at = nlohmann::json::object();
    if (at->is_object()) {
        if (value.is_null())
            at->erase(last);
        else
            (*at)[last] = std::move(value);
    } else if (at->is_array()) {
        auto i = Index(last);
        // An index equal to the size appends: in [7,8] index 2 adds an element and 3 is refused.
        // Removing at 2 is refused too, as nothing is there.
        if (!i || *i > at->size() || (*i == at->size() && value.is_null())) {
            *error = "no element " + last + " in the list at that path";
            return std::nullopt;
        }
        // Erasing moves the later elements down by one, so their paths change.
        if (value.is_null())
            at->erase(*i);
        else if (*i == at->size())
            at->push_back(std::move(value));
        else
            (*at)[*i] = std::move(value);
    } else {
        *error = "the path runs through a value that holds no children";
        return std::nullopt;
    }
    return root;
}

// Recurses to the deepest child. In {"a":[1]} the number gives 0, the list 1 and the object 2; an
// empty container still counts as 1.
size_t Depth(const nlohmann::json& value) {
    size_t deepest = 0;
    if (value.is_structured())
        for (const auto& child : value)
            deepest = std::max(deepest, Depth(child) + 1);
    else
        return 0;
    return std::max<size_t>(deepest, 1);
}

}  // namespace Server
