// The community links and the whole services path in the game executable: a headless script
// against a real tumbloo-server opens the maker's pages, shares a screenshot and reads the dump.
#include <gtest/gtest.h>

#include <sstream>

#include "online_fixture.h"
#include "platform/files.h"

using json = nlohmann::json;

TEST_F(OnlineGame, TheExecutableOpensThePagesSharesAndDumpsWhatItDid) {
    StartServer(R"({"levelconditional": 21, "timeIntersitialDefault": 120})");
    std::string script = dataDir_->File("script.txt");
    ASSERT_TRUE(Files::WriteAtomic(script, R"(set tut string tut
wait 5
sync
wait 0.1
tap settings
wait 1
tap facebook
tap instagram
tap moregames
tap setting-close
wait 1
tap share
wait 0.1
sync
wait 0.1
tap share-copy
dump
screenshot share.png
)"));
    std::string data = dataDir_->File("data");
    ExeResult r = RunExe({"--headless", "--data-dir", data, "--server", ServerUrl(), "--script", script},
                         dataDir_->path());
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    json d = json::parse(line);
    EXPECT_EQ(d["opened"], json::parse(R"(["https://www.facebook.com/korvaneplay",
                                           "https://www.instagram.com/korvaneplay",
                                           "https://play.google.com/store/apps/developer?id=Korvane+Play"])"));
    // The threshold is not checked here: the game controller's 17 replaces it when the record came
    // during the loading screen, which the network decides.
    EXPECT_EQ(d["remote"]["source"], "remote");
    EXPECT_EQ(d["remote"]["timeIntersitialDefault"], 120.0);
    EXPECT_EQ(d["store"]["myCountry"], "FR-France");
    EXPECT_TRUE(d["panels"]["share"]);
    EXPECT_EQ(d["shared"]["file"], data + "/cache/shared img.png");
    EXPECT_EQ(d["shared"]["text"], "Tumbloo");
    EXPECT_TRUE(d["shared"]["copied"]);
    EXPECT_TRUE(Files::Exists(data + "/cache/shared img.png"));
    EXPECT_TRUE(Files::Exists(dataDir_->File("share.png")));
}
