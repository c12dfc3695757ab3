// Measurements on rendered clips (44.1 kHz stereo interleaved), so tests can check what a sound
// does without hearing it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Analysis {

constexpr double kRate = 44100;

inline size_t Frames(const std::vector<float>& s) {
    return s.size() / 2;
}
inline size_t FrameAt(const std::vector<float>& s, double seconds) {
    return std::min(Frames(s), static_cast<size_t>(std::max(0.0, seconds) * kRate));
}

// Largest magnitude on either side, over the whole clip or between two times.
inline double Peak(const std::vector<float>& s, double from = 0, double to = 1e9) {
    double peak = 0;
    for (size_t i = FrameAt(s, from); i < FrameAt(s, to); ++i)
        peak = std::max({peak, double(std::abs(s[2 * i])), double(std::abs(s[2 * i + 1]))});
    return peak;
}

inline double Mean(const std::vector<float>& s, int channel) {
    double sum = 0;
    for (size_t i = 0; i < Frames(s); ++i)
        sum += s[2 * i + channel];
    return Frames(s) ? sum / double(Frames(s)) : 0;
}

inline double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float x : s)
        sum += double(x) * x;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Sign changes of the mid channel per second: a rough pitch or brightness measure.
inline double CrossingRate(const std::vector<float>& s, double from = 0, double to = 1e9) {
    const size_t a = FrameAt(s, from), b = FrameAt(s, to);
    size_t crossings = 0;
    for (size_t i = a + 1; i < b; ++i) {
        const float prev = s[2 * (i - 1)] + s[2 * (i - 1) + 1], cur = s[2 * i] + s[2 * i + 1];
        if ((prev < 0) != (cur < 0)) ++crossings;
    }
    return b > a + 1 ? double(crossings) * kRate / double(b - a) : 0;
}

// Fundamental by autocorrelation of the mid channel over `window` frames from `at` seconds:
// the shortest lag whose correlation is within 10 % of the best, searched over 60-2000 Hz.
inline double Pitch(const std::vector<float>& s, double at, size_t window = 2048) {
    const size_t first = FrameAt(s, at);
    if (first + window > Frames(s)) return 0;
    std::vector<double> m(window);
    for (size_t i = 0; i < window; ++i)
        m[i] = s[2 * (first + i)] + s[2 * (first + i) + 1];
    const size_t minLag = size_t(kRate / 2000), maxLag = std::min(size_t(kRate / 60), window / 2);
    std::vector<double> ac(maxLag + 2, 0);
    double best = 0;
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0, e1 = 0, e2 = 0;
        for (size_t i = 0; i + lag < window; ++i) {
            sum += m[i] * m[i + lag];
            e1 += m[i] * m[i];
            e2 += m[i + lag] * m[i + lag];
        }
        ac[lag] = sum / std::sqrt(e1 * e2 + 1e-18);
        best = std::max(best, ac[lag]);
    }
    for (size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        if (ac[lag] >= 0.9 * best && ac[lag] >= ac[lag - 1] && ac[lag] >= ac[lag + 1]) {
            // Parabolic interpolation between lags for sub-sample precision.
            const double a = ac[lag - 1], b = ac[lag], c = ac[lag + 1];
            const double d = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
            return kRate / (double(lag) + d);
        }
    }
    return 0;
}

// The step from a clip's last frame to its first, as heard when it loops.
inline double SeamJump(const std::vector<float>& s) {
    const size_t n = Frames(s);
    if (n < 2) return 0;
    return std::max(std::abs(s[0] - s[2 * (n - 1)]), std::abs(s[1] - s[2 * (n - 1) + 1]));
}

// The largest step between neighbouring frames within `frames` of either end.
inline double LocalStep(const std::vector<float>& s, size_t frames = 64) {
    const size_t n = Frames(s);
    double step = 0;
    for (size_t i = 1; i < std::min(frames, n); ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            step = std::max(step, double(std::abs(s[2 * i + ch] - s[2 * (i - 1) + ch])));
            step = std::max(step, double(std::abs(s[2 * (n - i) + ch] - s[2 * (n - i - 1) + ch])));
        }
    }
    return step;
}

}  // namespace Analysis
