// The remote settings and the geolocation against a real tumbloo-server: what a document applies,
// what a document that leaves keys out keeps, the country stored on a first run, and the built-in
// settings when the network is away.
#include <gtest/gtest.h>

#include "board/gamecontroll.h"
#include "online_fixture.h"
#include "platform/log.h"
#include "services/bridgecontroller.h"
#include "services/ironcontroller.h"
#include "services/servicecontroller.h"

using KorvanePlayMobileAds::IronController;
using KorvanePlayMobileAds::ServiceController;
using json = nlohmann::ordered_json;

class RemoteSettings : public OnlineGame {
  protected:
    // A game past its first run, started against the server.
    void Play() {
        Make();
        rt().store().SetString("tut", "tut");
        StartGame();
    }
    // The retirement the next deal computes for a game whose highest number is 20.
    int RetiredAfterADealAt20() {
        Wait(3.5);  // the opening rows are down
        Gamecontroll::instance->MaxBallID = 20;
        Tap("deal");
        Wait(0.1);
        return State()["IDballdelete"];
    }
};

TEST_F(RemoteSettings, TheRemoteThresholdDecidesTheDealsRetirement) {
    struct Case {
        const char* settings;  // empty: the server holds no document
        const char* source;
        int levelconditional, retired;
    } cases[] = {
        // 20 is below 25: nothing retires (IDballdelete keeps its starting 1).
        {R"({"levelconditional": 25, "timeIntersitialDefault": 60, "firstTime": 0})", "remote", 25, 1},
        // No document: the game controller's 17 holds, and 20 - 17 numbers retire.
        {"", nullptr, 17, 3},
        // 3 would retire every number the pool holds, and each deal would be of 1s: 17 holds.
        {R"({"levelconditional": 3, "timeIntersitialDefault": 60})", "remote", 17, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        StartServer(c.settings);
        FreshData();
        Play();
        json remote = State()["remote"];
        EXPECT_EQ(remote["applied"], c.source != nullptr);
        EXPECT_EQ(remote["source"], c.source ? json(c.source) : json(nullptr));
        EXPECT_EQ(remote["levelconditional"], c.levelconditional);
        EXPECT_EQ(RetiredAfterADealAt20(), c.retired);
    }
}

TEST_F(RemoteSettings, ADocumentThatLeavesKeysOutKeepsTheValuesInForce) {
    StartServer(R"({"levelconditional": 25, "timeIntersitialDefault": 60, "firstTime": 1})");
    Play();
    ASSERT_EQ(State()["remote"], json::parse(R"({"applied": true, "source": "remote", "levelconditional": 25,
                                                 "timeIntersitialDefault": 60.0, "firstTime": 1})"));
    // The next launch gets a document with only the first-ad switch in it.
    SetSettings(R"({"firstTime": 0})");
    Play();
    json remote = State()["remote"];
    EXPECT_EQ(remote["source"], "remote");
    EXPECT_EQ(remote["firstTime"], 0);
    EXPECT_EQ(remote["timeIntersitialDefault"], 60.0) << "not an interstitial with no gap";
    EXPECT_EQ(remote["levelconditional"], 17) << "the game controller's threshold, not 0";
    EXPECT_EQ(IronController::TimeShowAdDefault(), 60.0f);
}

TEST_F(RemoteSettings, TheCountryIsStoredOnAFirstRunAndAKeptOneStays) {
    StartServer();
    struct Case {
        const char* stored;  // null: nothing stored yet
        const char* after;
    } cases[] = {
        {nullptr, "FR-France"},  // the server's country for a loopback caller
        {"", "FR-France"},       //
        {"FR", "FR-France"},     // two characters: a code alone is replaced
        {"DE-Germany", "DE-Germany"},
        {"ABC", "ABC"},  // three characters or more stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        FreshData();
        Make();
        if (c.stored) rt().store().SetString("myCountry", c.stored);
        StartGame();
        EXPECT_EQ(State()["store"]["myCountry"], c.after);
        EXPECT_EQ(ServiceController::instance->countryCode, "FR");
        EXPECT_EQ(ServiceController::instance->countryName, "France");
        EXPECT_FALSE(State()["remote"]["applied"]) << "the server holds no document and nothing failed";
    }
}

TEST_F(RemoteSettings, OfflineEveryPathFallsBackAndTheGamePlaysOn) {
    // Both ways of being offline: the network switched off, and a server that is not there.
    for (bool serverRunning : {true, false}) {
        SCOPED_TRACE(serverRunning ? "net off" : "no server");
        if (serverRunning)
            StartServer(R"({"levelconditional": 25})");
        else
            server_.reset();
        FreshData();
        Make();
        rt().store().SetString("tut", "tut");
        rt().store().SetString("myCountry", "DE");
        if (serverRunning) local_->SetOnline(false);  // as the script line `net off`
        Log::ClearRecent();
        StartGame();
        json d = State();
        // The geolocation failed: the built-in settings apply; the stored country is left alone.
        EXPECT_TRUE(Log::Contains("Could not download config file "));
        EXPECT_EQ(d["remote"], json::parse(R"({"applied": true, "source": "built-in", "levelconditional": 17,
                                               "timeIntersitialDefault": 180.0, "firstTime": 0})"));
        EXPECT_EQ(d["store"]["myCountry"], "DE");
        // The remote fetch failed: no remote record in this run.
        EXPECT_TRUE(Log::Contains("Fetch encountered an error."));
        EXPECT_TRUE(Log::Contains("Fetch failed for unknown reason"));
        // The game plays on: the opening rows fell, and a deal brings more.
        Wait(3.5);
        auto total = [&] {
            size_t n = 0;
            json now = State();
            for (auto& col : now["columns"])
                n += col.size();
            return n;
        };
        size_t before = total();
        EXPECT_GT(before, 5u);
        Tap("deal");
        Wait(2.0);
        EXPECT_GT(total(), before);
        EXPECT_EQ(State()["flags"]["lost"], false);
    }
}
