// The play screen with the diamond counter and fly effect built by Layout::BuildDiamondCounter in
// place of whatever counter the screen had.
#pragma once

#include "layout/diamonds_layout.h"
#include "player/diamonmanager.h"
#include "screens/uieffect.h"
#include "support/fixture.h"

class CounterFixture : public GameFixture {
  protected:
    // Starts the game with `balance` stored (no key at all when `stored` is false).
    void Begin(float balance, bool stored = true) {
        Make();
        MarkTutorialDone();
        if (stored) rt().store().SetFloat("diamon", balance);
        StartGame(0.1);
        Scene& scene = rt().scene;
        if (Object* old = scene.Find("diamonds")) scene.Destroy(*old);
        if (UIEffect::instance) scene.Destroy(UIEffect::instance->gameObject());
        session().Frame();
        Object* canvas = scene.Find("Canvas");
        ASSERT_NE(canvas, nullptr);
        scene.Build([&] { counter = &Layout::BuildDiamondCounter(*canvas); });
        session().Frame();
        ASSERT_TRUE(DiamonManager::instance);
        ASSERT_EQ(&DiamonManager::instance->gameObject(), counter);
        ASSERT_TRUE(UIEffect::instance);
    }
    DiamonManager& DM() { return *DiamonManager::instance; }
    UIEffect& FX() { return *UIEffect::instance; }
    float Stored() { return rt().store().GetFloat("diamon"); }
    std::string Shown() { return DM().diamonText->text; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            session().Frame();
    }

    Object* counter = nullptr;
};
