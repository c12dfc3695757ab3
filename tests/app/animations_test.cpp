// UI animations by id: one table names every id and the unit that registers it; registering or
// playing an id that is not there is a logged error. The test walks both screens and the flows
// that play animations.
#include <gtest/gtest.h>

#include <set>

#include "board/gamecontroll.h"
#include "layout/animations.h"
#include "layout/units.h"
#include "platform/log.h"
#include "support/fixture.h"
#include "themes/settingpanel.h"

namespace {
std::vector<std::string> AnimationErrors() {
    std::vector<std::string> out;
    for (const auto& l : Log::Recent())
        if (l.text.rfind("UI animation '", 0) == 0) out.push_back(l.text);
    return out;
}
}  // namespace

TEST(AnimationTable, EveryRowNamesARealUnitAndNoIdTwice) {
#define TUMBLOO_UNIT_NAME(name) #name,
    const std::set<std::string> units = {TUMBLOO_PLAY_UNITS(TUMBLOO_UNIT_NAME)};
#undef TUMBLOO_UNIT_NAME
    std::set<std::string> ids;
    for (const auto& a : Layout::kAnimationIds) {
        EXPECT_TRUE(ids.insert(a.id).second) << a.id << " twice";
        EXPECT_TRUE(!a.unit || units.count(a.unit)) << a.id << ": no unit " << a.unit;
    }
}

TEST_F(GameFixture, EveryScreenRegistersItsIdsAndEveryFlowPlaysOnlyRegisteredOnes) {
    Make();
    Log::ClearRecent();
    session().Start();  // the loading screen, then the play screen
    Wait(1);
    ASSERT_EQ(rt().screens.current(), "GamePlay");
    EXPECT_EQ(AnimationErrors(), std::vector<std::string>{}) << "building and starting both screens";
    for (const auto& a : Layout::kAnimationIds)
        EXPECT_EQ(rt().tweens.IsRegistered(a.id), a.unit != nullptr) << a.id;

    // The flows that play animations: the pause menu both ways, a congratulation, game over, restart.
    Wait(3);
    SettingPanel::instance->OnSetting(true);
    Wait(1);
    Tap("setting-close");
    Wait(1);
    SettingPanel::instance->OnSetting(true);
    Wait(1);
    Tap("setting-leaderboard");
    Wait(1);
    Tap("leaderboard-close");
    Wait(1);
    Tap("setting-close");
    Wait(1);
    Gamecontroll::instance->ShowCongratulation(8, false);
    Wait(0.5);
    Tap("congrat-continue");
    Wait(0.5);
    Gamecontroll::instance->GameOverFull();
    Wait(0.5);
    SettingPanel::instance->OnSetting(true);
    Wait(1);
    Tap("setting-close");
    Wait(1);
    Tap("gameover-collect");
    Wait(2);
    EXPECT_EQ(AnimationErrors(), std::vector<std::string>{});

    // What an unknown or missing id now looks like.
    RestartAnimation("no-such-id");
    PlayAnimationBackwards("leaderbtn");  // known, but nothing on this screen registers it
    EXPECT_EQ(AnimationErrors(),
              (std::vector<std::string>{"UI animation 'no-such-id' is not a known id",
                                        "UI animation 'leaderbtn' is not registered on this screen"}));
}
