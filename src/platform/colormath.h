// Colour science the art and its checks share: relative luminance and contrast (WCAG), and
// CIE L*a*b* with its distance, which says how far apart two colours look.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/math.h"

namespace ColorMath {

inline double Linear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline double Luminance(Color c) {
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}
inline double Contrast(Color a, Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

using Lab = std::array<double, 3>;
// From linear-light RGB (D65 white).
inline Lab LabFromLinear(std::array<double, 3> lin) {
    double X = (0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.95047;
    double Y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
    double Z = (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}
inline Lab ToLab(Color c) {
    return LabFromLinear({Linear(c.r), Linear(c.g), Linear(c.b)});
}
// CIE76: about 2.3 is the smallest difference an eye sees side by side; tens are plain at a glance.
inline double DeltaE(const Lab& a, const Lab& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}
inline double DeltaE(Color a, Color b) {
    return DeltaE(ToLab(a), ToLab(b));
}

// CIEDE2000, which mends CIE76 where it misjudges (saturated blues, darks): about 1 is the least
// difference seen side by side, above 10 two colours are plainly not the same.
inline double DeltaE2000(const Lab& x, const Lab& y) {
    constexpr double kPi = 3.14159265358979323846;
    auto rad = [](double d) { return d * kPi / 180; };
    auto deg = [](double r) { return r * 180 / kPi; };
    double C1 = std::hypot(x[1], x[2]), C2 = std::hypot(y[1], y[2]), Cb = (C1 + C2) / 2;
    double G = 0.5 * (1 - std::sqrt(std::pow(Cb, 7) / (std::pow(Cb, 7) + std::pow(25.0, 7))));
    double a1 = (1 + G) * x[1], a2 = (1 + G) * y[1];
    double C1p = std::hypot(a1, x[2]), C2p = std::hypot(a2, y[2]);
    auto hue = [&](double a, double b) {
        double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    double h1 = hue(a1, x[2]), h2 = hue(a2, y[2]);
    double dL = y[0] - x[0], dC = C2p - C1p, dh = 0;
    if (C1p * C2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    double dH = 2 * std::sqrt(C1p * C2p) * std::sin(rad(dh / 2));
    double Lb = (x[0] + y[0]) / 2, Cbp = (C1p + C2p) / 2, hb = h1 + h2;
    if (C1p * C2p != 0) {
        if (std::abs(h1 - h2) > 180)
            hb = hb < 360 ? (hb + 360) / 2 : (hb - 360) / 2;
        else
            hb /= 2;
    }
    double T = 1 - 0.17 * std::cos(rad(hb - 30)) + 0.24 * std::cos(rad(2 * hb)) +
               0.32 * std::cos(rad(3 * hb + 6)) - 0.20 * std::cos(rad(4 * hb - 63));
    double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    double RC = 2 * std::sqrt(std::pow(Cbp, 7) / (std::pow(Cbp, 7) + std::pow(25.0, 7)));
    double SL = 1 + 0.015 * (Lb - 50) * (Lb - 50) / std::sqrt(20 + (Lb - 50) * (Lb - 50));
    double SC = 1 + 0.045 * Cbp, SH = 1 + 0.015 * Cbp * T;
    double RT = -std::sin(rad(2 * dTheta)) * RC;
    return std::sqrt(std::pow(dL / SL, 2) + std::pow(dC / SC, 2) + std::pow(dH / SH, 2) +
                     RT * (dC / SC) * (dH / SH));
}

}  // namespace ColorMath
