/*
 * Guards the JSON parser with one loop over the raw characters, which needs no recursion and stops
 * at the first bracket past the limit.
 */
#include "tumbloo_types/jsondepth.h"

namespace Json {

bool NestedDeeperThan(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With limit 1, "[[" stops at the second bracket, as depth 2 is over 1.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test above keeps stray closers from wrapping the unsigned count.
            --depth;
        }
    }
    return false;
}

nlohmann::json ParseWithin(std::string_view text, size_t limit, bool* tooDeep) {
    const bool deep = NestedDeeperThan(text, limit);
    if (tooDeep) *tooDeep = deep;
    if (deep) return nlohmann::json(nlohmann::json::value_t::discarded);
    // Exceptions are off, so a syntax error also gives a discarded value.
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace Json
