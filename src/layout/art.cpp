/*
 * Draws the game's pictures with cairo and hands them out as sprites: balls, columns, backgrounds,
 * decorations, badges and buttons. A public function looks up the style's row, wraps a drawing
 * function in a closure and gives it to MakeSprite with a nominal size. The drawing functions work
 * from the pixel size they receive, so one picture serves several resolutions. Sprites are built
 * on first request and kept in static storage behind once flags or a static initialiser. Ball
 * pictures and number colours both come from EntryFor, which keeps them in agreement. The last
 * part composes these sprites into a contact sheet and writes it as a PNG.
 */
#include "layout/art.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/colormath.h"
#include "platform/vector.h"

namespace Art {
namespace {

using Vector::CairoSource;

// The drawing callbacks receive their context as void*, and this cast gives it its type back. It
// does no checking, so the pointer has to be a cairo_t.
cairo_t* C(void* p) {
    return static_cast<cairo_t*>(p);
}

// ---- colour helpers -------------------------------------------------------------------------

Color Shade(Color c, float t) {  // t < 0 darkens towards black, t > 0 lightens towards white
    // The size of t is the share of the way to the target: t = -0.3 takes a channel of 0.8 to
    // 0.56.
    Color to = t < 0 ? Color::Black() : Color::White();
    Color out = Color::Lerp(c, to, std::abs(t));
    // The blend would also mix in the target's alpha, so the original alpha is put back.
    out.a = c.a;
    return out;
}

// The extra alpha multiplies the colour's own instead of replacing it, so a half transparent
// colour at 0.5 is drawn at 0.25.
void SetRgba(cairo_t* cr, Color c, float alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}
// Owns a cairo pattern: a gradient is released however the drawing that made it ends.
class OwnedPattern {
  public:
    // Takes over the caller's reference, so the pointer must not be destroyed elsewhere. Cairo
    // holds its own reference once a pattern is set as source, which lets this object end before
    // the context does.
    explicit OwnedPattern(cairo_pattern_t* p) : p_(p) {}
    ~OwnedPattern() { cairo_pattern_destroy(p_); }
    // A copy would destroy the same reference twice.
    OwnedPattern(const OwnedPattern&) = delete;
    OwnedPattern& operator=(const OwnedPattern&) = delete;
    operator cairo_pattern_t*() const { return p_; }

  private:
    cairo_pattern_t* p_;
};

// Offsets run from 0 at the start of the gradient to 1 at its end. Alpha is multiplied as in
// SetRgba.
void Stop(cairo_pattern_t* p, double at, Color c, float alpha = 1) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a * alpha);
}

using ColorMath::Contrast;
using ColorMath::Luminance;

// ---- tables ----------------------------------------------------------------------------------

int Wrap(int key) {
    // Turns a ball number, counted from 1, into a table index, and repeats the table beyond its
    // end. The second addition handles numbers below 1, where % gives a negative result: 0 maps to
    // the last entry.
    return ((key - 1) % kBallKeys + kBallKeys) % kBallKeys;
}

// Builds the path without checking that the file exists. SvgWithShadow deals with a picture that
// cannot be drawn.
std::string Twemoji(const std::string& code) {
    return Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg";
}

// The dark number colour, used in place of white where MakeEntry picks it.
const Color kInk = Color::Hex(0x1E1B2E);
constexpr const char* kDiamondCode = "1f48e";

// ---- drawing pieces -------------------------------------------------------------------------

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius over half a side would make the corner arcs overlap, so it is cut down. A caller
    // can pass a generous radius and get a pill shape.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate piece, so no line runs from an earlier point to the first corner. The
    // existing path is kept, which lets DrawShape join two bars into a plus.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// Walks round the centre through twice as many corners as there are points, alternating the two
// radii. The start angle of -90 degrees puts the first tip at the top, because y grows downwards.
// Five points give ten corners, 36 degrees apart.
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
    // The tip lies 1.9 r above the centre. The curve runs down to the right side, the arc passes
    // under the centre to the left side, and the mirrored curve returns to the tip.
    cairo_move_to(cr, cx, cy - r * 1.9);
    cairo_curve_to(cr, cx + r * 0.35, cy - r * 1.2, cx + r, cy - r * 0.6, cx + r, cy);
    cairo_arc(cr, cx, cy, r, 0, M_PI);
    cairo_curve_to(cr, cx - r, cy - r * 0.6, cx - r * 0.35, cy - r * 1.2, cx, cy - r * 1.9);
    cairo_close_path(cr);
}

// The disc every ball sits on: soft light from the top left, a darker rim, an inner glint ring.
void Disc(cairo_t* cr, double cx, double cy, double R, Color base, float shading) {
    cairo_arc(cr, cx, cy, R, 0, 2 * M_PI);
    // The inner circle is shifted up and left, which moves the light there. The outer one is
    // slightly larger than the disc, so the darkest stop falls just outside the edge.
    OwnedPattern g(cairo_pattern_create_radial(cx - R * 0.35, cy - R * 0.4, R * 0.05, cx, cy, R * 1.02));
    Stop(g, 0, Shade(base, 0.45f * shading));
    // Two equal stops keep a band of pure base colour between the light and the rim, so most of
    // the fall to the dark edge happens in the last part of the radius.
    Stop(g, 0.5, base);
    Stop(g, 0.86, base);
    Stop(g, 1, Shade(base, -0.35f * shading));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_set_line_width(cr, R * 0.045);
    cairo_arc(cr, cx, cy, R * 0.9, 0, 2 * M_PI);
    SetRgba(cr, Color::White(), 0.28f);
    cairo_stroke(cr);
}

