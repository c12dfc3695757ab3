// Pictures of the leaderboard for docs/screens/, drawn from a real server's list: rows with flags
// and the own row, and the name entry a new player meets. Only on request:
//   TUMBLOO_SCREENS_DIR=docs/screens build/tests_leaderboard --gtest_filter='LeaderboardScreens.*'
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/script.h"
#include "board/gamecontroll.h"
#include "leaderboard/bridgeleaderboard.h"
#include "online.h"
#include "platform/sdl/sdl_renderer.h"
#include "services/bridgecontroller.h"
#include "support/fixture.h"

namespace {

TEST(LeaderboardScreens, TheListWithFlagsAndTheNameEntry) {
    const char* out = std::getenv("TUMBLOO_SCREENS_DIR");
    if (!out) GTEST_SKIP() << "set TUMBLOO_SCREENS_DIR to draw the pictures";
    ServerTest::TempDir serverDir;
    ServerTest::ServerProcess server;
    ASSERT_TRUE(server.Start({"--data-dir", serverDir.path.string(), "--verify", "off"}));
    struct Other {
        const char* name;
        const char* country;
        int score;
    } others[] = {
        {"Mika", "FI-Finland", 2410},       {"Léa", "FR-France", 1985},
        {"Kenji", "JP-Japan", 1870},        {"Ana Beatriz", "BR-Brazil", 1544},
        {"Jonas", "DE-Germany", 1320},      {"Priya", "IN-India", 1190},
        {"Sam", "US-United States", 1012},  {"Chloé", "CA-Canada", 870},
        {"Minji", "KR-South Korea", 655},   {"Giulia", "IT-Italy", 540},
        {"Olu", "NG-Nigeria", 402},         {"Sofía", "ES-Spain", 388},
        {"Noah", "GB-United Kingdom", 251}, {"Zanele", "ZA-South Africa", 97},
    };
    for (const auto& o : others)
        ASSERT_FALSE(Online::SeedPlayer(server.port(), o.name, o.country, o.score).empty());

    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(renderer) << error;

    // A player with a name and a best of 1200: the list comes with its first transaction.
    TempDir dir;
    auto game = std::make_unique<Online::Game>(server.port(), dir);
    Session& s = game->Run();
    auto& store = s.rt().store();
    store.SetString("tut", "tut");
    store.SetString("myCountry", "NL-Netherlands");
    store.SetString("isFirstRunLeaderBoard", "true");
    store.SetString("MyName", "You");
    store.SetString("RandomName", "You");
    s.StartGamePlay();
    s.Advance(3.5);
    Gamecontroll::instance->Score = 1200;
    Gamecontroll::instance->GameOverFull();
    ASSERT_TRUE(game->Pump());
    KorvanePlay::Bridge::BridgeController::instance->ShowLeaderBoard();
    s.Advance(0.5);
    ASSERT_TRUE(renderer->SavePng(s.rt().BuildFrame(), std::string(out) + "/leaderboard.png", &error))
        << error;
    game.reset();  // one game at a time: the controllers are single instances

    // A new player opening the list for the first time chooses a name first.
    TempDir fresh;
    Online::Game newcomer(server.port(), fresh);
    Session& n = newcomer.Run();
    n.rt().store().SetString("tut", "tut");
    n.rt().store().SetString("myCountry", "FR-France");
    n.StartGamePlay();
    n.Advance(3.5);
    ASSERT_TRUE(newcomer.Pump());
    ASSERT_TRUE(TapNamed(n, "leaderboard-open"));
    n.Advance(0.5);
    ASSERT_TRUE(TapNamed(n, "name-input"));
    n.rt().ui.TypeText("Zo\xc3\xab");
    n.Advance(0.1);
    ASSERT_TRUE(renderer->SavePng(n.rt().BuildFrame(), std::string(out) + "/name-entry.png", &error))
        << error;
}

}  // namespace
