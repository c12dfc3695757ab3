/*
 * Checks a server address step by step and returns it as a base for routes, or writes the first
 * failed check to `error`, which must not be null.
 */
#include "platform/net/serverurl.h"

#include <cctype>

namespace Net {

std::optional<std::string> ParseServerUrl(const std::string& url, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        *error = "--server needs an http:// or https:// address such as " + std::string(kDefaultServer) +
                 " (" + why + "), not '" + url + "'";
        return std::nullopt;
    };
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return fail("no scheme");
    std::string scheme = url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https") return fail("scheme " + scheme);
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7f) return fail("spaces or control characters");
    size_t hostBegin = schemeEnd + 3;
    size_t pathBegin = url.find_first_of("/?#", hostBegin);
    std::string authority =
        url.substr(hostBegin, pathBegin == std::string::npos ? std::string::npos : pathBegin - hostBegin);
    if (authority.find('@') != std::string::npos) return fail("user names do not belong in it");
    std::string host = authority;
    size_t colon = authority.rfind(':');
    // In `[a::b]` the last colon has a `]` after it, so it belongs to the host and starts no port;
    // in `[a::b]:80` none follows and 80 is the port.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        std::string port = authority.substr(colon + 1);
        host = authority.substr(0, colon);
        // At most five characters, so stoi below cannot overflow.
        if (port.empty() || port.size() > 5) return fail("bad port");
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return fail("bad port");
        if (std::stoi(port) < 1 || std::stoi(port) > 65535) return fail("bad port");
    }
    if (host.empty()) return fail("no host");
    if (pathBegin != std::string::npos && url[pathBegin] != '/') return fail("no query or fragment");
    std::string base = url;
    // The bound keeps the host whole: `/api//` after it becomes `/api`, and a lone `/` goes away.
    while (base.size() > hostBegin + authority.size() && base.back() == '/')
        base.pop_back();
    return base;
}

}  // namespace Net
