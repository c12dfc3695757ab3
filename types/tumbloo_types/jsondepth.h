// How deeply a JSON text nests, counted before a parser sees it: a deeply nested input would
// otherwise cost stack in the parser. The game and the server both take JSON from outside.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace Json {

// True when `text` opens more than `limit` arrays or objects inside each other (strings aside).
bool NestedDeeperThan(std::string_view text, size_t limit);

// The value of `text`, or a discarded value when it is not JSON or nests deeper than `limit`
// (`tooDeep` says which).
nlohmann::json ParseWithin(std::string_view text, size_t limit, bool* tooDeep = nullptr);

// The deepest answer the game takes from its server (whose nodes nest at most 32 deep): a value
// nested far deeper would run out of stack where it is copied or written out.
inline constexpr size_t kMaxAnswerDepth = 64;

}  // namespace Json
