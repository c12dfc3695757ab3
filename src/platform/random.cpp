#include "platform/random.h"

#include <algorithm>

namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

void Random::InitState(uint32_t seed) {
    uint64_t x = seed;
    state_[0] = SplitMix64(x);
    state_[1] = SplitMix64(x);
    // An all-zero state would only ever give zeros.
    if (state_[0] == 0 && state_[1] == 0) state_[1] = 1;
}

uint32_t Random::NextU32() {
    const uint64_t s0 = state_[0];
    uint64_t s1 = state_[1];
    const uint64_t result = s0 + s1;
    s1 ^= s0;
    state_[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
    state_[1] = Rotl(s1, 37);
    // The low bits of xoroshiro128+ are its weakest; keep the high half.
    return static_cast<uint32_t>(result >> 32);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-and-shift with rejection of the short first bucket: no modulo bias.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    if (static_cast<uint32_t>(m) < span) {
        const uint32_t threshold = static_cast<uint32_t>(-span) % span;
        while (static_cast<uint32_t>(m) < threshold)
            m = static_cast<uint64_t>(NextU32()) * span;
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

float Random::Range(float minInclusive, float maxInclusive) {
    const double v = value();
    // Double keeps huge spans finite; the clamp absorbs the last rounding at the ends.
    const double r = minInclusive + (static_cast<double>(maxInclusive) - minInclusive) * v;
    const float lo = std::min(minInclusive, maxInclusive);
    const float hi = std::max(minInclusive, maxInclusive);
    return std::clamp(static_cast<float>(r), lo, hi);
}

float Random::value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24-1 makes 1.0 reachable.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}
