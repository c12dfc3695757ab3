// The leaderboard from a headless script, as the command line drives it: its controls by name, the
// name typed into the field, and the dump members.
#include <gtest/gtest.h>

#include <fstream>

#include "support/fixture.h"

namespace {

using json = nlohmann::json;

TEST(LeaderboardScript, ANewPlayerOpensTheListTypesANameAndConfirmsIt) {
    TempDir work, data;
    std::ofstream(work.File("s.txt")) << "set tut string tut\nset myCountry string FR-France\n"
                                         "wait 3.5\ntap leaderboard-open\nwait 0.5\ndump\n"
                                         "type name-input   Ann\ntap name-confirm\nwait 0.2\ndump\n";
    // Nothing answers on the discard port: the game plays offline.
    ExeResult r = RunExe({"--headless", "--data-dir", data.path(), "--server", "http://127.0.0.1:9",
                          "--script", work.File("s.txt")},
                         work.path());
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = DumpLines(r.out);
    ASSERT_EQ(d.size(), 2u) << r.out;
    EXPECT_TRUE(d[0]["panels"]["leaderboard"]);
    EXPECT_TRUE(d[0]["panels"]["createname"]);
    EXPECT_EQ(d[0]["leaderboard"]["rows"], json::array());
    EXPECT_EQ(d[0]["leaderboard"]["me"]["rank"], "-");
    EXPECT_EQ(d[0]["store"]["isFirstRunLeaderBoard"], "true");

    EXPECT_FALSE(d[1]["panels"]["createname"]);
    EXPECT_TRUE(d[1]["panels"]["leaderboard"]);
    EXPECT_EQ(d[1]["store"]["MyName"], "Ann");
    EXPECT_EQ(d[1]["store"]["RandomName"], "Ann");
    EXPECT_EQ(d[1]["leaderboard"]["me"]["name"], "Ann");
    for (const char* key : {"name", "country", "score", "ID"})
        EXPECT_TRUE(d[1]["myInfo"].contains(key)) << key;
}

}  // namespace
