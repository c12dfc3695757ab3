/*
 * Checks the ball pictures, scenery and colours that Art supplies and the SVG drawing in Vector
 * beneath them. Pictures are rasterized to ARGB pixels, and the helpers turn those pixels or the
 * declared colours into numbers: luminance and contrast for legibility, Lab distance for telling
 * colours apart. The colour-blindness test judges declared disc colours only, so it depends on the
 * test that compares those declarations with the rendered discs. The tests pass no state to each
 * other; the one that counts log lines clears the log first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "layout/art.h"
#include "platform/log.h"
#include "platform/vector.h"

namespace {

using Art::Style;

// The loops over styles run on this list, so a style that is not entered here goes untested by
// them.
constexpr std::array<Style, 5> kStyles = {Style::Fruit, Style::Animal, Style::Cream, Style::BallNumber,
                                          Style::Water};

// Channels run from 0 to 1 and are still gamma-encoded, as in the pixels; Linear must be applied
// before any of them are mixed as light. Alpha is dropped, so a colour read from a transparent
// pixel means nothing.
struct Rgb {
    double r, g, b;
};

Rgb FromColor(Color c) {
    return {c.r, c.g, c.b};
}
Rgb FromArgb(uint32_t p) {
    return {((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0};
}

// Undoes the sRGB encoding: a straight line near black, a power curve above it. An encoded 0.5 is
// only about 0.214 of full light.
double Linear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
// The weights sum to 1, so black gives 0 and white gives 1.
double Luminance(Rgb c) {
    return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}
// Sorting by luminance makes the order of the arguments irrelevant. Equal colours give 1, and
// black with white gives 1.05 / 0.05 = 21.
double Contrast(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Average straight colour of the opaque pixels in a ring around the picture: the disc.
Rgb RingAverage(const Pixels& px, double inner, double outer) {
    // Radii are fractions of half the shorter side. At 136 pixels R is 68, so a ring from 0.74 to
    // 0.86 covers distances of about 50.3 to 58.5 pixels.
    double cx = px.width / 2.0, cy = px.height / 2.0, R = std::min(px.width, px.height) / 2.0;
    double r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            // The half moves the measurement to the pixel's centre, which keeps the ring symmetric
            // about the middle.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / R;
            if (d < inner || d > outer) continue;
            // Alpha is not looked at, so the ring has to lie inside the solid part of the ball.
            Rgb c = FromArgb(px.argb[size_t(y) * px.width + x]);
            r += c.r, g += c.g, b += c.b, n += 1;
        }
    }
    // The ring must hold at least one pixel centre, as n is the divisor.
    return {r / n, g / n, b / n};
}

// Linear-light RGB -> CIE L*a*b* (D65).
std::array<double, 3> Lab(std::array<double, 3> lin) {
    // X and Z are divided by the white point, so white comes out near L = 100 with a and b near 0.
    // Y needs no division because its weights already sum to 1.
    double X = (0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.95047;
    double Y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
    double Z = (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.08883;
    // The cube root gets too steep near zero, so small values take a straight line instead. Black
    // gives f = 16/116, which makes L = 116 * 16/116 - 16 = 0.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

using Matrix = std::array<std::array<double, 3>, 3>;
// Machado, Oliveira & Fernandes 2009, severity 1.0, applied in linear RGB.
constexpr Matrix kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row sums to 1 within rounding, here and in the next matrix, so greys stay grey and only
// hues shift.
constexpr Matrix kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};

// Takes an encoded colour and returns Lab as an eye described by the matrix would see it. The
// matrix works on light, hence Linear first; with kNormal this is a plain conversion to Lab.
std::array<double, 3> Seen(const Matrix& m, Rgb c) {
    std::array<double, 3> lin = {Linear(c.r), Linear(c.g), Linear(c.b)}, out{};
    for (int i = 0; i < 3; ++i) {
        // The matrices can leave the range: under protanopia pure green gives a red of 1.052583,
        // and pure red gives a blue of -0.003882. Both are cut back to what a screen can show.
        out[i] = std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.0, 1.0);
    }
    return Lab(out);
}

// Plain straight-line distance in Lab (CIE76), so 0 means the same colour and the order of the
// arguments does not matter.
double DeltaE(std::array<double, 3> a, std::array<double, 3> b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ArtFiles, EveryChosenSvgExistsAndLoads) {
    auto files = Art::SvgFiles();
    // Without a lower bound an empty list would pass, since the loop below would check nothing.
    ASSERT_GE(files.size(), 60u);
    for (const auto& f : files) {
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
        EXPECT_TRUE(Vector::SvgLoadable(f)) << f;
    }
}

TEST(ArtFiles, EmojiStylesUseTwentyDifferentPictures) {
    for (Style s : {Style::Fruit, Style::Animal, Style::Cream}) {
        // A set drops repeats, so two keys that share a file would leave fewer than 20 paths.
        std::set<std::string> paths;
        for (int k = 1; k <= Art::kBallKeys; ++k)
            paths.insert(Art::BallSvgPath(s, k));
        EXPECT_EQ(paths.size(), 20u) << Art::StyleKey(s);
    }
}

TEST(ArtBalls, EachStyleHasTwentyDistinctPictures) {
    for (Style s : kStyles) {
        for (bool bottom : {false, true}) {
            // The bottom variant is a separate picture for Water only; for another style this pass
            // would repeat the first.
            if (bottom && s != Style::Water) continue;
            std::set<std::vector<uint32_t>> seen;
            std::set<const Sprite*> sprites;
            for (int k = 1; k <= Art::kBallKeys; ++k) {
                auto ball = Art::Ball(s, k, bottom);
                ASSERT_TRUE(ball);
                // Two checks, since different sprite objects could still paint the same pixels.
                // The pointers are compared for identity and not followed.
                sprites.insert(ball.get());
                seen.insert(ball->Rasterize(48, 48)->argb);
            }
            EXPECT_EQ(sprites.size(), 20u) << Art::StyleKey(s);
            EXPECT_EQ(seen.size(), 20u) << Art::StyleKey(s) << (bottom ? " bottom" : "");
        }
    }
}

TEST(ArtBalls, KeysWrapAndAreCached) {
    // Key 21 comes round to 1 and key 40 to 20. The references themselves are compared, so
    // equality means the very same cached sprite and not just a similar picture.
    EXPECT_EQ(Art::Ball(Style::Fruit, 21), Art::Ball(Style::Fruit, 1));
    EXPECT_EQ(Art::Ball(Style::Cream, 40), Art::Ball(Style::Cream, 20));
    EXPECT_NE(Art::Ball(Style::Water, 3, true), Art::Ball(Style::Water, 3, false));
    EXPECT_EQ(Art::Ball(Style::Animal, 3, true), Art::Ball(Style::Animal, 3, false));
}

TEST(ArtBalls, RasterIsAnOpaqueDiscWithClearCorners) {
    for (Style s : kStyles) {
        for (int k = 1; k <= Art::kBallKeys; ++k) {
            auto px = Art::Ball(s, k)->Rasterize(136, 136);
            ASSERT_EQ(px->width, 136);
            int inside = 0, opaque = 0, corner = 0, clear = 0;
            for (int y = 0; y < 136; ++y) {
                for (int x = 0; x < 136; ++x) {
                    double d = std::hypot(x + 0.5 - 68, y + 0.5 - 68);
                    uint32_t a = px->argb[size_t(y) * 136 + x] >> 24;
                    // Pixels from 64 to 69 away from the centre belong to neither group, which
                    // leaves the soft edge around radius 68 free to be half transparent.
                    if (d < 64) {
                        ++inside;
                        opaque += a >= 250;
                    } else if (d > 69) {
                        ++corner;
                        clear += a == 0;
                    }
                }
            }
            // About 12,868 pixels lie inside radius 64, so some 257 of them may be less than
            // solid. The corners get no such allowance.
            EXPECT_GE(opaque, inside * 98 / 100) << Art::StyleKey(s) << " " << k;
            EXPECT_EQ(clear, corner) << Art::StyleKey(s) << " " << k;
        }
    }
}

// The disc shows in the ring outside the picture; the number colour must stand out against it.
TEST(ArtBalls, NumberColourContrastsWithDisc) {
    // Above the highest possible contrast of 21, so the first ball replaces it.
    double worst = 100;
    for (Style s : kStyles) {
        for (bool bottom : {false, true}) {
            if (bottom && s != Style::Water) continue;
            for (int k = 1; k <= Art::kBallKeys; ++k) {
                auto px = Art::Ball(s, k, bottom)->Rasterize(136, 136);
                Rgb disc = RingAverage(*px, 0.74, 0.86);
                double c = Contrast(FromColor(Art::NumberColor(s, k, bottom)), disc);
                worst = std::min(worst, c);
                // For a white number (luminance 1) this demands a disc luminance of at most 1.05 /
                // 3 - 0.05 = 0.30.
                EXPECT_GE(c, 3.0) << Art::StyleKey(s) << " " << k << (bottom ? " bottom" : "");
                // The outline continues from the number towards the disc's side (dark rim on white digits,
                // light rim on dark digits), so it frames the digits where they cross the picture.
                Rgb fill = FromColor(Art::NumberColor(s, k, bottom));
                Rgb outline = FromColor(Art::NumberOutline(s, k, bottom));
                EXPECT_GE(Contrast(fill, outline), 3.0) << Art::StyleKey(s) << " " << k;
                // Compares two yes/no answers: the outline must be darker than the number exactly
                // when the disc is. Contrast alone would not notice an outline on the wrong side.
                EXPECT_EQ(Luminance(outline) < Luminance(fill), Luminance(disc) < Luminance(fill))
                    << Art::StyleKey(s) << " " << k;
            }
        }
    }
    std::printf("worst number contrast against its disc: %.2f\n", worst);
}

TEST(ArtBalls, BallNumberPaletteSurvivesRedGreenColourBlindness) {
    struct Case {
        const char* name;
        const Matrix* matrix;
    };
    const Case cases[] = {
        {"normal", &kNormal}, {"protanopia", &kProtanopia}, {"deuteranopia", &kDeuteranopia}};
    // Two demands of different strength for each kind of sight: values at most 3 apart need a
    // distance of 25, all other pairs only 10.
    for (const Case& c : cases) {
        double nearest = 1e9;
        for (int a = 1; a <= Art::kBallKeys; ++a) {
            // The bound is cut at the last key: 17 is compared with 18, 19 and 20, 19 only with
            // 20, and 20 starts no pair.
            for (int b = a + 1; b <= std::min(Art::kBallKeys, a + 3); ++b) {
                double d = DeltaE(Seen(*c.matrix, FromColor(Art::DiscColor(Style::BallNumber, a))),
                                  Seen(*c.matrix, FromColor(Art::DiscColor(Style::BallNumber, b))));
                nearest = std::min(nearest, d);
                EXPECT_GE(d, 25.0) << c.name << " " << a << " vs " << b;
            }
        }
        // Any two values can stand side by side, so no pair may collapse into one colour either.
        double any = 1e9;
        for (int a = 1; a <= Art::kBallKeys; ++a) {
            for (int b = a + 1; b <= Art::kBallKeys; ++b) {
                any = std::min(any, DeltaE(Seen(*c.matrix, FromColor(Art::DiscColor(Style::BallNumber, a))),
                                           Seen(*c.matrix, FromColor(Art::DiscColor(Style::BallNumber, b)))));
            }
        }
        EXPECT_GE(any, 10.0) << c.name;
        std::printf("%s: smallest CIE76 dE, values <= 3 apart: %.1f; any two values: %.1f\n", c.name, nearest,
                    any);
    }
}

// Per-channel median of the ring: the disc itself, ignoring bits of picture, bubbles and gloss.
Rgb RingMedian(const Pixels& px, double inner, double outer) {
    double cx = px.width / 2.0, cy = px.height / 2.0, R = std::min(px.width, px.height) / 2.0;
    // The channels are kept apart because each one is reordered on its own; the result may be a
    // colour that no single pixel has.
    std::array<std::vector<double>, 3> ch;
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / R;
            if (d < inner || d > outer) continue;
            Rgb c = FromArgb(px.argb[size_t(y) * px.width + x]);
            ch[0].push_back(c.r), ch[1].push_back(c.g), ch[2].push_back(c.b);
        }
    }
    // Puts just the middle element in place, which is cheaper than a full sort. For an even count
    // that is the upper of the two middle values. An empty ring has no middle element, so the
    // radii must take in some pixels.
    for (auto& v : ch)
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return {ch[0][ch[0].size() / 2], ch[1][ch[1].size() / 2], ch[2][ch[2].size() / 2]};
}

TEST(ArtBalls, DiscColourMatchesRenderedDisc) {
    for (Style s : kStyles) {
        for (int k = 1; k <= Art::kBallKeys; ++k) {
            // The median is used here instead of the average because a few picture pixels in the
            // ring would pull an average away from the disc's own colour.
            Rgb ring = RingMedian(*Art::Ball(s, k)->Rasterize(136, 136), 0.74, 0.86);
            Rgb want = FromColor(Art::DiscColor(s, k));
            double d = DeltaE(Seen(kNormal, ring), Seen(kNormal, want));
            EXPECT_LT(d, 10.0) << Art::StyleKey(s) << " " << k;
        }
    }
}

TEST(ArtVector, MissingSvgFallsBackToADiscAndWarnsOnce) {
    // Drops earlier log lines, so that the count at the end holds only what this test caused.
    Log::ClearRecent();
    auto source = Vector::SvgSource("/nonexistent/tumbloo-art-test.svg");
    // Drawn twice and at different sizes: both must give a disc, but only the first may add a
    // warning.
    Pixels a = source(64, 64);
    Pixels b = source(32, 32);
    ASSERT_EQ(a.argb.size(), 64u * 64u);
    EXPECT_EQ(a.argb[32 * 64 + 32] >> 24, 255u);  // centre drawn
    EXPECT_EQ(a.argb[0] >> 24, 0u);               // corner clear
    EXPECT_EQ(b.argb[16 * 32 + 16] >> 24, 255u);
    int warnings = 0;
    for (const auto& line : Log::Recent()) {
        // Each comparison adds 0 or 1. The file name is part of the condition, so unrelated
        // warnings do not count and the message has to say which file failed.
        warnings +=
            line.level == Log::Level::Warning && line.text.find("tumbloo-art-test.svg") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
}

TEST(ArtVector, SvgRendersToStraightAlpha) {
    // A half-transparent red square must come back as pure red at alpha ~128, not darkened.
    auto dir = std::filesystem::temp_directory_path() / "tumbloo_art_test";
    std::filesystem::create_directories(dir);
    auto path = (dir / "half.svg").string();
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
        "<rect width='10' height='10' fill='#ff0000' fill-opacity='0.5'/></svg>",
        f);
    std::fclose(f);
    // The source is built and drawn in one expression, while the file still exists; the directory
    // is removed only after that.
    Pixels px = Vector::SvgSource(path)(20, 20);
    uint32_t p = px.argb[10 * 20 + 10];
    EXPECT_NEAR(double(p >> 24), 128, 2);
    // Premultiplied output would show about 128 here instead of 255.
    EXPECT_NEAR(double((p >> 16) & 0xff), 255, 2);
    // Exact, without tolerance: green and blue are 0 before the division and stay 0 after it.
    EXPECT_EQ(p & 0xffff, 0u);
    std::filesystem::remove_all(dir);
}

TEST(ArtVector, StraightAlphaIsTheRoundedDivisionForEveryAlphaAndColour) {
    // Every premultiplied value: the fast division must give what dividing gives, bit for bit,
    // since pictures and the screenshots made of them depend on it.
    int wrong = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) {
            // Adding a / 2 before dividing rounds to the nearest value: alpha 128 with colour 64
            // gives (16320 + 64) / 128 = 128. Colours above their alpha, such as 200 at alpha 128,
            // come to 398 and are capped at 255. Alpha 0 is handled apart because it cannot
            // divide.
            uint32_t expected = a == 0 ? 0 : a == 255 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
            // The three channels carry different values so that a mix-up between them shows. As c
            // runs from 0 to 255, c ^ 0x5a and 255 - c also pass through all 256 values, so each
            // channel is tested in full.
            uint32_t got = Vector::Straight(a << 24 | c << 16 | (c ^ 0x5a) << 8 | (255 - c));
            uint32_t green = a == 0     ? 0
                             : a == 255 ? (c ^ 0x5a)
                                        : std::min<uint32_t>(255, ((c ^ 0x5a) * 255 + a / 2) / a);
            uint32_t blue = a == 0     ? 0
                            : a == 255 ? 255 - c
                                       : std::min<uint32_t>(255, ((255 - c) * 255 + a / 2) / a);
            uint32_t want = a == 0 ? 0 : a << 24 | expected << 16 | green << 8 | blue;
            // The counter rises at each mismatch, but only the first five are printed, so a broken
            // formula does not flood the output with up to 65,536 failures.
            if (got != want && wrong++ < 5) ADD_FAILURE() << "alpha " << a << " colour " << c << ": " << got;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(ArtCatalogue, PicturesHaveTheirNativeSizesAndDrawSomething) {
    struct Case {
        const char* name;
        SpriteRef sprite;
        Vec2 size;
    };
    std::vector<Case> cases = {
        {"frame", Art::Frame(), {1080, 1100}},   {"topbar", Art::TopBar(), {1080, 200}},
        {"deal", Art::DealButton(), {420, 130}}, {"clock", Art::Clock(), {300, 300}},
        {"diamond", Art::Diamond(), {80, 80}},   {"particle", Art::Particle(), {48, 48}},
        {"star", Art::Star(), {64, 64}},
    };
    for (Style s : kStyles) {
        cases.push_back({"column", Art::Column(s), {190, 1000}});
        cases.push_back({"background", Art::Background(s), {1080, 1920}});
    }
    for (const auto& b : Art::ComboBadges())
        cases.push_back({"combo", b, {60, 32}});  // drawn at twice this size
    for (const auto& c : cases) {
        ASSERT_TRUE(c.sprite) << c.name;
        EXPECT_EQ(c.sprite->nativeSize(), c.size) << c.name;
        // An eighth of the native size keeps the drawing quick: the 420x130 button becomes 52x16.
        // The 60x32 badge would shrink to 7x4, so both sides are held at 8 or more.
        int w = std::max(8, int(c.size.x / 8)), h = std::max(8, int(c.size.y / 8));
        auto px = c.sprite->Rasterize(w, h);
        size_t visible = 0;
        for (uint32_t p : px->argb)
            visible += (p >> 24) > 0;
        // More than a twentieth of the pixels must show something: for an 8x8 badge, at least 4 of
        // 64.
        EXPECT_GT(visible, px->argb.size() / 20) << c.name;
    }
    EXPECT_EQ(Art::ComboBadges().size(), 5u);
    // The same reference must come back, so a column is not built anew at each call.
    EXPECT_EQ(Art::Column(Style::Water), Art::Column(Style::Water));
}

TEST(ArtCatalogue, DecorationsHaveFiveSlotsAndBackgroundsAreOpaque) {
    for (Style s : kStyles) {
        auto decos = Art::Decorations(s);
        // The list keeps its five places even where a style leaves some empty, so a user of it has
        // to expect null entries; at most two are accepted here.
        EXPECT_EQ(decos.size(), 5u) << Art::StyleKey(s);
        EXPECT_GE(std::count_if(decos.begin(), decos.end(), [](const SpriteRef& d) { return d != nullptr; }),
                  3)
            << Art::StyleKey(s);
        auto bg = Art::Background(s)->Rasterize(54, 96);
        // Stops at the first transparent pixel; otherwise one bad background could report 5,184
        // failures.
        for (uint32_t p : bg->argb)
            ASSERT_EQ(p >> 24, 255u) << Art::StyleKey(s);
    }
}

TEST(ArtCatalogue, ThemeTextReadsOnTheBackground) {
    for (Style s : kStyles) {
        auto bg = Art::Background(s)->Rasterize(54, 96);
        // The top bar's texts sit on the panel; the rest of the screen's themed text on the background.
        Rgb avg{0, 0, 0};
        for (uint32_t p : bg->argb) {
            Rgb c = FromArgb(p);
            // Dividing each share by the pixel count while adding yields the mean directly. It is
            // a mean of encoded values over the whole background, so a bright or dark patch under
            // a text is not judged separately.
            avg.r += c.r / bg->argb.size(), avg.g += c.g / bg->argb.size(), avg.b += c.b / bg->argb.size();
        }
        EXPECT_GE(Contrast(FromColor(Art::ThemeTextColor(s)), avg), 2.5) << Art::StyleKey(s);
    }
}

TEST(ArtCatalogue, StyleKeysRoundTrip) {
    for (Style s : kStyles)
        EXPECT_EQ(Art::StyleFromKey(Art::StyleKey(s)), s);
    // An unknown key does not fail but falls back to Animal.
    EXPECT_EQ(Art::StyleFromKey("nonsense"), Style::Animal);
}

// Review sheets: TUMBLOO_ART_DIR=/some/dir writes one PNG per style.
TEST(ArtPreview, ContactSheets) {
    const char* dir = std::getenv("TUMBLOO_ART_DIR");
    // An empty value counts as unset; otherwise the paths below would start at the root directory.
    if (!dir || !*dir) GTEST_SKIP() << "set TUMBLOO_ART_DIR to write contact sheets";
    std::filesystem::create_directories(dir);
    for (Style s : kStyles) {
        std::string path = std::string(dir) + "/sheet_" + Art::StyleKey(s) + ".png";
        EXPECT_TRUE(Art::WriteContactSheet(s, path)) << path;
        // WriteContactSheet's result alone would not reveal a nearly empty file, so the size is
        // checked as well.
        EXPECT_GT(std::filesystem::file_size(path), 10000u) << path;
    }
}

}  // namespace
