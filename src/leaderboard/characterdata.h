// The leaderboard's cache record and the bytes of its file, "/TumblooData.fun" in the data folder.
//
// The record is written as compact JSON ({"LeaderBoardCampain": "<the list's JSON text>"}) and that
// text is kept as one string object in the .NET binary record format, the form the file has always
// had: a serialization header record, a string record with a 7-bit encoded length, and the
// message-end record. Reading checks every byte of that frame, so a damaged file or one of another
// format is simply not a record.
#pragma once

#include <optional>
#include <string>

struct CharacterData {
    std::string LeaderBoardCampain;  // the list's JSON text
};

namespace CacheFile {
// A longer file is not ours: the list holds at most a few kilobytes.
inline constexpr size_t kMaxBytes = 1u << 20;

std::string Encode(const CharacterData& data);
// Nothing, with the reason in `why`, when `bytes` are not a whole record of this form.
std::optional<CharacterData> Decode(const std::string& bytes, std::string* why = nullptr);

// The file as a whole: written by replacing it atomically, read only when it is a record.
bool Save(const CharacterData& data, const std::string& path, std::string* error = nullptr);
std::optional<CharacterData> Load(const std::string& path, std::string* why = nullptr);
}  // namespace CacheFile
