#include "layout/art.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/vector.h"

namespace Art {
namespace {

using Vector::CairoSource;

cairo_t* C(void* p) {
    return static_cast<cairo_t*>(p);
}

// ---- colour helpers -------------------------------------------------------------------------

Color Shade(Color c, float t) {  // t < 0 darkens towards black, t > 0 lightens towards white
    Color to = t < 0 ? Color::Black() : Color::White();
    Color out = Color::Lerp(c, to, std::abs(t));
    out.a = c.a;
    return out;
}

void SetRgba(cairo_t* cr, Color c, float alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}
void Stop(cairo_pattern_t* p, double at, Color c, float alpha = 1) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a * alpha);
}

double Channel(float v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(Color c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
double Contrast(Color a, Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ---- tables ---------------------------------------------------------------------------------

// Twemoji code points, growing from small to big.
constexpr std::array<const char*, kBallKeys> kFruit = {
    "1fad0", "1f352", "1f353", "1f347", "1f95d", "1f34b", "1f34a", "1f345", "1f351", "1f34e",
    "1f34f", "1f350", "1f34c", "1f951", "1f96d", "1f965", "1f346", "1f34d", "1f348", "1f349"};
constexpr std::array<const char*, kBallKeys> kAnimal = {
    "1f425", "1f42d", "1f439", "1f438", "1f430", "1f431", "1f99d", "1f98a", "1f436", "1f435",
    "1f428", "1f43c", "1f437", "1f43a", "1f42f", "1f981", "1f42e", "1f434", "1f43b", "1f432"};
constexpr std::array<const char*, kBallKeys> kCream = {
    "1f36c", "1f36d", "1f36a", "1f36b", "1f361", "1f960", "1f369", "1f96e", "1f9c1", "1f36e",
    "1f950", "1f366", "1f368", "1f367", "1f9c7", "1f37f", "1f95e", "1f967", "1f370", "1f382"};

constexpr std::array<unsigned, kBallKeys> kFruitDisc = {
    0xE65100, 0x388E3C, 0x1E88E5, 0x0097A7, 0xC2185B, 0x3949AB, 0x00897B, 0x5E35B1, 0x2E7D32, 0x7E57C2,
    0x8E24AA, 0xD84315, 0x00838F, 0xAD1457, 0x6D4C41, 0x1565C0, 0x558B2F, 0xC62828, 0x4527A0, 0x00695C};
constexpr std::array<unsigned, kBallKeys> kAnimalDisc = {
    0x0288D1, 0x78909C, 0xF4511E, 0x43A047, 0xEC407A, 0x5C6BC0, 0x8D6E63, 0x26A69A, 0xAB47BC, 0xEF6C00,
    0x546E7A, 0x66BB6A, 0xE91E63, 0x3F51B5, 0x00897B, 0x5E35B1, 0x2E7D32, 0xD84315, 0x1E88E5, 0xB71C1C};
constexpr std::array<unsigned, kBallKeys> kCreamDisc = {
    0xF06292, 0x4FC3F7, 0xA1887F, 0xBA68C8, 0x81C784, 0xFFB74D, 0xE57373, 0x9575CD, 0x4DB6AC, 0xF48FB1,
    0x7986CB, 0xAED581, 0xFF8A65, 0x64B5F6, 0xCE93D8, 0xFFD54F, 0x4DD0E1, 0xE8A0BF, 0x90A4AE, 0xEF5350};
// Chosen (by search over Okabe-Ito, Tol and IBM colour-blind sets) so values up to three apart stay
// far apart under deuteranopia and protanopia, and no two values look alike.
constexpr std::array<unsigned, kBallKeys> kNumberDisc = {
    0x332288, 0xC0392B, 0xAA3377, 0x56B4E9, 0xF0E442, 0x117733, 0x222255, 0x8E44AD, 0x44AA99, 0xE69F00,
    0x27AE60, 0x785EF0, 0x88CCEE, 0xAA4499, 0xEE7733, 0x648FFF, 0x009E73, 0xFFFFFF, 0x2C3E50, 0xDDCC77};
constexpr std::array<unsigned, kBallKeys> kWaterDisc = {
    0x4FC3F7, 0x26A69A, 0x1E88E5, 0x00ACC1, 0x3949AB, 0x4DB6AC, 0x0277BD, 0x00897B, 0x5C6BC0, 0x29B6F6,
    0x00695C, 0x1565C0, 0x80DEEA, 0x00838F, 0x283593, 0x4DD0E1, 0x006064, 0x0D47A1, 0x26C6DA, 0x1A237E};

int Wrap(int key) {
    return ((key - 1) % kBallKeys + kBallKeys) % kBallKeys;
}

const std::array<unsigned, kBallKeys>& Discs(Style s) {
    switch (s) {
        case Style::Fruit:
            return kFruitDisc;
        case Style::Animal:
            return kAnimalDisc;
        case Style::Cream:
            return kCreamDisc;
        case Style::BallNumber:
            return kNumberDisc;
        case Style::Water:
            return kWaterDisc;
    }
    return kAnimalDisc;
}

const std::array<const char*, kBallKeys>* Emoji(Style s) {
    switch (s) {
        case Style::Fruit:
            return &kFruit;
        case Style::Animal:
            return &kAnimal;
        case Style::Cream:
            return &kCream;
        default:
            return nullptr;
    }
}

std::string Twemoji(const std::string& code) {
    return Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg";
}

const Color kInk = Color::Hex(0x1E1B2E);

// ---- drawing pieces -------------------------------------------------------------------------

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5) {
    for (int i = 0; i < points * 2; ++i) {
        double a = -M_PI / 2 + i * M_PI / points;
        double r = i % 2 ? inner : outer;
        if (i == 0) {
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        } else {
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
    }
    cairo_close_path(cr);
}

// Drop shape pointing up, centred on (cx, cy) with body radius r.
void DropPath(cairo_t* cr, double cx, double cy, double r) {
    cairo_move_to(cr, cx, cy - r * 1.9);
    cairo_curve_to(cr, cx + r * 0.35, cy - r * 1.2, cx + r, cy - r * 0.6, cx + r, cy);
    cairo_arc(cr, cx, cy, r, 0, M_PI);
    cairo_curve_to(cr, cx - r, cy - r * 0.6, cx - r * 0.35, cy - r * 1.2, cx, cy - r * 1.9);
    cairo_close_path(cr);
}

// The disc every ball sits on: soft light from the top left, a darker rim, an inner glint ring.
void Disc(cairo_t* cr, double cx, double cy, double R, Color base, float shading) {
    cairo_arc(cr, cx, cy, R, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - R * 0.35, cy - R * 0.4, R * 0.05, cx, cy, R * 1.02);
    Stop(g, 0, Shade(base, 0.45f * shading));
    Stop(g, 0.5, base);
    Stop(g, 0.86, base);
    Stop(g, 1, Shade(base, -0.35f * shading));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, R * 0.045);
    cairo_arc(cr, cx, cy, R * 0.9, 0, 2 * M_PI);
    SetRgba(cr, Color::White(), 0.28f);
    cairo_stroke(cr);
}

void Gloss(cairo_t* cr, double cx, double cy, double R, float alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx - R * 0.12, cy - R * 0.55);
    cairo_scale(cr, R * 0.58, R * 0.3);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - R * 0.85, 0, cy - R * 0.25);
    Stop(g, 0, Color::White(), alpha);
    Stop(g, 1, Color::White(), 0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// An SVG with a soft drop shadow, so the picture lifts off its disc.
void SvgWithShadow(cairo_t* cr, const std::string& path, double x, double y, double size) {
    cairo_push_group(cr);
    bool ok = Vector::DrawSvg(cr, path, x, y, size);
    cairo_pattern_t* art = cairo_pop_group(cr);
    if (ok) {
        cairo_save(cr);
        cairo_translate(cr, size * 0.02, size * 0.045);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
        cairo_mask(cr, art);
        cairo_restore(cr);
        cairo_set_source(cr, art);
        cairo_paint(cr);
    } else {
        // Missing picture: a plain white dot keeps the badge from looking broken.
        cairo_arc(cr, x + size / 2, y + size / 2, size * 0.3, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
        cairo_fill(cr);
    }
    cairo_pattern_destroy(art);
}

// The picture leans away from where the game prints the number (below centre, or top right for
// cream), so both stay readable.
void EmojiBall(cairo_t* cr, int w, int h, Color base, const std::string& svg, double dx, double dy) {
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0, R = s / 2 - 0.5;
    Disc(cr, cx, cy, R, base, 1);
    double size = s * 0.64;
    SvgWithShadow(cr, svg, cx - size / 2 + dx * s, cy - size / 2 + dy * s, size);
    Gloss(cr, cx, cy, R, 0.42f);
}

void NumberBall(cairo_t* cr, int w, int h, Color base) {
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0, R = s / 2 - 0.5;
    Disc(cr, cx, cy, R, base, 1.2f);
    // A faint lighter face where the number sits, like a billiard ball's spot.
    cairo_arc(cr, cx, cy + R * 0.04, R * 0.6, 0, 2 * M_PI);
    SetRgba(cr, Shade(base, Luminance(base) > 0.5 ? -0.06f : 0.08f));
    cairo_fill(cr);
    cairo_set_line_width(cr, R * 0.03);
    cairo_arc(cr, cx, cy + R * 0.04, R * 0.6, 0, 2 * M_PI);
    SetRgba(cr, Color::White(), 0.35f);
    cairo_stroke(cr);
    // Shine spot.
    cairo_pattern_t* g =
        cairo_pattern_create_radial(cx - R * 0.42, cy - R * 0.5, 0, cx - R * 0.42, cy - R * 0.5, R * 0.32);
    Stop(g, 0, Color::White(), 0.9f);
    Stop(g, 1, Color::White(), 0);
    cairo_arc(cr, cx - R * 0.42, cy - R * 0.5, R * 0.32, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Gloss(cr, cx, cy, R, 0.3f);
}

void WaterBall(cairo_t* cr, int w, int h, Color base, int index, bool bottom) {
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0, R = s / 2 - 0.5;
    Disc(cr, cx, cy, R, base, 1);
    cairo_save(cr);
    cairo_arc(cr, cx, cy, R * 0.97, 0, 2 * M_PI);
    cairo_clip(cr);
    // A big translucent drop behind the number; its lean changes with the value.
    cairo_save(cr);
    cairo_translate(cr, cx, cy + R * 0.22);
    cairo_rotate(cr, (index % 5 - 2) * 0.12);
    DropPath(cr, 0, 0, R * 0.5);
    cairo_restore(cr);
    SetRgba(cr, Color::White(), 0.3f);
    cairo_fill(cr);
    // Bubbles rising along the rim; their count grows with the value.
    int bubbles = 2 + index % 4;
    for (int i = 0; i < bubbles; ++i) {
        double a = M_PI * (0.15 + 0.7 * i / std::max(1, bubbles - 1)) + index * 0.37;
        double r = R * (0.07 + 0.04 * ((i + index) % 3));
        double bx = cx + std::cos(a) * R * 0.72, by = cy + std::sin(a) * R * 0.72;
        cairo_new_path(cr);
        cairo_arc(cr, bx, by, r, 0, 2 * M_PI);
        SetRgba(cr, Color::White(), 0.18f);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, std::max(1.0, R * 0.018));
        SetRgba(cr, Color::White(), 0.6f);
        cairo_stroke(cr);
    }
    if (bottom) {
        // Submerged: wavy light bands.
        for (int k = 0; k < 2; ++k) {
            double y0 = cy - R * (0.45 - 0.5 * k);
            cairo_new_path(cr);
            cairo_move_to(cr, cx - R, y0);
            for (int i = 0; i < 4; ++i) {
                double x = cx - R + i * R * 0.5;
                cairo_curve_to(cr, x + R * 0.12, y0 - R * 0.08, x + R * 0.38, y0 + R * 0.08, x + R * 0.5, y0);
            }
            cairo_set_line_width(cr, R * 0.05);
            SetRgba(cr, Color::White(), 0.16f);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
    Gloss(cr, cx, cy, R, bottom ? 0.22f : 0.45f);
}

// ---- ball table -----------------------------------------------------------------------------

struct Entry {
    Color disc, number, outline;
};

// Margin over 3:1 because gloss and bubbles lighten the disc a little where the number sits.
constexpr double kContrastMargin = 3.5;

Entry MakeEntry(Color disc, bool preferInk) {
    Color white = Color::White();
    Entry light{disc, white, Shade(disc, -0.62f)}, dark{disc, kInk, Shade(disc, 0.55f)};
    // One number colour per style looks calmer; switch only where contrast demands it.
    if (preferInk) return Contrast(kInk, disc) >= kContrastMargin ? dark : light;
    return Contrast(white, disc) >= kContrastMargin ? light : dark;
}

Entry EntryFor(Style style, int key, bool bottom) {
    Color disc = Color::Hex(Discs(style)[Wrap(key)]);
    if (style == Style::Water && bottom) disc = Shade(disc, -0.42f);
    return MakeEntry(disc, style == Style::Cream);
}

struct Catalogue {
    std::array<std::array<SpriteRef, kBallKeys>, kStyleCount> balls;
    std::array<SpriteRef, kBallKeys> waterBottom;
};

SpriteRef MakeBall(Style style, int index, bool bottom) {
    Color disc = EntryFor(style, index + 1, bottom).disc;
    char name[48];
    std::snprintf(name, sizeof name, "ball_%s_%d%s", StyleKey(style), index + 1, bottom ? "_bottom" : "");
    Vector::CairoDraw draw;
    if (auto* emoji = Emoji(style)) {
        std::string svg = Twemoji((*emoji)[index]);
        double dx = style == Style::Cream ? -0.06 : 0, dy = style == Style::Cream ? 0.06 : -0.08;
        draw = [disc, svg, dx, dy](void* cr, int w, int h) { EmojiBall(C(cr), w, h, disc, svg, dx, dy); };
    } else if (style == Style::BallNumber) {
        draw = [disc](void* cr, int w, int h) { NumberBall(C(cr), w, h, disc); };
    } else {
        draw = [disc, index, bottom](void* cr, int w, int h) { WaterBall(C(cr), w, h, disc, index, bottom); };
    }
    return MakeSprite(name, {kBallSize, kBallSize}, CairoSource(std::move(draw)));
}

const Catalogue& Balls() {
    static const Catalogue cat = [] {
        Catalogue c;
        for (int s = 0; s < kStyleCount; ++s) {
            for (int i = 0; i < kBallKeys; ++i)
                c.balls[s][i] = MakeBall(Style(s), i, false);
        }
        for (int i = 0; i < kBallKeys; ++i)
            c.waterBottom[i] = MakeBall(Style::Water, i, true);
        return c;
    }();
    return cat;
}

// ---- per-style scenery ------------------------------------------------------------------------

struct Theme {
    Color top, bottom, pattern, glass;
};

Theme ThemeOf(Style s) {
    switch (s) {
        case Style::Fruit:
            return {Color::Hex(0x5CC46B), Color::Hex(0x1F7A46), Color::Hex(0xFFF3B0), Color::Hex(0xE8FFD8)};
        case Style::Animal:
            return {Color::Hex(0x9A7BF2), Color::Hex(0x45358F), Color::Hex(0xFFFFFF), Color::Hex(0xF1E9FF)};
        case Style::Cream:
            return {Color::Hex(0xF78FB8), Color::Hex(0xA8437A), Color::Hex(0xFFF0F6), Color::Hex(0xFFE6F1)};
        case Style::BallNumber:
            return {Color::Hex(0xF2F6FB), Color::Hex(0xC3D4E8), Color::Hex(0x6F87A8), Color::Hex(0x8DA3C2)};
        case Style::Water:
            return {Color::Hex(0x2F9BE0), Color::Hex(0x0A3570), Color::Hex(0xBDEBFF), Color::Hex(0xD6F4FF)};
    }
    return ThemeOf(Style::Animal);
}

void DrawColumn(cairo_t* cr, int w, int h, Style style) {
    Theme t = ThemeOf(style);
    double lw = w * 0.045, x = lw, y = lw * 0.5, cw = w - 2 * lw, ch = h - 1.5 * lw;
    double r = cw / 2;
    // Open top, round bottom: a test tube.
    auto tube = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x, y + ch - r);
        cairo_arc_negative(cr, x + r, y + ch - r, r, M_PI, 0);
        cairo_line_to(cr, x + cw, y);
    };
    tube();
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + cw, 0);
    Stop(g, 0, t.glass, 0.30f);
    Stop(g, 0.5, t.glass, 0.12f);
    Stop(g, 1, t.glass, 0.26f);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Highlight stripe on the left wall.
    RoundedRect(cr, x + cw * 0.12, y + h * 0.03, cw * 0.08, ch * 0.8, cw * 0.04);
    SetRgba(cr, Color::White(), 0.35f);
    cairo_fill(cr);
    tube();
    cairo_set_line_width(cr, lw);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetRgba(cr, t.glass, 0.85f);
    cairo_stroke(cr);
    // Rim at the mouth.
    RoundedRect(cr, 0, 0, w, lw * 2.2, lw);
    SetRgba(cr, t.glass, 0.95f);
    cairo_fill(cr);
}

void DrawBackground(cairo_t* cr, int w, int h, Style style) {
    Theme t = ThemeOf(style);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    Stop(g, 0, t.top);
    Stop(g, 1, t.bottom);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    double u = w / 1080.0;  // canvas unit in pixels
    switch (style) {
        case Style::Fruit:
        case Style::Cream: {
            // Polka dots, offset every other row.
            double step = 120 * u;
            for (int row = 0; row * step < h + step; ++row) {
                for (int col = 0; col * step < w + step; ++col) {
                    double px = col * step + (row % 2) * step / 2, py = row * step;
                    cairo_arc(cr, px, py, 14 * u, 0, 2 * M_PI);
                    cairo_close_path(cr);
                }
            }
            SetRgba(cr, t.pattern, 0.13f);
            cairo_fill(cr);
            break;
        }
        case Style::Animal: {
            // Soft paw prints.
            double step = 220 * u;
            for (int row = 0; row * step < h + step; ++row) {
                for (int col = 0; col * step < w + step; ++col) {
                    double px = col * step + (row % 2) * step / 2, py = row * step;
                    cairo_save(cr);
                    cairo_translate(cr, px, py);
                    cairo_rotate(cr, (row + col) % 2 ? 0.3 : -0.3);
                    cairo_new_sub_path(cr);
                    cairo_save(cr);
                    cairo_scale(cr, 1.0, 0.85);
                    cairo_arc(cr, 0, 10 * u, 24 * u, 0, 2 * M_PI);
                    cairo_restore(cr);
                    for (int k = 0; k < 4; ++k) {
                        double a = M_PI * (1.15 + 0.23 * k);
                        cairo_new_sub_path(cr);
                        cairo_arc(cr, std::cos(a) * 40 * u, std::sin(a) * 36 * u, 10 * u, 0, 2 * M_PI);
                    }
                    cairo_restore(cr);
                }
            }
            SetRgba(cr, t.pattern, 0.08f);
            cairo_fill(cr);
            break;
        }
        case Style::BallNumber: {
            // Fine grid, like squared paper.
            double step = 60 * u;
            for (double x = 0; x < w; x += step) {
                cairo_move_to(cr, x, 0);
                cairo_line_to(cr, x, h);
            }
            for (double y = 0; y < h; y += step) {
                cairo_move_to(cr, 0, y);
                cairo_line_to(cr, w, y);
            }
            cairo_set_line_width(cr, 2 * u);
            SetRgba(cr, t.pattern, 0.12f);
            cairo_stroke(cr);
            break;
        }
        case Style::Water: {
            // Rising bubbles of mixed sizes, scattered by a fixed sequence.
            unsigned seed = 7;
            auto next = [&seed] {
                seed = seed * 1103515245u + 12345u;
                return ((seed >> 16) & 0x7fff) / 32767.0;
            };
            cairo_set_line_width(cr, 3 * u);
            for (int i = 0; i < 70; ++i) {
                double bx = next() * w, by = next() * h, r = (8 + next() * 34) * u;
                cairo_new_path(cr);
                cairo_arc(cr, bx, by, r, 0, 2 * M_PI);
                SetRgba(cr, t.pattern, 0.06f);
                cairo_fill_preserve(cr);
                SetRgba(cr, t.pattern, 0.16f);
                cairo_stroke(cr);
            }
            break;
        }
    }
    // Vignette keeps the board the brightest thing on screen.
    cairo_pattern_t* v = cairo_pattern_create_radial(w / 2.0, h * 0.45, w * 0.3, w / 2.0, h * 0.45, h * 0.75);
    Stop(v, 0, Color::Black(), 0);
    Stop(v, 1, Color::Black(), 0.22f);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, v);
    cairo_fill(cr);
}

void DrawFrame(cairo_t* cr, int w, int h) {
    double u = w / 1080.0;
    double lw = 22 * u, r = 64 * u;
    // Faint tray behind the columns.
    RoundedRect(cr, lw, lw, w - 2 * lw, h - 2 * lw, r);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.07);
    cairo_fill(cr);
    // Shadow, then the bright border.
    RoundedRect(cr, lw / 2, lw / 2 + 6 * u, w - lw, h - lw - 6 * u, r);
    cairo_set_line_width(cr, lw);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_stroke(cr);
    RoundedRect(cr, lw / 2, lw / 2, w - lw, h - lw - 6 * u, r);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    Stop(g, 0, Color::Hex(0xFFFFFF), 0.95f);
    Stop(g, 1, Color::Hex(0xDDE6F5), 0.95f);
    cairo_set_source(cr, g);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    // Gaps between the columns (canvas x = +-105, +-315) marked by thin dividers at the floor.
    for (double cxu : {-315.0, -105.0, 105.0, 315.0}) {
        double x = w / 2.0 + cxu * u;
        RoundedRect(cr, x - 3 * u, h - 150 * u, 6 * u, 110 * u, 3 * u);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill(cr);
    }
}

