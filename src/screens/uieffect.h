// The diamond fly effect: a burst of three diamond images that scatter from a spawn point, then
// hop one after another to the diamond counter. Decoration only; the balance changes elsewhere.
//
// The burst re-seeds the game's shared generator with a fixed seed, so every burst scatters the
// same way and whatever draws next (the deal) continues from that seed.
#pragma once

#include <vector>

#include "platform/runtime.h"

class UIEffect : public Component {
  public:
    static Ref<UIEffect> instance;
    static constexpr uint32_t kSeed = 200;
    static constexpr int kCoins = 3;
    static constexpr const char* kPoolTag = "diamonimage";

    // Corners of the scatter rectangle, the spawn point (also the diamonds' parent) and the
    // marker at the counter that the diamonds hop to.
    Ref<Object> botLeft, topRight, coinParent, target;
    // Canvas units per unit of distance in the durations (0.5 s of scatter, 0.1 s of hop per
    // unit): a tenth of the reference height, as a camera ten units tall would see it.
    float unit = 192;

    void Awake() override;
    // Starts one burst; bursts may overlap.
    void SpawnCoinObj();

  private:
    Routine SpawnCoin();
};
