// Every value of a style can be told from every other at a glance, checked over the style table as
// the game draws the balls: values that meet on the board (up to three apart) have discs of plainly
// different colours; any two values differ in their disc or, in the picture styles, in the
// picture's colour or shape; and every picture shows, clear of the number printed over it.
#include <gtest/gtest.h>

#include "layout/art.h"
#include "platform/colormath.h"

namespace {
using namespace Art;
using ColorMath::Lab;

constexpr int kPx = 136;            // the ball as the game draws it
constexpr double kNeighbours = 12;  // CIEDE2000 between discs of values up to three apart
constexpr double kAnyTwo = 8;       // between any two discs, unless their pictures differ
constexpr double kPictureApart = 12;
constexpr double kPictureOverlap = 0.5;  // silhouettes sharing less than this differ in shape
constexpr double kClearOfNumber = 0.45;
constexpr double kPictureArea = 0.08;  // of the ball's square

struct Seen {
    Lab disc;
    std::vector<char> ink;  // the picture: pixels inside the ball that are not the disc's colour
    Lab inkMean{0, 0, 0};
    int inkCount = 0;
    double clearOfNumber = 0;  // share of the picture outside the number's box
};

Color Straight(uint32_t p) {
    double a = ((p >> 24) & 0xff) / 255.0;
    if (a <= 0) return {0, 0, 0, 0};
    return {float(((p >> 16) & 0xff) / 255.0 / a), float(((p >> 8) & 0xff) / 255.0 / a),
            float((p & 0xff) / 255.0 / a), float(a)};
}

Seen Look(const StyleRow& row, int value, bool bottom) {
    Seen s;
    s.disc = ColorMath::ToLab(DiscColor(row.style, value, bottom));
    Pixels px = *Ball(row.style, value, bottom)->Rasterize(kPx, kPx);
    s.ink.assign(size_t(kPx) * kPx, 0);
    // Two digits of the game's 58-unit bold number, at its place on the ball.
    double nx = kPx / 2.0 + row.numberAt.x, ny = kPx / 2.0 - row.numberAt.y, nw = 70, nh = 44;
    std::array<double, 3> sum{0, 0, 0};
    int clear = 0;
    for (int y = 0; y < kPx; ++y)
        for (int x = 0; x < kPx; ++x) {
            if (std::hypot(x + 0.5 - kPx / 2.0, y + 0.5 - kPx / 2.0) > kPx * 0.41) continue;
            Color c = Straight(px.argb[size_t(y) * kPx + x]);
            if (c.a < 0.5) continue;
            Lab l = ColorMath::ToLab(c);
            if (ColorMath::DeltaE2000(l, s.disc) < 15) continue;
            s.ink[size_t(y) * kPx + x] = 1;
            for (size_t i = 0; i < 3; ++i)
                sum[i] += l[i];
            ++s.inkCount;
            if (std::abs(x + 0.5 - nx) > nw / 2 || std::abs(y + 0.5 - ny) > nh / 2) ++clear;
        }
    for (size_t i = 0; s.inkCount && i < 3; ++i)
        s.inkMean[i] = sum[i] / s.inkCount;
    s.clearOfNumber = s.inkCount ? double(clear) / s.inkCount : 0;
    return s;
}

double Overlap(const Seen& a, const Seen& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.ink.size(); ++i) {
        both += a.ink[i] && b.ink[i];
        either += a.ink[i] || b.ink[i];
    }
    return either ? double(both) / either : 1;
}
}  // namespace

TEST(DistinctValues, EveryValueOfAStyleIsToldFromEveryOtherAtAGlance) {
    for (const StyleRow& row : kStyles)
        for (bool bottom : {false, true}) {
            if (bottom && !row.submergedBottom) continue;
            SCOPED_TRACE(std::string(row.key) + (bottom ? " bottom row" : ""));
            std::vector<Seen> seen;
            for (int v = 1; v <= kBallKeys; ++v)
                seen.push_back(Look(row, v, bottom));
            const bool pictures = row.look == BallLook::Emoji;
            // On a numbered ball the number is the picture, and it always differs.
            const bool numbered = row.look == BallLook::Numbered;
            for (int a = 1; a <= kBallKeys; ++a)
                for (int b = a + 1; b <= kBallKeys; ++b) {
                    const Seen &sa = seen[size_t(a - 1)], &sb = seen[size_t(b - 1)];
                    double disc = ColorMath::DeltaE2000(sa.disc, sb.disc);
                    EXPECT_TRUE(b - a > 3 || disc >= kNeighbours)
                        << a << " and " << b << " meet on the board: " << disc;
                    bool picturesDiffer =
                        pictures && (ColorMath::DeltaE2000(sa.inkMean, sb.inkMean) >= kPictureApart ||
                                     Overlap(sa, sb) <= kPictureOverlap);
                    EXPECT_TRUE(disc >= kAnyTwo || picturesDiffer || numbered)
                        << a << " and " << b << ": disc " << disc;
                }
            for (int v = 1; pictures && v <= kBallKeys; ++v) {
                const Seen& s = seen[size_t(v - 1)];
                EXPECT_GE(s.inkCount, kPictureArea * kPx * kPx)
                    << v << ": its picture hardly shows on its disc";
                EXPECT_GE(s.clearOfNumber, kClearOfNumber) << v << ": its picture hides behind the number";
            }
        }
}
