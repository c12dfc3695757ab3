// The continue offer: the score, a circular clock draining over TimeValue seconds, a restart button.
// When no rewarded video can be shown (offline, advertisements off), the offer can also be taken
// for diamonds: a stored price, 100 when none is stored.
#pragma once

#include "platform/runtime.h"

class ContinuePanel : public Component {
  public:
    static Ref<ContinuePanel> instance;
    Object* CirlerClock = nullptr;
    Text* Clocktext = nullptr;
    int TimeValue = 15;
    Text* ScoreText = nullptr;
    Object* RestartBTN = nullptr;
    Object* WatchBTN = nullptr;  // greyed while no video can be shown
    // Continue for diamonds; shown only while no video is available, usable when the balance covers
    // the price.
    Object* DiamondsBTN = nullptr;
    Text* DiamondsPrice = nullptr;
    static constexpr const char* kPriceKey = "continuediamonprice";
    static constexpr int kDefaultPrice = 100;
    static int continuediamonprice();

    void Awake() override;
    void Update() override;
    void RunClock();
    void ContinueForDiamonds();

  private:
    Routine RunClockNumber();
    void RefreshDiamondsOffer();
};
