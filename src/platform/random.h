// One shared, seedable random generator for the whole game. The draws are defined here (not by
// the standard library's distributions) so a seed gives the same game on every build.
#pragma once

#include <cstdint>

class Random {
  public:
    explicit Random(uint32_t seed = 1) { InitState(seed); }
    void InitState(uint32_t seed);
    uint32_t NextU32();
    // Integer in [minInclusive, maxExclusive); an empty range gives minInclusive.
    int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    float value();  // [0, 1]

  private:
    uint64_t state_[2];
};

// The running game's generator.
Random& Rand();