Vector::CairoDraw SvgDraw(const std::string& code, double inset = 0) {
    std::string path = Twemoji(code);
    return [path, inset](void* cr, int w, int h) {
        double s = std::min(w, h) * (1 - 2 * inset);
        SvgWithShadow(C(cr), path, (w - s) / 2, (h - s) / 2, s);
    };
}

SpriteRef Deco(const std::string& name, const std::string& code) {
    return MakeSprite(name, {160, 160}, CairoSource(SvgDraw(code, 0.04)));
}

SpriteRef DrawnDeco(const std::string& name, Vector::CairoDraw draw) {
    return MakeSprite(name, {160, 160}, CairoSource(std::move(draw)));
}

std::vector<SpriteRef> MakeDecorations(Style style) {
    switch (style) {
        case Style::Fruit:
            return {Deco("deco_cho_1", "1f343"), Deco("deco_cho_2", "1f33c"), Deco("deco_cho_3", "1f340"),
                    Deco("deco_cho_4", "1f352"), nullptr};
        case Style::Animal:
            return {Deco("deco_meo_1", "1f43e"), Deco("deco_meo_2", "1f98b"), Deco("deco_meo_3", "1f33f"),
                    Deco("deco_meo_4", "2b50"), nullptr};
        case Style::Cream:
            return {Deco("deco_among_1", "1f36c"), Deco("deco_among_2", "1f9cb"),
                    Deco("deco_among_3", "1f36f"), Deco("deco_among_4", "1f353"), nullptr};
        case Style::Water:
            return {Deco("deco_water_1", "1f41f"), Deco("deco_water_2", "1f420"),
                    Deco("deco_water_3", "1f41a"), Deco("deco_water_4", "1fae7"),
                    Deco("deco_water_5", "1f419")};
        case Style::BallNumber: {
            std::vector<SpriteRef> out;
            for (int i = 0; i < 3; ++i) {
                Color c = Color::Hex(kNumberDisc[size_t(i * 3 + 3)]);
                out.push_back(DrawnDeco("deco_ballnumber_" + std::to_string(i + 1),
                                        [c](void* cr, int w, int h) { NumberBall(C(cr), w, h, c); }));
            }
            out.push_back(DrawnDeco("deco_ballnumber_4", [](void* p, int w, int h) {
                cairo_t* cr = C(p);
                double s = std::min(w, h);
                StarPath(cr, w / 2.0, h / 2.0, s * 0.46, s * 0.2);
                SetRgba(cr, Color::Hex(0xFFC83D));
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, s * 0.04);
                SetRgba(cr, Color::Hex(0xE08E00));
                cairo_stroke(cr);
            }));
            out.push_back(nullptr);
            return out;
        }
    }
    return {nullptr, nullptr, nullptr, nullptr, nullptr};
}

