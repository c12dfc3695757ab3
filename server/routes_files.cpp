// Files of the data folder's files/ (promotion videos and pictures), streamed with their length and
// single byte ranges.
#include <filesystem>

#include "app.h"

namespace Server {
namespace {

namespace fs = std::filesystem;

std::string ContentType(const fs::path& file) {
    std::string ext = file.extension().string();
    // Lowercasing lets "A.PNG" match ".png"; the cast to unsigned char is needed because tolower
    // is undefined for negative values.
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".mp4") return "video/mp4";
    if (ext == ".webm") return "video/webm";
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain";
    return "application/octet-stream";
}

// Each segment is a plain name: no empty segment, no "." or "..", nothing hidden, no backslash.
bool SafeName(const std::string& name) {
    if (name.empty() || name.size() > 255 * 4) return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" the second pass starts at 2,
    // the end of the string, finds an empty part and refuses the name.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part[0] == '.' || part.size() > 255) return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == '\\' || c == 0x7f) return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

// "bytes=A-B", "bytes=A-", "bytes=-N" against a file of `size` bytes. Nothing for a header to ignore
// (absent, several ranges, another unit); {size, 0} for one that cannot be satisfied.
std::optional<std::pair<uint64_t, uint64_t>> ParseRange(const std::string& header, uint64_t size) {
    const std::string unit = "bytes=";
    if (header.rfind(unit, 0) != 0) return std::nullopt;
    std::string spec = header.substr(unit.size());
    if (spec.find(',') != std::string::npos) return std::nullopt;  // several ranges: send it all
    auto dash = spec.find('-');
    if (dash == std::string::npos) return std::nullopt;
    // Digits only, so a sign or a space makes the header ignored; at most 18 digits always fit in
    // 64 bits, so stoull cannot throw.
    auto number = [](const std::string& s) -> std::optional<uint64_t> {
        if (s.empty() || s.size() > 18) return std::nullopt;
        for (char c : s)
            if (c < '0' || c > '9') return std::nullopt;
        return std::stoull(s);
    };
    std::string first = spec.substr(0, dash), last = spec.substr(dash + 1);
    if (first.empty()) {
        auto n = number(last);
        if (!n) return std::nullopt;
        if (*n == 0 || size == 0) return std::pair<uint64_t, uint64_t>{size, 0};
        // A suffix longer than the file means the whole file: with size 1000, "-200" gives {800,
        // 200} and "-5000" gives {0, 1000}.
        uint64_t len = std::min(*n, size);
        return std::pair<uint64_t, uint64_t>{size - len, len};
    }
    auto a = number(first);
    if (!a) return std::nullopt;
    // For an open range the end is first set to the start, just to pass the order check below. The
    // real end, size - 1, is filled in only after the start is known to lie inside the file, so
    // size is at least 1 and the subtraction cannot wrap.
    std::optional<uint64_t> b = last.empty() ? std::optional<uint64_t>(*a) : number(last);
    if (!b || *b < *a) return std::nullopt;
    if (*a >= size) return std::pair<uint64_t, uint64_t>{size, 0};
    if (last.empty()) b = size - 1;
    // Both ends are inclusive, hence the + 1, and an end past the file is cut to its last byte:
    // "900-2000" of 1000 bytes gives {900, 100}.
    return std::pair<uint64_t, uint64_t>{*a, std::min(*b, size - 1) - *a + 1};
}

void RegisterFileRoutes(App& app) {
    app.AddRoute("GET", "/files/", [](App& app, const HttpRequest& request, const std::string& name) {
        if (!SafeName(name)) return Error(400, "not a file name");
        std::error_code ec;
        fs::path root = fs::weakly_canonical(fs::path(app.options().dataDir) / "files", ec);
        // Links are resolved in both paths before they are compared, so the check below sees where
        // the file really lies.
        fs::path file = fs::weakly_canonical(root / name, ec);
        // A link inside files/ must not lead out of it.
        auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        // The file is under the root only if every component of the root was matched. Comparing
        // components rather than text keeps a sibling such as "files2" from passing as "files".
        if (ec || rootEnd != root.end() || !fs::is_regular_file(file, ec)) return Error(404, "no such file");
        uint64_t size = fs::file_size(file, ec);
        if (ec) return Error(404, "no such file");
        HttpResponse r;
        r.contentType = ContentType(file);
        r.headers["Accept-Ranges"] = "bytes";
        // The slice starts as the whole file with the default status; only a usable range narrows
        // it and turns the answer into a 206.
        FileSlice slice{file.string(), 0, size};
        if (auto range = ParseRange(request.Header("range"), size)) {
            // Zero length is ParseRange's mark for a range that cannot be met, such as any range
            // on an empty file; handling it here also keeps the end computed below from falling
            // before the start.
            if (range->second == 0) {
                HttpResponse refused = Error(416, "range not satisfiable");
                refused.headers["Content-Range"] = "bytes */" + std::to_string(size);
                return refused;
            }
            r.status = 206;
            slice.offset = range->first;
            slice.length = range->second;
            // The header names the last byte, not the length: offset 900 and length 100 of 1000
            // bytes give "bytes 900-999/1000".
            r.headers["Content-Range"] = "bytes " + std::to_string(range->first) + "-" +
                                         std::to_string(range->first + range->second - 1) + "/" +
                                         std::to_string(size);
        }
        r.file = slice;
        return r;
    });
}

}  // namespace Server
