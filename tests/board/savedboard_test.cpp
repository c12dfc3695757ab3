#include <gtest/gtest.h>

#include "board/savedboard.h"

TEST(SavedBoardTest, WritesIndentedMembersInRecordOrder) {
    Ballclone rec;
    rec.balls = {{3, 0, 1}, {12, 4, 7}};
    std::string text = SavedBoard::Write(rec);
    EXPECT_TRUE(text.starts_with("{\n    \"balls\": [\n        {\n            \"IDBall\": 3,\n")) << text;
    size_t a = text.find("\"IDBall\""), b = text.find("\"IDColum\""), c = text.find("\"IDrow\"");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(SavedBoard::Read(text), rec.balls);
}

TEST(SavedBoardTest, ReadingIsTolerantAndKeepsWhatCameBeforeAFault) {
    struct Case {
        const char* text;
        std::vector<DataBall> expected;
        bool error;
    } cases[] = {
        {R"({"balls":[]})", {}, false},
        {R"({})", {}, false},                                 // no "balls": no records
        {R"({"balls":[{"IDBall":5}]})", {{5, 0, 0}}, false},  // absent members read 0
        {R"({ "balls" : [ {"IDrow":2,"IDColum":1,"IDBall":3} ] })", {{3, 1, 2}}, false},
        {R"({"balls":[{"IDBall":2,"IDColum":1,"IDrow":1},{"IDBall":"x"}]})", {{2, 1, 1}}, true},
        {R"({"balls":[{"IDBall":2,"IDColum":1,"IDrow":1},7]})", {{2, 1, 1}}, true},
        {R"({"balls":{"IDBall":1}})", {}, true},
        {R"({"balls":[{"IDBall":99999999999}]})", {}, true},
        {"", {}, true},
        {"{\"balls\":[{\"IDBall\":1,", {}, true},  // cut off mid-write
        {"[1,2]", {}, true},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(SavedBoard::Read(c.text, &error), c.expected) << c.text;
        EXPECT_EQ(!error.empty(), c.error) << c.text;
    }
}