template <typename Make>
SpriteRef Once(SpriteRef& slot, std::once_flag& flag, Make make) {
    std::call_once(flag, [&] { slot = make(); });
    return slot;
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------

const char* StyleKey(Style style) {
    switch (style) {
        case Style::Fruit:
            return "cho";
        case Style::Animal:
            return "meo";
        case Style::Cream:
            return "among";
        case Style::BallNumber:
            return "ballnumber";
        case Style::Water:
            return "water";
    }
    return "meo";
}

Style StyleFromKey(const std::string& key) {
    for (int s = 0; s < kStyleCount; ++s) {
        if (key == StyleKey(Style(s))) return Style(s);
    }
    return Style::Animal;
}

SpriteRef Ball(Style style, int key, bool waterBottom) {
    const Catalogue& c = Balls();
    if (style == Style::Water && waterBottom) return c.waterBottom[Wrap(key)];
    return c.balls[int(style)][Wrap(key)];
}

Color DiscColor(Style style, int key, bool waterBottom) {
    return EntryFor(style, key, waterBottom).disc;
}
Color NumberColor(Style style, int key, bool waterBottom) {
    return EntryFor(style, key, waterBottom).number;
}
Color NumberOutline(Style style, int key, bool waterBottom) {
    return EntryFor(style, key, waterBottom).outline;
}

std::string BallSvgPath(Style style, int key) {
    auto* emoji = Emoji(style);
    return emoji ? Twemoji((*emoji)[Wrap(key)]) : std::string();
}

std::vector<std::string> SvgFiles() {
    std::vector<std::string> out;
    for (int s = 0; s < kStyleCount; ++s) {
        for (int k = 1; k <= kBallKeys; ++k) {
            if (auto p = BallSvgPath(Style(s), k); !p.empty()) out.push_back(p);
        }
    }
    for (const char* code :
         {"1f343", "1f33c", "1f340", "1f352", "1f43e", "1f98b", "1f33f", "2b50", "1f36c", "1f9cb", "1f36f",
          "1f353", "1f41f", "1f420", "1f41a", "1fae7", "1f419", "1f48e"}) {
        out.push_back(Twemoji(code));
    }
    return out;
}

SpriteRef Column(Style style) {
    static std::array<SpriteRef, kStyleCount> slots;
    static std::array<std::once_flag, kStyleCount> flags;
    return Once(slots[int(style)], flags[int(style)], [style] {
        return MakeSprite(std::string("column_") + StyleKey(style), {190, 1000},
                          CairoSource([style](void* cr, int w, int h) { DrawColumn(C(cr), w, h, style); }));
    });
}

std::vector<SpriteRef> Decorations(Style style) {
    static std::array<std::vector<SpriteRef>, kStyleCount> slots;
    static std::array<std::once_flag, kStyleCount> flags;
    std::call_once(flags[int(style)], [style] { slots[int(style)] = MakeDecorations(style); });
    return slots[int(style)];
}

SpriteRef Background(Style style) {
    static std::array<SpriteRef, kStyleCount> slots;
    static std::array<std::once_flag, kStyleCount> flags;
    return Once(slots[int(style)], flags[int(style)], [style] {
        return MakeSprite(
            std::string("background_") + StyleKey(style), {1080, 1920},
            CairoSource([style](void* cr, int w, int h) { DrawBackground(C(cr), w, h, style); }));
    });
}

Color ThemeTextColor(Style style) {
    return style == Style::BallNumber ? Color::Black() : Color::White();
}

SpriteRef Frame() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("Khung", {1080, 1100},
                          CairoSource([](void* cr, int w, int h) { DrawFrame(C(cr), w, h); }));
    });
}

