// A game past its first run with the shop behind a scripted advertising SDK, started at a wall
// clock time the test chooses.
#pragma once

#include <string>

#include "app/dump.h"
#include "board/gamecontroll.h"
#include "platform/ads.h"
#include "support/fixture.h"

class ShopFixture : public BoardFixture {
  protected:
    ShopFixture() { services_.ads = &sdk; }
    void SetUp() override {}

    // Local time "YYYY-MM-DD HH:MM:SS".
    static Clock::TimePoint At(const std::string& text) {
        Clock::TimePoint t{};
        EXPECT_TRUE(Clock::Parse(text, &t)) << text;
        return t;
    }
    static int64_t Seconds(Clock::TimePoint t) {
        return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
    }

    // A fresh store (with `prepare` run on it), the wall clock at `now`, the play screen started
    // and (by default) its first deal over.
    template <class Prepare>
    void Begin(const std::string& now, Prepare prepare, double settle = 3.5) {
        Make();
        rt().store().DeleteAll();
        MarkTutorialDone();
        prepare(rt().store());
        session().SetWallClock(At(now));
        StartGame(settle);
    }
    void Begin(const std::string& now = "2026-03-10 09:00:00") {
        Begin(now, [](SettingsStore&) {});
    }

    nlohmann::ordered_json ShopState() { return Dump::State()["shop"]; }
    nlohmann::ordered_json ChooserState() { return Dump::State()["chooser"]; }
    // Opens the pause menu by its button, or by going to the background and back.
    void OpenPauseMenu(bool background) {
        if (background) {
            rt().Queue({InputEvent::Type::Pause, {}});
            Wait(0.1);
            rt().Queue({InputEvent::Type::Resume, {}});
        } else {
            Tap("settings");
        }
        Wait(1.0);
    }
    // A game whose first column is full, `wait` seconds after the board check found it, with the
    // pause menu opened over it (by going to the background, or by its button).
    void PauseMenuOverAFullColumn(double wait, bool background) {
        Begin();
        ClearBoard();
        Stack(0, {1, 2, 3, 4, 5, 6, 7});
        Gamecontroll::instance->StartCheckLost();
        Wait(wait);
        OpenPauseMenu(background);
    }
    void OpenShop() {
        Tap("shop-open");
        Wait(0.5);
    }
    // Plays the rewarded video that was just asked for: to its end (`watched`) or closed early.
    void EndVideo(bool watched) {
        ASSERT_EQ(sdk.Showing(), Ads::Kind::Rewarded) << "a rewarded video is on screen";
        if (watched) sdk.Reward();
        sdk.Close();
        Wait(0.1);
    }
    bool CheckAds() { return Gamecontroll::instance && Gamecontroll::instance->_CheckADS; }
    int RewardEvents() {
        int n = 0;
        for (const auto& e : services_.analytics.events)
            n += e.name == "Reward";
        return n;
    }

    Ads::ScriptedAds sdk;
};
