/*
 * Stores the leaderboard cache as one JSON string inside a small binary frame and reads it back.
 * Encode writes a 17-byte header, a string record with its length and text, and an end byte;
 * Decode walks the same order through Reader and refuses any departure from that frame. Save and
 * Load put these two on a file, and a failed load gives a reason instead of a record.
 */
#include "leaderboard/characterdata.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace CacheFile {
namespace {

// The byte that opens each record. Encode writes these and the numbers below and Decode demands
// them, so changing one makes stored files unreadable.
constexpr uint8_t kHeaderRecord = 0, kStringRecord = 6, kEndRecord = 11;
constexpr int32_t kRootId = 1, kHeaderId = -1, kMajor = 1, kMinor = 0, kObjectId = 1;

// Lowest byte first, whatever the machine's own order: 1 becomes 01 00 00 00 and -1 becomes ff ff
// ff ff.
void PutInt32(std::string& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

// Reads what the bytes hold and never more than they hold: every length is checked against what is
// left before anything is taken.
class Reader {
  public:
    // Keeps a reference, so the string must outlive the reader.
    explicit Reader(const std::string& bytes) : b_(bytes) {}
    // Cannot wrap below zero, since at_ moves only after a check against this value.
    size_t left() const { return b_.size() - at_; }
    bool Byte(uint8_t* v) {
        if (left() < 1) return false;
        *v = static_cast<uint8_t>(b_[at_++]);
        return true;
    }
    bool Int32(int32_t* v) {
        if (left() < 4) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(static_cast<uint8_t>(b_[at_ + i])) << (8 * i);
        at_ += 4;
        *v = static_cast<int32_t>(u);
        return true;
    }
    // A 7-bit encoded length: at most five bytes, at most 2^31 - 1.
    bool Length(size_t* v) {
        // Five groups of seven bits make 35, more than 32 bits hold, so the sum is kept in 64 and
        // compared with the limit. The bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300.
        uint64_t n = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t part = 0;
            if (!Byte(&part)) return false;
            n |= static_cast<uint64_t>(part & 0x7f) << shift;
            if (!(part & 0x80)) {
                if (n > 0x7fffffffu) return false;
                *v = static_cast<size_t>(n);
                return true;
            }
        }
        // The fifth byte still announced another one.
        return false;
    }
    bool Text(size_t n, std::string* out) {
        // Tested before the copy, so a huge claimed length allocates nothing.
        if (left() < n) return false;
        out->assign(b_, at_, n);
        at_ += n;
        return true;
    }

  private:
    const std::string& b_;
    size_t at_ = 0;
};

}  // namespace

std::string Encode(const CharacterData& data) {
    nlohmann::ordered_json record;
    record["LeaderBoardCampain"] = data.LeaderBoardCampain;
    // dump throws on a string that is not valid UTF-8, so the caller must pass valid text.
    const std::string text = record.dump();

    std::string out;
    // The frame takes at most 28 bytes: 17 for the header, 5 before the length, up to 5 for it and
    // 1 at the end.
    out.reserve(text.size() + 32);
    out.push_back(static_cast<char>(kHeaderRecord));
    PutInt32(out, kRootId);
    PutInt32(out, kHeaderId);
    PutInt32(out, kMajor);
    PutInt32(out, kMinor);
    out.push_back(static_cast<char>(kStringRecord));
    PutInt32(out, kObjectId);
    // Seven bits at a time, lowest first, the high bit set while more follow: 200 becomes 0xC8
    // 0x01. A length of 0 still writes one byte.
    for (size_t n = text.size();; n >>= 7) {
        if (n < 0x80) {
            out.push_back(static_cast<char>(n));
            break;
        }
        out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    }
    out += text;
    out.push_back(static_cast<char>(kEndRecord));
    return out;
}

std::optional<CharacterData> Decode(const std::string& bytes, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<CharacterData> {
        if (why) *why = reason;
        return std::nullopt;
    };
    Reader r(bytes);
    uint8_t type = 0;
    int32_t root = 0, header = 0, major = 0, minor = 0, id = 0;
    // The reads run left to right in the order Encode wrote the fields, and `||` stops at the
    // first that fails.
    if (!r.Byte(&type) || type != kHeaderRecord || !r.Int32(&root) || !r.Int32(&header) || !r.Int32(&major) ||
        !r.Int32(&minor) || root != kRootId || header != kHeaderId || major != kMajor || minor != kMinor)
        return fail("no serialization header");
    if (!r.Byte(&type) || type != kStringRecord || !r.Int32(&id) || id != kObjectId)
        return fail("no string record");
    size_t length = 0;
    std::string text;
    if (!r.Length(&length) || !r.Text(length, &text)) return fail("the string is cut short");
    if (!r.Byte(&type) || type != kEndRecord) return fail("no end record");
    if (r.left() != 0) return fail("bytes after the end record");
    // With exceptions off, malformed text gives a discarded value, which is_object() below
    // rejects.
    auto record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("LeaderBoardCampain") ||
        !record["LeaderBoardCampain"].is_string())
        return fail("the string is not a cache record");
    return CharacterData{record["LeaderBoardCampain"].get<std::string>()};
}

bool Save(const CharacterData& data, const std::string& path, std::string* error) {
    // A killed process leaves the old file or the new one; a power cut may lose the newest, which
    // the next transaction writes again.
    return Files::WriteAtomic(path, Encode(data), error, false);
}

std::optional<CharacterData> Load(const std::string& path, std::string* why) {
    std::error_code ec;
    // The size is asked first, so an oversized file is never read into memory.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (why) *why = "no file";
        return std::nullopt;
    }
    if (size > kMaxBytes) {
        if (why) *why = "the file is too long to be a cache record";
        return std::nullopt;
    }
    auto bytes = Files::ReadAll(path);
    if (!bytes) {
        if (why) *why = "the file cannot be read";
        return std::nullopt;
    }
    return Decode(*bytes, why);
}

}  // namespace CacheFile
