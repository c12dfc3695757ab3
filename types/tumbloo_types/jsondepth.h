// How deeply a JSON text nests, counted before a parser sees it: a deeply nested input would
// otherwise cost stack in the parser. The game and the server both take JSON from outside.
#pragma once

#include <cstddef>
#include <string_view>

namespace Json {

// True when `text` opens more than `limit` arrays or objects inside each other (strings aside).
bool NestedDeeperThan(std::string_view text, size_t limit);

}  // namespace Json