std::vector<SpriteRef> ComboBadges() {
    static std::vector<SpriteRef> badges;
    static std::once_flag flag;
    std::call_once(flag, [] {
        const unsigned colours[] = {0x43A047, 0x1E88E5, 0x8E24AA, 0xFB8C00, 0xE53935};
        for (int i = 0; i < 5; ++i) {
            Color base = Color::Hex(colours[i]);
            std::string label = "x" + std::to_string(i + 2);
            badges.push_back(MakeSprite(
                "combo_" + label, {120, 64}, CairoSource([base, label](void* p, int w, int h) {
                    cairo_t* cr = C(p);
                    double notch = h * 0.28;
                    // Ribbon with notched ends.
                    cairo_move_to(cr, 0, h * 0.1);
                    cairo_line_to(cr, w, h * 0.1);
                    cairo_line_to(cr, w - notch, h * 0.5);
                    cairo_line_to(cr, w, h * 0.9);
                    cairo_line_to(cr, 0, h * 0.9);
                    cairo_line_to(cr, notch, h * 0.5);
                    cairo_close_path(cr);
                    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
                    Stop(g, 0, Shade(base, 0.3f));
                    Stop(g, 1, Shade(base, -0.25f));
                    cairo_set_source(cr, g);
                    cairo_fill_preserve(cr);
                    cairo_pattern_destroy(g);
                    cairo_set_line_width(cr, h * 0.06);
                    SetRgba(cr, Color::White(), 0.9f);
                    cairo_stroke(cr);
                    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
                    cairo_set_font_size(cr, h * 0.55);
                    cairo_text_extents_t e;
                    cairo_text_extents(cr, label.c_str(), &e);
                    cairo_move_to(cr, (w - e.width) / 2 - e.x_bearing, (h - e.height) / 2 - e.y_bearing);
                    cairo_text_path(cr, label.c_str());
                    cairo_set_line_width(cr, h * 0.1);
                    SetRgba(cr, Shade(base, -0.55f));
                    cairo_stroke_preserve(cr);
                    SetRgba(cr, Color::White());
                    cairo_fill(cr);
                })));
        }
    });
    return badges;
}

