// A board past its first run with a scripted advertising SDK: the panels' rewarded videos are
// watched (Reward, then Close) or closed early (Close) as a test says.
#pragma once

#include <string>
#include <vector>

#include "app/dump.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "platform/ads.h"
#include "screens/panelparts.h"
#include "support/fixture.h"

class Panels : public BoardFixture {
  protected:
    void SetUp() override {
        services_.ads = &sdk;
        BoardFixture::SetUp();
    }
    Gamecontroll& G() { return *Gamecontroll::instance; }
    static bool Shown(const Object* o) { return o && o->activeInHierarchy(); }
    bool Shown(const std::string& name) { return Shown(rt().scene.Find(name)); }
    bool Usable(const std::string& name) { return PanelParts::Usable(rt().scene.Find(name)); }
    float Balance() { return rt().store().GetFloat("diamon"); }
    // Lets the diamond counter's count end, so the stored balance is the whole amount.
    void SettleCount() { Wait(1.1); }
    void WatchVideo() {
        sdk.Reward();
        sdk.Close();
    }
    int Rewards() {
        int n = 0;
        for (auto& e : services_.analytics.events)
            n += e.name == "Reward" ? 1 : 0;
        return n;
    }
    nlohmann::ordered_json DumpOf(const std::string& member) { return Dump::State()[member]; }
    // Six distinct balls in column 0, then a seventh dropped from column 1: the countdown starts.
    void FillColumn() {
        Stack(0, {20, 19, 18, 17, 16, 15});
        Stack(1, {3});
        Move(1, 0, 1.0);
        ASSERT_EQ(Columns()[0].size(), 7u);
    }

    Ads::ScriptedAds sdk;
};
