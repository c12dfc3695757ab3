/*
 * Checks the text form of a saved board without starting a game: writing records and reading them
 * back, reading damaged text as far as it goes, and judging whether a list of records makes a
 * playable board. Read and Problem are separate steps: a record without a row comes back from Read
 * as row 0 with no error, and the order of rows is judged by Problem alone.
 */
#include <gtest/gtest.h>

#include "board/savedboard.h"

TEST(SavedBoardTest, WritesIndentedMembersInRecordOrder) {
    Ballclone rec;
    // The fields are number, column, row: {12, 4, 7} is a 12 at row 7 of column 4. Columns count
    // from 0, rows from 1.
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
        // Declared inside the loop so that a message from one case cannot count for the next.
        std::string error;
        EXPECT_EQ(SavedBoard::Read(c.text, &error), c.expected) << c.text;
        EXPECT_EQ(!error.empty(), c.error) << c.text;
    }
}

TEST(SavedBoardTest, ProblemNamesEveryBoardTheGameCannotBeIn) {
    std::vector<DataBall> seven;
    for (int r = 1; r <= 7; ++r)
        seven.push_back({r, 2, r});
    // Row 8 carries on the unbroken rows 1 to 7, so capacity is the one rule this board breaks.
    std::vector<DataBall> eight = seven;
    eight.push_back({9, 2, 8});
    struct Case {
        std::vector<DataBall> board;
        const char* problem;  // what the message starts with, "" when the board is fine
    } cases[] = {
        {{}, ""},
        {{{3, 0, 1}, {2, 3, 1}, {4, 0, 2}}, ""},  // columns may interleave
        {seven, ""},
        {{{3, 0, 2}}, "rows out of order"},
        {{{3, 0, 1}, {4, 0, 1}}, "rows out of order"},  // the absorbed ball written beside its merge
        {{{4, 0, 2}, {3, 0, 1}}, "rows out of order"},
        {eight, "a column over capacity"},
        {{{0, 0, 1}}, "a number out of range"},
        {{{65, 0, 1}}, "a number out of range"},
        {{{3, 5, 1}}, "no such column"},
        {{{3, -1, 1}}, "no such column"},
    };
    for (const auto& c : cases) {
        // Five columns of seven rows: column 5 is already outside, and seven balls still fit.
        std::string p = SavedBoard::Problem(c.board, {5, 7});
        // For a fine board the expected prefix is empty and matches whatever comes back, so the
        // next check is the one that demands an empty message.
        EXPECT_EQ(p.substr(0, std::string(c.problem).size()), c.problem) << p;
        EXPECT_EQ(p.empty(), std::string(c.problem).empty()) << p;
    }
}
