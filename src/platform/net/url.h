// Building request addresses from outside text: every byte but the unreserved ones is
// percent-encoded, so a key or path from a document can never change which route is asked.
#pragma once

#include <string>

namespace Net {
std::string EscapePathSegment(const std::string& text);
// Each '/'-separated segment escaped on its own; empty segments are dropped.
std::string EscapePath(const std::string& path);
}  // namespace Net