SpriteRef Diamond() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] { return MakeSprite("diamond", {80, 80}, CairoSource(SvgDraw("1f48e"))); });
}

SpriteRef TopBar() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("topbar", {1080, 200}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              double r = h * 0.28;
                              RoundedRect(cr, 0, -r, w, h + r * 0.6, r);
                              cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
                              Stop(g, 0, Color::Hex(0x2A3558), 0.92f);
                              Stop(g, 1, Color::Hex(0x161D36), 0.92f);
                              cairo_set_source(cr, g);
                              cairo_fill(cr);
                              cairo_pattern_destroy(g);
                              cairo_rectangle(cr, r, h * 0.08, w - 2 * r, h * 0.03);
                              cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
                              cairo_fill(cr);
                              RoundedRect(cr, 0, -r, w, h + r * 0.6, r);
                              cairo_set_line_width(cr, h * 0.03);
                              cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
                              cairo_stroke(cr);
                          }));
    });
}

SpriteRef DealButton() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("deal_button", {420, 130}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              double r = h * 0.42, lip = h * 0.1;
                              RoundedRect(cr, 0, lip, w, h - lip, r);  // darker lip below gives depth
                              SetRgba(cr, Color::Hex(0xB84E00));
                              cairo_fill(cr);
                              RoundedRect(cr, 0, 0, w, h - lip, r);
                              cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h - lip);
                              Stop(g, 0, Color::Hex(0xFFC94A));
                              Stop(g, 1, Color::Hex(0xF57C00));
                              cairo_set_source(cr, g);
                              cairo_fill(cr);
                              cairo_pattern_destroy(g);
                              RoundedRect(cr, h * 0.18, h * 0.08, w - h * 0.36, (h - lip) * 0.38, r * 0.6);
                              cairo_pattern_t* s = cairo_pattern_create_linear(0, h * 0.08, 0, h * 0.45);
                              Stop(s, 0, Color::White(), 0.6f);
                              Stop(s, 1, Color::White(), 0.05f);
                              cairo_set_source(cr, s);
                              cairo_fill(cr);
                              cairo_pattern_destroy(s);
                          }));
    });
}

