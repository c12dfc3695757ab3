// Paths into the JSON tree of /db and the bounded JSON reader for request bodies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Server {

inline constexpr size_t kMaxJsonDepth = 32;

// "LeaderBoard/3/n" -> {"LeaderBoard", "3", "n"}. Nothing for an empty path, an empty segment, or a
// segment with characters outside letters, digits, '-' and '_' (keys stay plain so stored data and
// logs never carry odd bytes).
std::optional<std::vector<std::string>> SplitDbPath(const std::string& path, std::string* error);

// Parses `text` as one JSON value nested at most kMaxJsonDepth deep; nothing, with a reason, otherwise.
std::optional<nlohmann::json> ParseBounded(const std::string& text, std::string* error);

// The value at `keys` under `root` (null when absent). Array elements are addressed by index.
nlohmann::json ValueAt(const nlohmann::json& root, const std::vector<std::string>& keys);
// `root` with the value at `keys` replaced by `value` (objects are created on the way; a null value
// removes the key). Nothing, with a reason, when the path runs through a value that is not a container
// or past the end of an array.
std::optional<nlohmann::json> WithValueAt(nlohmann::json root, const std::vector<std::string>& keys,
                                          nlohmann::json value, std::string* error);

// Nesting depth of a parsed value (a scalar is 0).
size_t Depth(const nlohmann::json& value);

}  // namespace Server
