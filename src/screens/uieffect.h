// The diamond fly effect: a burst of three diamond images that scatter from a spawn point, then
// hop one after another to the diamond counter. Decoration only; the balance changes elsewhere.
//
// Every burst scatters the same way: it draws from its own generator, started at a fixed seed. It
// leaves the game's shared generator alone, so the deals after a burst (a chain's bonus, the
// game-over reward just before the next game) do not repeat from one burst to the next.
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