SpriteRef Clock() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("lose_clock", {300, 300}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              double s = std::min(w, h), cx = w / 2.0, cy = h * 0.54, R = s * 0.36;
                              cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                              // Bells and legs.
                              for (int side : {-1, 1}) {
                                  cairo_arc(cr, cx + side * R * 0.72, cy - R * 0.95, R * 0.32, 0, 2 * M_PI);
                                  cairo_set_source_rgba(cr, 1, 1, 1, 1);
                                  cairo_fill(cr);
                                  cairo_move_to(cr, cx + side * R * 0.6, cy + R * 0.85);
                                  cairo_line_to(cr, cx + side * R * 0.85, cy + R * 1.15);
                                  cairo_set_line_width(cr, s * 0.05);
                                  cairo_stroke(cr);
                              }
                              cairo_arc(cr, cx, cy, R * 1.08, 0, 2 * M_PI);
                              cairo_set_source_rgba(cr, 1, 1, 1, 1);
                              cairo_fill(cr);
                              cairo_arc(cr, cx, cy, R * 0.88, 0, 2 * M_PI);
                              cairo_set_source_rgba(cr, 0.86, 0.88, 0.92, 1);
                              cairo_fill(cr);
                              for (int i = 0; i < 12; ++i) {
                                  double a = i * M_PI / 6;
                                  double in = i % 3 ? 0.74 : 0.64;
                                  cairo_move_to(cr, cx + std::cos(a) * R * in, cy + std::sin(a) * R * in);
                                  cairo_line_to(cr, cx + std::cos(a) * R * 0.8, cy + std::sin(a) * R * 0.8);
                              }
                              cairo_set_line_width(cr, s * 0.022);
                              cairo_set_source_rgba(cr, 0.45, 0.48, 0.55, 1);
                              cairo_stroke(cr);
                              cairo_move_to(cr, cx, cy);
                              cairo_line_to(cr, cx, cy - R * 0.6);
                              cairo_move_to(cr, cx, cy);
                              cairo_line_to(cr, cx + R * 0.4, cy + R * 0.12);
                              cairo_set_line_width(cr, s * 0.04);
                              cairo_set_source_rgba(cr, 0.3, 0.32, 0.38, 1);
                              cairo_stroke(cr);
                              cairo_arc(cr, cx, cy, s * 0.03, 0, 2 * M_PI);
                              cairo_fill(cr);
                          }));
    });
}

