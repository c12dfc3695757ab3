/*
 * Percent-encodes text for use in a URL path, one segment at a time or a whole path with its
 * slashes kept as separators.
 */
#include "platform/net/url.h"

#include <cctype>

namespace Net {

std::string EscapePathSegment(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // High four bits first, then the low four: a slash (0x2F) becomes %2F.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // "." and ".." stay literal above; as whole segments they would walk the path.
    if (out == "." || out == "..") out = out == "." ? "%2E" : "%2E%2E";
    return out;
}

std::string EscapePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // `a//b/` gives `a/b`, since a separator is written just between non-empty segments.
        if (end > start) {
            if (!out.empty()) out += '/';
            out += EscapePathSegment(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

}  // namespace Net
