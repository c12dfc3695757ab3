// The address of tumbloo-server that the game talks to (--server).
#pragma once

#include <optional>
#include <string>

namespace Net {

inline constexpr const char* kDefaultServer = "http://127.0.0.1:8787";

// An http or https base address with a host, an optional port and an optional path prefix; returned
// without a trailing '/', so routes are appended as base + "/db/LeaderBoard". Nothing when unusable,
// with the reason in `error`.
std::optional<std::string> ParseServerUrl(const std::string& url, std::string* error);

}  // namespace Net