SpriteRef Particle() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("particle_dot", {48, 48}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              double r = std::min(w, h) / 2.0;
                              cairo_pattern_t* g =
                                  cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, r);
                              Stop(g, 0, Color::White(), 1);
                              Stop(g, 0.35, Color::White(), 0.8f);
                              Stop(g, 1, Color::White(), 0);
                              cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
                              cairo_set_source(cr, g);
                              cairo_fill(cr);
                              cairo_pattern_destroy(g);
                          }));
    });
}

SpriteRef Star() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("particle_star", {64, 64}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              double s = std::min(w, h);
                              cairo_pattern_t* g =
                                  cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, s / 2);
                              Stop(g, 0, Color::White(), 0.5f);
                              Stop(g, 1, Color::White(), 0);
                              cairo_arc(cr, w / 2.0, h / 2.0, s / 2, 0, 2 * M_PI);
                              cairo_set_source(cr, g);
                              cairo_fill(cr);
                              cairo_pattern_destroy(g);
                              StarPath(cr, w / 2.0, h / 2.0 + s * 0.03, s * 0.42, s * 0.18);
                              cairo_set_source_rgba(cr, 1, 1, 1, 1);
                              cairo_fill(cr);
                          }));
    });
}

// ---- preview --------------------------------------------------------------------------------

