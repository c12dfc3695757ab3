// The cache file "/TumblooData.fun": its bytes against a record built by hand, and damaged or foreign
// files that must read as no record without crashing or reading past what is there.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "leaderboard/characterdata.h"
#include "support/fixture.h"

namespace {

std::string Int32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return s;
}

// The serialization header, the string record of `text` with its 7-bit length as given, the end.
std::string Record(const std::string& text, const std::string& length) {
    return std::string(1, '\x00') + Int32(1) + Int32(-1) + Int32(1) + Int32(0) + '\x06' + Int32(1) + length +
           text + '\x0b';
}

TEST(CacheFile, BytesAreTheHeaderTheStringRecordAndTheEndRecord) {
    struct Case {
        std::string list;
        std::string text;    // the record's JSON as the writer gives it
        std::string length;  // 7-bit encoded
    } cases[] = {
        {"", R"({"LeaderBoardCampain":""})", "\x19"},
        {R"([{"ID":"a","n":"Ann","c":"FR-France","f":null,"s":40}])",
         R"({"LeaderBoardCampain":"[{\"ID\":\"a\",\"n\":\"Ann\",\"c\":\"FR-France\",\"f\":null,\"s\":40}]"})",
         "\x5f"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.text.size(), static_cast<unsigned char>(c.length[0]));
        EXPECT_EQ(CacheFile::Encode({c.list}), Record(c.text, c.length)) << c.list;
        auto back = CacheFile::Decode(Record(c.text, c.length));
        ASSERT_TRUE(back) << c.list;
        EXPECT_EQ(back->LeaderBoardCampain, c.list);
    }
}

TEST(CacheFile, ALongListTakesAMultiByteLength) {
    std::string list = "[" + std::string(300, ' ') + "]";  // the record text is 327 bytes
    std::string text = R"({"LeaderBoardCampain":")" + list + R"("})";
    ASSERT_EQ(text.size(), 327u);
    // 327 = 0b10'1000111: low seven bits with the high bit set, then the rest.
    EXPECT_EQ(CacheFile::Encode({list}), Record(text, "\xc7\x02"));
    EXPECT_EQ(CacheFile::Decode(Record(text, "\xc7\x02"))->LeaderBoardCampain, list);
}

TEST(CacheFile, DamagedOrForeignBytesAreNoRecord) {
    const std::string good = CacheFile::Encode({"[]"});
    std::string wrongVersion = good;
    wrongVersion[13] = '\x01';
    std::string wrongType = good;
    wrongType[17] = '\x07';
    const std::string text = R"({"LeaderBoardCampain":"[]"})";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 9)},
        {"cut in the text", good.substr(0, good.size() - 5)},
        {"no end record", good.substr(0, good.size() - 1)},
        {"bytes after the end", good + "x"},
        {"another version", wrongVersion},
        {"another record type", wrongType},
        {"a length past the end", Record(text, "\x7f")},
        {"a length of five continued bytes", Record(text, "\xff\xff\xff\xff\xff")},
        {"a length over 2^31", Record(text, "\xff\xff\xff\xff\x0f")},
        {"text that is not JSON", Record("[{", "\x02")},
        {"JSON that is not a record", Record("[]", "\x02")},
        {"a record without the list", Record("{}", "\x02")},
        {"a list that is not text", Record(R"({"LeaderBoardCampain":[]})", "\x19")},
        {"a JSON file", R"({"LeaderBoardCampain":"[]"})"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(CacheFile::Decode(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(CacheFile, SavedFilesReadBackAndTooLongOnesAreNotRead) {
    TempDir dir;
    const std::string path = dir.File("TumblooData.fun");
    EXPECT_FALSE(CacheFile::Load(path));
    ASSERT_TRUE(CacheFile::Save({R"([{"ID":"a"}])"}, path));
    EXPECT_EQ(CacheFile::Load(path)->LeaderBoardCampain, R"([{"ID":"a"}])");

    std::ofstream(path, std::ios::binary)
        << CacheFile::Encode({"[]"}) << std::string(CacheFile::kMaxBytes, ' ');
    std::string why;
    EXPECT_FALSE(CacheFile::Load(path, &why));
    EXPECT_NE(why.find("too long"), std::string::npos) << why;
}

}  // namespace