// Lays an ellipse of fading white over the upper part of a ball. Callers run it last so that it
// covers the picture or the number's face as well.
void Gloss(cairo_t* cr, double cx, double cy, double R, float alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx - R * 0.12, cy - R * 0.55);
    cairo_scale(cr, R * 0.58, R * 0.3);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Undoes the scaling but keeps the path, which is not part of cairo's saved state. The
    // gradient below can then use plain ball coordinates; its ends, 0.85 R and 0.25 R above the
    // centre, are the top and bottom of the ellipse.
    cairo_restore(cr);
    OwnedPattern g(cairo_pattern_create_linear(0, cy - R * 0.85, 0, cy - R * 0.25));
    Stop(g, 0, Color::White(), alpha);
    Stop(g, 1, Color::White(), 0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
}

// An SVG with a soft drop shadow, so the picture lifts off its disc.
void SvgWithShadow(cairo_t* cr, const std::string& path, double x, double y, double size) {
    // Draws into a temporary layer so the finished picture can be used twice, first as the shape
    // of the shadow and then as itself.
    cairo_push_group(cr);
    bool ok = Vector::DrawSvg(cr, path, x, y, size);
    // The group is popped before the result is tested, because a failed drawing must also leave
    // the context with its groups balanced.
    OwnedPattern art(cairo_pop_group(cr));
    if (ok) {
        cairo_save(cr);
        cairo_translate(cr, size * 0.02, size * 0.045);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
        // The mask uses only the picture's alpha, so the shadow is flat black in the picture's
        // outline. The translation above moves it right and down by a share of the size.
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
}

// The picture leans away from where the game prints the number (below centre, or top right for
// cream), so both stay readable.
void EmojiBall(cairo_t* cr, int w, int h, Color base, const std::string& svg, double dx, double dy) {
    // The half pixel taken off the radius leaves room for the smoothed edge within the sprite.
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0, R = s / 2 - 0.5;
    Disc(cr, cx, cy, R, base, 1);
    // A picture moved far off centre is made smaller, so it stays inside the disc.
    double size = s * std::min(0.64, 2 * (0.44 - std::max(std::abs(dx), std::abs(dy))));
    // The clip stops the picture and its shadow at the rim. It is lifted again before the gloss.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, R * 0.97, 0, 2 * M_PI);
    cairo_clip(cr);
    SvgWithShadow(cr, svg, cx - size / 2 + dx * s, cy - size / 2 + dy * s, size);
    cairo_restore(cr);
    Gloss(cr, cx, cy, R, 0.42f);
}

// Builds a ball in layers: disc, round face for the number, shine, gloss. DrawShape uses it for
// ball decorations too, so it must not depend on a style.
void NumberBall(cairo_t* cr, int w, int h, Color base) {
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0, R = s / 2 - 0.5;
    Disc(cr, cx, cy, R, base, 1.2f);
    // A faint lighter face where the number sits, like a billiard ball's spot.
    cairo_arc(cr, cx, cy + R * 0.04, R * 0.6, 0, 2 * M_PI);
    // Bright balls get a slightly darker face and the others a slightly lighter one, since
    // lightening a disc that is nearly white would not show.
    SetRgba(cr, Shade(base, Luminance(base) > 0.5 ? -0.06f : 0.08f));
    cairo_fill(cr);
    cairo_set_line_width(cr, R * 0.03);
    cairo_arc(cr, cx, cy + R * 0.04, R * 0.6, 0, 2 * M_PI);
    SetRgba(cr, Color::White(), 0.35f);
    cairo_stroke(cr);
    // Shine spot.
    OwnedPattern g(
        cairo_pattern_create_radial(cx - R * 0.42, cy - R * 0.5, 0, cx - R * 0.42, cy - R * 0.5, R * 0.32));
    Stop(g, 0, Color::White(), 0.9f);
    Stop(g, 1, Color::White(), 0);
    cairo_arc(cr, cx - R * 0.42, cy - R * 0.5, R * 0.32, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    Gloss(cr, cx, cy, R, 0.3f);
}

// The value's index varies the drop and the bubbles without random numbers, so a given ball looks
// the same each time it is drawn. The bottom flag adds waves and weakens the gloss; the darker
// disc colour comes in through base.
void WaterBall(cairo_t* cr, int w, int h, Color base, int index, bool bottom) {
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0, R = s / 2 - 0.5;
    Disc(cr, cx, cy, R, base, 1);
    cairo_save(cr);
    cairo_arc(cr, cx, cy, R * 0.97, 0, 2 * M_PI);
    cairo_clip(cr);
    // A big translucent drop behind the number; its lean changes with the value.
    cairo_save(cr);
    cairo_translate(cr, cx, cy + R * 0.22);
    // The lean takes five values from -0.24 to 0.24 radians. Index 0 leans -0.24, index 2 stands
    // upright and index 5 starts again.
    cairo_rotate(cr, (index % 5 - 2) * 0.12);
    DropPath(cr, 0, 0, R * 0.5);
    // The drop's path outlives the restore, so it is filled without the rotation still being in
    // force for what follows.
    cairo_restore(cr);
    SetRgba(cr, Color::White(), 0.3f);
    cairo_fill(cr);
    // Bubbles rising along the rim; their count grows with the value.
    int bubbles = 2 + index % 4;
    for (int i = 0; i < bubbles; ++i) {
        // Spreads the bubbles over 0.7 of a half turn, from 0.15 to 0.85 pi, then turns the whole
        // group by the index. With two bubbles and index 0 they sit at 27 and 153 degrees, both
        // below the centre as y grows downwards.
        double a = M_PI * (0.15 + 0.7 * i / std::max(1, bubbles - 1)) + index * 0.37;
        // Three sizes take turns, 0.07, 0.11 and 0.15 of R, so neighbouring bubbles differ.
        double r = R * (0.07 + 0.04 * ((i + index) % 3));
        double bx = cx + std::cos(a) * R * 0.72, by = cy + std::sin(a) * R * 0.72;
        cairo_new_path(cr);
        cairo_arc(cr, bx, by, r, 0, 2 * M_PI);
        SetRgba(cr, Color::White(), 0.18f);
        // Keeps the path, so the same circle can be outlined after it is filled.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, std::max(1.0, R * 0.018));
        SetRgba(cr, Color::White(), 0.6f);
        cairo_stroke(cr);
    }
    if (bottom) {
        // Submerged: wavy light bands.
        for (int k = 0; k < 2; ++k) {
            // The bands lie at 0.45 R above the centre and 0.05 R below it.
            double y0 = cy - R * (0.45 - 0.5 * k);
            cairo_new_path(cr);
            cairo_move_to(cr, cx - R, y0);
            // Four waves of half a radius cross the full width of the disc. The clip set earlier
            // trims the ends that stick out.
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
// Share of black mixed into the disc colour of a submerged bottom ball.
constexpr float kBottomShade = 0.3f;

Entry MakeEntry(Color disc, bool preferInk) {
    Color white = Color::White();
    // The outline is the disc's own colour moved away from the number's: much darker round white
    // digits, lighter round ink ones.
    Entry light{disc, white, Shade(disc, -0.62f)}, dark{disc, kInk, Shade(disc, 0.55f)};
    // One number colour per style looks calmer; switch only where contrast demands it.
    if (preferInk) return Contrast(kInk, disc) >= kContrastMargin ? dark : light;
    return Contrast(white, disc) >= kContrastMargin ? light : dark;
}

// The one source of ball colours, for pictures as well as for numbers. Any key is accepted because
// Wrap brings it into the table.
Entry EntryFor(Style style, int key, bool bottom) {
    const StyleRow& row = Row(style);
    Color disc = Color::Hex(row.discs[Wrap(key)]);
    // Darker under water, but not so dark that two bottom balls look alike.
    if (row.submergedBottom && bottom) disc = Shade(disc, -kBottomShade);
    return MakeEntry(disc, row.inkNumbers);
}

// Both tables are indexed by style, then by ball number less one. Entries of `bottom` stay
// unfilled for styles without a submerged look, so the style's flag has to be checked before
// reading them.
struct Catalogue {
    std::array<std::array<SpriteRef, kBallKeys>, kStyleCount> balls;
    // The bottom row's own look, for the styles that have one.
    std::array<std::array<SpriteRef, kBallKeys>, kStyleCount> bottom;
};

// Takes an index from 0, unlike EntryFor, which wants a ball number from 1. The sprite's name
// carries the number from 1 as well.
SpriteRef MakeBall(Style style, int index, bool bottom) {
    const StyleRow& row = Row(style);
    Color disc = EntryFor(style, index + 1, bottom).disc;
    char name[48];
    std::snprintf(name, sizeof name, "ball_%s_%d%s", row.key, index + 1, bottom ? "_bottom" : "");
    Vector::CairoDraw draw;
    switch (row.look) {
        case BallLook::Emoji: {
            const Picture& pic = row.pictures[size_t(index)];
            std::string svg = Twemoji(pic.code);
            // The picture's own raise is subtracted because y grows downwards here: a positive
            // raise moves it up from the style's common position.
            double dx = row.lean.x, dy = row.lean.y - pic.raise;
            // The closure holds copies, because the locals are gone once this function has
            // returned the sprite.
            draw = [disc, svg, dx, dy](void* cr, int w, int h) { EmojiBall(C(cr), w, h, disc, svg, dx, dy); };
            break;
        }
        case BallLook::Numbered:
            draw = [disc](void* cr, int w, int h) { NumberBall(C(cr), w, h, disc); };
            break;
        case BallLook::Drop:
            draw = [disc, index, bottom](void* cr, int w, int h) {
                WaterBall(C(cr), w, h, disc, index, bottom);
            };
            break;
    }
    return MakeSprite(name, {kBallSize, kBallSize}, CairoSource(std::move(draw)));
}

// Builds the ball sprites of every style at the first call. The language guarantees that a local
// static is set up once, even when several threads arrive together, and later calls just read it.
const Catalogue& Balls() {
    static const Catalogue cat = [] {
        Catalogue c;
        for (const StyleRow& row : kStyles)
            for (int i = 0; i < kBallKeys; ++i) {
                // The style's own value is the index, so the order of rows in kStyles does not
                // matter here.
                c.balls[size_t(row.style)][size_t(i)] = MakeBall(row.style, i, false);
                if (row.submergedBottom)
                    c.bottom[size_t(row.style)][size_t(i)] = MakeBall(row.style, i, true);
            }
        return c;
    }();
    return cat;
}

// ---- per-style scenery ------------------------------------------------------------------------

struct Theme {
    Color top, bottom, pattern, glass;
};

Theme ThemeOf(Style s) {
    const StyleRow& r = Row(s);
    return {Color::Hex(r.top), Color::Hex(r.bottom), Color::Hex(r.patternColour), Color::Hex(r.glass)};
}

void DrawColumn(cairo_t* cr, int w, int h, Style style) {
    Theme t = ThemeOf(style);
    // The wall is inset so its stroke stays within the sprite. At 190 by 1000 the line is 8.55
    // wide, the tube is 172.9 wide, and its lower edge ends near 995.7 with half the stroke added.
    double lw = w * 0.045, x = lw, y = lw * 0.5, cw = w - 2 * lw, ch = h - 1.5 * lw;
    double r = cw / 2;
    // Open top, round bottom: a test tube.
    auto tube = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x, y + ch - r);
        // The negative direction runs from the left side through the bottom to the right. An
        // ordinary arc between these angles would bulge upwards.
        cairo_arc_negative(cr, x + r, y + ch - r, r, M_PI, 0);
        cairo_line_to(cr, x + cw, y);
    };
    tube();
    cairo_close_path(cr);
    // The glass is denser at both walls than in the middle, which makes the tube look round.
    OwnedPattern g(cairo_pattern_create_linear(x, 0, x + cw, 0));
    Stop(g, 0, t.glass, 0.30f);
    Stop(g, 0.5, t.glass, 0.12f);
    Stop(g, 1, t.glass, 0.26f);
    cairo_set_source(cr, g);
    cairo_fill(cr);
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

// Paints in three layers: a vertical gradient, the style's pattern and the vignette. Pattern sizes
// are given in units of a 1080 wide canvas, so they scale with the width.
void DrawBackground(cairo_t* cr, int w, int h, Style style) {
    Theme t = ThemeOf(style);
    OwnedPattern g(cairo_pattern_create_linear(0, 0, 0, h));
    Stop(g, 0, t.top);
    Stop(g, 1, t.bottom);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    double u = w / 1080.0;  // canvas unit in pixels
    switch (Row(style).pattern) {
        case Pattern::Dots: {
            // Polka dots, offset every other row.
            double step = 120 * u;
            // Runs one step past the edges, so the shifted rows and the dots cut by the border are
            // covered too. Odd rows move by half a step, 60 units.
            for (int row = 0; row * step < h + step; ++row) {
                for (int col = 0; col * step < w + step; ++col) {
                    double px = col * step + (row % 2) * step / 2, py = row * step;
                    cairo_arc(cr, px, py, 14 * u, 0, 2 * M_PI);
                    cairo_close_path(cr);
                }
            }
            SetRgba(cr, t.pattern, 0.13f);
            // The whole pattern is gathered into one path and filled once, so overlapping shapes
            // would not add up to a stronger tint.
            cairo_fill(cr);
            break;
        }
        case Pattern::Paws: {
            // Soft paw prints.
            double step = 220 * u;
            for (int row = 0; row * step < h + step; ++row) {
                for (int col = 0; col * step < w + step; ++col) {
                    double px = col * step + (row % 2) * step / 2, py = row * step;
                    cairo_save(cr);
                    cairo_translate(cr, px, py);
                    // Neighbouring prints tilt opposite ways, by 0.3 radians.
                    cairo_rotate(cr, (row + col) % 2 ? 0.3 : -0.3);
                    // Without a new piece, the arc would be joined by a line to the last toe of
                    // the previous print.
                    cairo_new_sub_path(cr);
                    cairo_save(cr);
                    // Flattens the main pad into an ellipse. The inner save and restore keep the
                    // toes round.
                    cairo_scale(cr, 1.0, 0.85);
                    cairo_arc(cr, 0, 10 * u, 24 * u, 0, 2 * M_PI);
                    cairo_restore(cr);
                    for (int k = 0; k < 4; ++k) {
                        // The four toes lie at 1.15, 1.38, 1.61 and 1.84 pi, which is above the
                        // pad because y grows downwards.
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
        case Pattern::Grid: {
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
            // One stroke for all lines keeps the crossings at the same tint as the lines
            // themselves.
            cairo_stroke(cr);
            break;
        }
        case Pattern::Bubbles: {
            // Rising bubbles of mixed sizes, scattered by a fixed sequence.
            unsigned seed = 7;
            auto next = [&seed] {
                // Unsigned arithmetic may wrap by the rules of the language, which the sequence
                // relies on. The upper bits are then scaled to a value from 0 to 1.
                seed = seed * 1103515245u + 12345u;
                return ((seed >> 16) & 0x7fff) / 32767.0;
            };
            cairo_set_line_width(cr, 3 * u);
            for (int i = 0; i < 70; ++i) {
                // Takes three numbers per bubble, in this order; changing the order or the count
                // would move all the bubbles. The radius runs from 8 to 42 units.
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
    OwnedPattern v(cairo_pattern_create_radial(w / 2.0, h * 0.45, w * 0.3, w / 2.0, h * 0.45, h * 0.75));
    Stop(v, 0, Color::Black(), 0);
    Stop(v, 1, Color::Black(), 0.22f);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, v);
    cairo_fill(cr);
}

void DrawFrame(cairo_t* cr, int w, int h) {
    double u = w / 1080.0;
    // At the nominal size of 1080 wide the border is 22 thick and its corners have a radius of 64.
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
    OwnedPattern g(cairo_pattern_create_linear(0, 0, 0, h));
    Stop(g, 0, Color::Hex(0xFFFFFF), 0.95f);
    Stop(g, 1, Color::Hex(0xDDE6F5), 0.95f);
    cairo_set_source(cr, g);
    cairo_stroke(cr);
    // Gaps between the columns (canvas x = +-105, +-315) marked by thin dividers at the floor.
    for (double cxu : {-315.0, -105.0, 105.0, 315.0}) {
        double x = w / 2.0 + cxu * u;
        RoundedRect(cr, x - 3 * u, h - 150 * u, 6 * u, 110 * u, 3 * u);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill(cr);
    }
}

// Makes a callback that centres a square picture in whatever area it gets. The inset is a share
// per side: 0.04 on 160 pixels leaves 6.4 on each side and a picture of 147.2.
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

// The cases that break leave a finished path for the common fill and outline at the end. A ball
// has several layers of its own and returns early, and None paints nothing.
void DrawShape(cairo_t* cr, int w, int h, Shape shape, Color c) {
    double s = std::min(w, h), cx = w / 2.0, cy = h / 2.0;
    switch (shape) {
        case Shape::None:
            return;
        case Shape::Ball:
            NumberBall(cr, w, h, c);
            return;
        case Shape::Star:
            // Tips at 0.46 plus half of the 0.04 outline reach 0.48 of the size, just inside the
            // half that is available. Round joins keep sharp corners from sticking out further.
            StarPath(cr, cx, cy, s * 0.46, s * 0.2);
            break;
        case Shape::Plus:
            RoundedRect(cr, cx - s * 0.14, cy - s * 0.42, s * 0.28, s * 0.84, s * 0.06);
            RoundedRect(cr, cx - s * 0.42, cy - s * 0.14, s * 0.84, s * 0.28, s * 0.06);
            break;
        case Shape::Triangle:
            cairo_move_to(cr, cx, cy - s * 0.42);
            cairo_line_to(cr, cx + s * 0.44, cy + s * 0.36);
            cairo_line_to(cr, cx - s * 0.44, cy + s * 0.36);
            cairo_close_path(cr);
            break;
        case Shape::Diamond:
            cairo_move_to(cr, cx, cy - s * 0.46);
            cairo_line_to(cr, cx + s * 0.34, cy);
            cairo_line_to(cr, cx, cy + s * 0.46);
            cairo_line_to(cr, cx - s * 0.34, cy);
            cairo_close_path(cr);
            break;
    }
    SetRgba(cr, c);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, s * 0.04);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetRgba(cr, Shade(c, -0.3f));
    cairo_stroke(cr);
}

// The result has one entry per decoration of the style, in table order. A picture code wins over a
// drawn shape when both are set.
std::vector<SpriteRef> MakeDecorations(Style style) {
    const StyleRow& row = Row(style);
    std::vector<SpriteRef> out;
    for (size_t i = 0; i < row.decorations.size(); ++i) {
        const Decoration& d = row.decorations[i];
        std::string name = std::string("deco_") + row.key + "_" + std::to_string(i + 1);
        if (d.code) {
            out.push_back(Deco(name, d.code));
        } else if (d.shape != Shape::None) {
            Color c = Color::Hex(d.colour);
            Shape shape = d.shape;
            out.push_back(
                DrawnDeco(name, [shape, c](void* cr, int w, int h) { DrawShape(C(cr), w, h, shape, c); }));
        } else {
            // An empty place is kept as null, so later decorations hold their index. Put skips
            // such entries.
            out.push_back(nullptr);
        }
    }
    return out;
}

template <typename Make>
SpriteRef Once(SpriteRef& slot, std::once_flag& flag, Make make) {
    // Runs make once even if threads race, and the others wait until the slot is filled. If make
    // throws, the flag stays unset and the next call tries again. Slot and flag must therefore be
    // a static pair used for one sprite.
    std::call_once(flag, [&] { slot = make(); });
    return slot;
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------

const char* StyleKey(Style style) {
    return Row(style).key;
}

// An unknown key gives the Animal style instead of an error, so a caller cannot tell the two
// apart.
Style StyleFromKey(const std::string& key) {
    const StyleRow* row = FindStyle(key);
    return row ? row->style : Style::Animal;
}

SpriteRef Ball(Style style, int key, bool waterBottom) {
    const Catalogue& c = Balls();
    // Asks the same flag that Balls used when it filled the table. For styles without a submerged
    // look, waterBottom is ignored and the normal ball is returned.
    if (Row(style).submergedBottom && waterBottom) return c.bottom[int(style)][Wrap(key)];
    return c.balls[int(style)][Wrap(key)];
}

// This and the two colour functions after it work the entry out anew at each call. To match a
// picture, they need the same style, key and waterBottom that were passed to Ball.
Color DiscColor(Style style, int key, bool waterBottom) {
    return EntryFor(style, key, waterBottom).disc;
}
Color NumberColor(Style style, int key, bool waterBottom) {
    return EntryFor(style, key, waterBottom).number;
}
Color NumberOutline(Style style, int key, bool waterBottom) {
    return EntryFor(style, key, waterBottom).outline;
}

// Gives an empty string for styles whose balls are drawn in code and have no file.
std::string BallSvgPath(Style style, int key) {
    const StyleRow& row = Row(style);
    return row.look == BallLook::Emoji ? Twemoji(row.pictures[size_t(Wrap(key))].code) : std::string();
}

// Lists the picture files that balls, decorations and the diamond refer to. A file used in two
// places appears twice, as duplicates are not removed.
std::vector<std::string> SvgFiles() {
    std::vector<std::string> out;
    for (const StyleRow& row : kStyles) {
        for (int k = 1; k <= kBallKeys; ++k)
            if (auto p = BallSvgPath(row.style, k); !p.empty()) out.push_back(p);
        for (const Decoration& d : row.decorations)
            if (d.code) out.push_back(Twemoji(d.code));
    }
    out.push_back(Twemoji(kDiamondCode));
    return out;
}

SpriteRef Column(Style style) {
    static std::array<SpriteRef, kStyleCount> slots;
    static std::array<std::once_flag, kStyleCount> flags;
    // Each style has its own slot and flag, so asking for one column does not build the others.
    return Once(slots[int(style)], flags[int(style)], [style] {
        return MakeSprite(std::string("column_") + StyleKey(style), {190, 1000},
                          CairoSource([style](void* cr, int w, int h) { DrawColumn(C(cr), w, h, style); }));
    });
}

std::vector<SpriteRef> Decorations(Style style) {
    static std::array<std::vector<SpriteRef>, kStyleCount> slots;
    static std::array<std::once_flag, kStyleCount> flags;
    // Does the work of Once directly, since the slot here holds a whole list and not a single
    // sprite.
    std::call_once(flags[int(style)], [style] { slots[int(style)] = MakeDecorations(style); });
    return slots[int(style)];
}

SpriteRef Background(Style style) {
    static std::array<SpriteRef, kStyleCount> slots;
    static std::array<std::once_flag, kStyleCount> flags;
    return Once(slots[int(style)], flags[int(style)], [style] {
        // At this nominal size one canvas unit in DrawBackground is exactly one pixel.
        return MakeSprite(
            std::string("background_") + StyleKey(style), {1080, 1920},
            CairoSource([style](void* cr, int w, int h) { DrawBackground(C(cr), w, h, style); }));
    });
}

Color ThemeTextColor(Style style) {
    // A colour for texts laid over the style's scenery, taken from a flag in the table and not
    // measured against the background.
    return Row(style).darkTexts ? Color::Black() : Color::White();
}

SpriteRef Frame() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("Khung", {1080, 1100},
                          CairoSource([](void* cr, int w, int h) { DrawFrame(C(cr), w, h); }));
    });
}

// Entry 0 is the badge "x2" and entry 4 is "x6", so a multiplier is its index plus 2. The list is
// returned as a copy.
std::vector<SpriteRef> ComboBadges() {
    static std::vector<SpriteRef> badges;
    static std::once_flag flag;
    std::call_once(flag, [] {
        const unsigned colours[] = {0x43A047, 0x1E88E5, 0x8E24AA, 0xFB8C00, 0xE53935};
        for (int i = 0; i < 5; ++i) {
            Color base = Color::Hex(colours[i]);
            std::string label = "x" + std::to_string(i + 2);
            badges.push_back(MakeSprite(
                "combo_" + label, {60, 32}, CairoSource([base, label](void* p, int w, int h) {
                    cairo_t* cr = C(p);
                    // Both ends are cut in by the same depth, about 9 pixels at a height of 32.
                    double notch = h * 0.28;
                    // Ribbon with notched ends.
                    cairo_move_to(cr, 0, h * 0.1);
                    cairo_line_to(cr, w, h * 0.1);
                    cairo_line_to(cr, w - notch, h * 0.5);
                    cairo_line_to(cr, w, h * 0.9);
                    cairo_line_to(cr, 0, h * 0.9);
                    cairo_line_to(cr, notch, h * 0.5);
                    cairo_close_path(cr);
                    OwnedPattern g(cairo_pattern_create_linear(0, 0, 0, h));
                    Stop(g, 0, Shade(base, 0.3f));
                    Stop(g, 1, Shade(base, -0.25f));
                    cairo_set_source(cr, g);
                    cairo_fill_preserve(cr);
                    cairo_set_line_width(cr, h * 0.06);
                    SetRgba(cr, Color::White(), 0.9f);
                    cairo_stroke(cr);
                    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
                    cairo_set_font_size(cr, h * 0.55);
                    cairo_text_extents_t e;
                    cairo_text_extents(cr, label.c_str(), &e);
                    // Centres the ink of the label, not its advance box: the bearings say how far
                    // the ink starts from the pen position, so they are taken off.
                    cairo_move_to(cr, (w - e.width) / 2 - e.x_bearing, (h - e.height) / 2 - e.y_bearing);
                    cairo_text_path(cr, label.c_str());
                    cairo_set_line_width(cr, h * 0.1);
                    SetRgba(cr, Shade(base, -0.55f));
                    // The outline goes first and the fill then covers its inner half, which leaves
                    // digits at full weight with a rim of 0.05 h.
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
    return Once(slot, flag, [] {
        return MakeSprite("diamond", {80, 80}, CairoSource(SvgDraw(kDiamondCode)));
    });
}

SpriteRef TopBar() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("topbar", {1080, 200}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              double r = h * 0.28;
                              // Starts above the sprite, so the upper corners are cut off and the
                              // lower ones alone look round. At a height of 200, r is 56 and the
                              // bar ends at 177.6, leaving room for the border below.
                              RoundedRect(cr, 0, -r, w, h + r * 0.6, r);
                              OwnedPattern g(cairo_pattern_create_linear(0, 0, 0, h));
                              Stop(g, 0, Color::Hex(0x2A3558), 0.92f);
                              Stop(g, 1, Color::Hex(0x161D36), 0.92f);
                              cairo_set_source(cr, g);
                              cairo_fill(cr);
                              cairo_rectangle(cr, r, h * 0.08, w - 2 * r, h * 0.03);
                              cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
                              cairo_fill(cr);
                              // The earlier fill used up the path, so the same outline is laid
                              // again for the border.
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
                              // Lip and face have the same size, and the face is drawn over the
                              // lip 13 pixels higher at a height of 130, so a strip of the darker
                              // colour shows below.
                              double r = h * 0.42, lip = h * 0.1;
                              RoundedRect(cr, 0, lip, w, h - lip, r);  // darker lip below gives depth
                              SetRgba(cr, Color::Hex(0xB84E00));
                              cairo_fill(cr);
                              RoundedRect(cr, 0, 0, w, h - lip, r);
                              OwnedPattern g(cairo_pattern_create_linear(0, 0, 0, h - lip));
                              Stop(g, 0, Color::Hex(0xFFC94A));
                              Stop(g, 1, Color::Hex(0xF57C00));
                              cairo_set_source(cr, g);
                              cairo_fill(cr);
                              // The highlight asks for a radius of 32.8 at nominal size, but
                              // RoundedRect limits it to half of its height, about 22.2.
                              RoundedRect(cr, h * 0.18, h * 0.08, w - h * 0.36, (h - lip) * 0.38, r * 0.6);
                              OwnedPattern s(cairo_pattern_create_linear(0, h * 0.08, 0, h * 0.45));
                              Stop(s, 0, Color::White(), 0.6f);
                              Stop(s, 1, Color::White(), 0.05f);
                              cairo_set_source(cr, s);
                              cairo_fill(cr);
                          }));
    });
}

SpriteRef Clock() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite("lose_clock", {300, 300}, CairoSource([](void* p, int w, int h) {
                              cairo_t* cr = C(p);
                              // The centre lies a little below the middle to make room for the
                              // bells. At 300 pixels the radius is 108, the bells start near 25
                              // and the legs end near 294.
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
                                  // Every third mark starts further in and is longer, at the
                                  // places of 12, 3, 6 and 9.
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
                              // The hub takes the colour of the hands, as the source is still set
                              // from their stroke.
                              cairo_fill(cr);
                          }));
    });
}

SpriteRef Particle() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite(
            "particle_dot", {48, 48}, CairoSource([](void* p, int w, int h) {
                cairo_t* cr = C(p);
                double r = std::min(w, h) / 2.0;
                OwnedPattern g(cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, r));
                Stop(g, 0, Color::White(), 1);
                // Still strong at a third of the radius, then fading to nothing at the edge, so
                // the dot has a bright core and no visible border.
                Stop(g, 0.35, Color::White(), 0.8f);
                Stop(g, 1, Color::White(), 0);
                cairo_arc(cr, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
                cairo_set_source(cr, g);
                cairo_fill(cr);
            }));
    });
}

SpriteRef Star() {
    static SpriteRef slot;
    static std::once_flag flag;
    return Once(slot, flag, [] {
        return MakeSprite(
            "particle_star", {64, 64}, CairoSource([](void* p, int w, int h) {
                cairo_t* cr = C(p);
                double s = std::min(w, h);
                OwnedPattern g(cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, s / 2));
                Stop(g, 0, Color::White(), 0.5f);
                Stop(g, 1, Color::White(), 0);
                cairo_arc(cr, w / 2.0, h / 2.0, s / 2, 0, 2 * M_PI);
                cairo_set_source(cr, g);
                cairo_fill(cr);
                // A star with its tip up reaches further above its centre than below it, 0.42
                // against about 0.34 of the size. Moving it down by 0.03 nearly evens the margins.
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
    return Row(s).numberAt;
}

// Prints a value with its ink centred on (cx, cy). Half of the outline's width ends up under the
// fill, so 0.08 of the font size stays visible round the digits.
void Number(cairo_t* cr, double cx, double cy, double size, int value, Color fill, Color outline) {
    std::string text = std::to_string(value);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Drops whatever path is left, which the stroke and fill below would otherwise paint as well.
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
    // Asks for pixels at the rounded target size, so the drawing code runs for that size instead
    // of a larger picture being shrunk.
    auto px = s->Rasterize(int(std::lround(w)), int(std::lround(h)));
    Vector::DrawPixels(cr, *px, x, y, w, h);
}

void BallWithNumber(cairo_t* cr, Style style, int value, bool bottom, double x, double y, double d) {
    Put(cr, Ball(style, value, bottom), x, y, d, d);
    Vec2 off = NumberOffset(style);
    // Offsets are stored for a ball of kBallSize and scaled to the diameter. Their y points up
    // while the sheet's points down, hence the minus: at half size, an offset of -20 puts the
    // number 10 pixels below the centre.
    double k = d / kBallSize;
    Number(cr, x + d / 2 + off.x * k, y + d / 2 - off.y * k, d * 0.4, value,
           NumberColor(style, value, bottom), NumberOutline(style, value, bottom));
}

}  // namespace

// Shows a style at a glance by drawing the same sprites the public functions give out. The result
// is that of writing the PNG.
bool WriteContactSheet(Style style, const std::string& pngPath) {
    const int W = 1700, H = 1000;
    Pixels sheet = Vector::RenderCairo(W, H, [style](void* p, int, int) {
        cairo_t* cr = C(p);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
        cairo_paint(cr);
        // Left: a mock play screen at half scale.
        const double k = 0.5, sx = 20, sy = 20;
        // These two turn canvas positions, with the origin in the middle and y up, into sheet
        // pixels. X(-540) and Y(960) both give 20, the corner of the mock screen. Put wants a top
        // left corner, so callers subtract half a width and add half a height.
        auto X = [&](double cx) { return sx + (540 + cx) * k; };
        auto Y = [&](double cy) { return sy + (960 - cy) * k; };
        Put(cr, Background(style), sx, sy, 1080 * k, 1920 * k);
        Put(cr, TopBar(), sx, sy, 1080 * k, 200 * k);
        Put(cr, Frame(), X(-540), Y(-130 + 550), 1080 * k, 1100 * k);
        const double cols[] = {-420, -210, 0, 210, 420};
        for (int c = 0; c < 5; ++c) {
            Put(cr, Column(style), X(cols[c] - 95), Y(-130 + 500), 190 * k, 1000 * k);
            // Column heights come out as 4, 3, 2, 4 and 3 balls, and the values stay between 1 and
            // 12.
            for (int r = 0; r < 4 - c % 3; ++r) {
                int v = 1 + (c * 3 + r * 2) % 12;
                // The centre of a ball, counted from the column's lower end at -630: 5 units of
                // gap and half of the 170 diameter. Rows are 172 apart, which leaves 2 units
                // between balls.
                double by = -630 + 5 + 85 + r * 172;
                BallWithNumber(cr, style, v, r == 0, X(cols[c] - 85), Y(by + 85), 170 * k);
            }
        }
        auto decos = Decorations(style);
        // One place per decoration, so a style may have at most five.
        const double dx[] = {-430, -150, 150, 430, 0};
        for (size_t i = 0; i < decos.size(); ++i)
            Put(cr, decos[i], X(dx[i] - 80), Y(650 + 80), 160 * k, 160 * k);
        Put(cr, DealButton(), X(-210), Y(-700 + 65), 420 * k, 130 * k);
        Put(cr, Diamond(), X(380), Y(860 + 40), 80 * k, 80 * k);
        // Right: every ball at game size, then the small pictures.
        const double gx = 600, gy = 20, d = 136, gap = 14;
        for (int v = 1; v <= 20; ++v) {
            // Seven balls to a row, 150 pixels apart: value 8 has index 7 and starts the second
            // row at x 600, y 170.
            int i = v - 1;
            BallWithNumber(cr, style, v, false, gx + (i % 7) * (d + gap), gy + (i / 7) * (d + gap), d);
        }
        // Values 1 to 7 again in their bottom look. This fourth row stays blank for other styles,
        // and what follows keeps its place at y 620.
        if (Row(style).submergedBottom) {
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