namespace {

// Where the game puts the number on a ball of each style (canvas units, y up).
Vec2 NumberOffset(Style s) {
    switch (s) {
        case Style::Cream:
            return {15, 17};
        case Style::BallNumber:
            return {0, 10};
        case Style::Water:
            return {0, 15};
        default:
            return {0, -15};
    }
}

void Number(cairo_t* cr, double cx, double cy, double size, int value, Color fill, Color outline) {
    std::string text = std::to_string(value);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text.c_str());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, size * 0.16);
    SetRgba(cr, outline);
    cairo_stroke_preserve(cr);
    SetRgba(cr, fill);
    cairo_fill(cr);
}

void Put(cairo_t* cr, const SpriteRef& s, double x, double y, double w, double h) {
    if (!s) return;
    auto px = s->Rasterize(int(std::lround(w)), int(std::lround(h)));
    Vector::DrawPixels(cr, *px, x, y, w, h);
}

void BallWithNumber(cairo_t* cr, Style style, int value, bool bottom, double x, double y, double d) {
    Put(cr, Ball(style, value, bottom), x, y, d, d);
    Vec2 off = NumberOffset(style);
    double k = d / kBallSize;
    Number(cr, x + d / 2 + off.x * k, y + d / 2 - off.y * k, d * 0.4, value,
           NumberColor(style, value, bottom), NumberOutline(style, value, bottom));
}

}  // namespace

bool WriteContactSheet(Style style, const std::string& pngPath) {
    const int W = 1700, H = 1000;
    Pixels sheet = Vector::RenderCairo(W, H, [style](void* p, int, int) {
        cairo_t* cr = C(p);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
        cairo_paint(cr);
        // Left: a mock play screen at half scale.
        const double k = 0.5, sx = 20, sy = 20;
        auto X = [&](double cx) { return sx + (540 + cx) * k; };
        auto Y = [&](double cy) { return sy + (960 - cy) * k; };
        Put(cr, Background(style), sx, sy, 1080 * k, 1920 * k);
        Put(cr, TopBar(), sx, sy, 1080 * k, 200 * k);
        Put(cr, Frame(), X(-540), Y(-130 + 550), 1080 * k, 1100 * k);
        const double cols[] = {-420, -210, 0, 210, 420};
        for (int c = 0; c < 5; ++c) {
            Put(cr, Column(style), X(cols[c] - 95), Y(-130 + 500), 190 * k, 1000 * k);
            for (int r = 0; r < 4 - c % 3; ++r) {
                int v = 1 + (c * 3 + r * 2) % 12;
                double by = -630 + 5 + 85 + r * 172;
                BallWithNumber(cr, style, v, r == 0, X(cols[c] - 85), Y(by + 85), 170 * k);
            }
        }
        auto decos = Decorations(style);
        const double dx[] = {-430, -150, 150, 430, 0};
        for (size_t i = 0; i < decos.size(); ++i)
            Put(cr, decos[i], X(dx[i] - 80), Y(650 + 80), 160 * k, 160 * k);
        Put(cr, DealButton(), X(-210), Y(-700 + 65), 420 * k, 130 * k);
        Put(cr, Diamond(), X(380), Y(860 + 40), 80 * k, 80 * k);
        // Right: every ball at game size, then the small pictures.
        const double gx = 600, gy = 20, d = 136, gap = 14;
        for (int v = 1; v <= 20; ++v) {
            int i = v - 1;
            BallWithNumber(cr, style, v, false, gx + (i % 7) * (d + gap), gy + (i / 7) * (d + gap), d);
        }
        if (style == Style::Water) {
            for (int v = 1; v <= 7; ++v)
                BallWithNumber(cr, style, v, true, gx + (v - 1) * (d + gap), gy + 3 * (d + gap), d);
        }
        double ry = gy + 4 * (d + gap);
        auto badges = ComboBadges();
        for (size_t i = 0; i < badges.size(); ++i)
            Put(cr, badges[i], gx + i * 140, ry, 120, 64);
        Put(cr, Clock(), gx + 720, ry - 20, 150, 150);
        Put(cr, Star(), gx + 890, ry, 64, 64);
        Put(cr, Particle(), gx + 970, ry + 8, 48, 48);
        for (size_t i = 0; i < decos.size(); ++i)
            Put(cr, decos[i], gx + i * 170, ry + 150, 120, 120);
    });
    return Vector::WritePng(sheet, pngPath);
}

}  // namespace Art
