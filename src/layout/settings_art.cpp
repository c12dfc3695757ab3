/*
 * Draws the switch and the tap highlight with cairo and loads icons from SVG files. The painters
 * derive their measures from the pixel size they are given, so proportions hold at any resolution.
 * The two switch pictures and the icons are kept after the first request, while Highlight makes a
 * new sprite on each call because its size varies.
 */
#include "layout/settings_art.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "platform/vector.h"

namespace SettingsArt {
namespace {
constexpr Vec2 kSwitchSize{180, 96};

// Traces the outline only; the caller fills or strokes it. Two half circles of radius h / 2 form
// the ends, and cairo joins them with straight lines, so w should be at least h. The new sub-path
// keeps cairo from drawing a line from an earlier point.
void Pill(cairo_t* cr, double x, double y, double w, double h) {
    double r = h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

SpriteRef MakeSwitch(bool on) {
    return MakeSprite(on ? "switch-on" : "switch-off", kSwitchSize,
                      Vector::CairoSource([on](void* p, int w, int h) {
                          auto* cr = static_cast<cairo_t*>(p);
                          // The inset must exceed half the outline's width or the edge would be
                          // cut off: at h = 96 it is 5.76, against 2.4 for half the stroke.
                          double inset = h * 0.06;
                          Pill(cr, inset, inset, w - 2 * inset, h - 2 * inset);
                          if (on)
                              cairo_set_source_rgb(cr, 0x2e / 255.0, 0xcc / 255.0, 0x71 / 255.0);
                          else
                              cairo_set_source_rgb(cr, 0x57 / 255.0, 0x65 / 255.0, 0x74 / 255.0);
                          // Keeps the path, which the stroke below uses for the outline.
                          cairo_fill_preserve(cr);
                          cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
                          cairo_set_line_width(cr, h * 0.05);
                          cairo_stroke(cr);
                          double r = h * 0.36;
                          // The knob sits half a height from its end: in 180 by 96 its centre is
                          // at 132 when on and 48 when off.
                          double cx = on ? w - h / 2.0 : h / 2.0;
                          // The shadow is the same circle, 3% of the height lower, and has to be
                          // drawn before the white knob that covers most of it.
                          cairo_arc(cr, cx, h / 2.0 + h * 0.03, r, 0, 2 * std::numbers::pi);
                          cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
                          cairo_fill(cr);
                          cairo_arc(cr, cx, h / 2.0, r, 0, 2 * std::numbers::pi);
                          cairo_set_source_rgb(cr, 1, 1, 1);
                          cairo_fill(cr);
                      }));
}
}  // namespace

SpriteRef SwitchOn() {
    // A function-local static is initialised once, even if several threads arrive together.
    static SpriteRef s = MakeSwitch(true);
    return s;
}

SpriteRef SwitchOff() {
    static SpriteRef s = MakeSwitch(false);
    return s;
}

SpriteRef Icon(const std::string& code) {
    static std::mutex m;
    static std::map<std::string, SpriteRef> made;
    std::lock_guard<std::mutex> lock(m);
    // operator[] inserts an empty entry for a new code, which is then filled while the lock is
    // still held, so two threads cannot make the same icon twice.
    SpriteRef& s = made[code];
    if (!s)
        s = MakeSprite("icon-" + code, {128, 128},
                       Vector::SvgSource(Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg"));
    return s;
}

SpriteRef Highlight(Vec2 size) {
    return MakeSprite("highlight", size, Vector::CairoSource([](void* p, int w, int h) {
                          auto* cr = static_cast<cairo_t*>(p);
                          double lw = std::min(w, h) * 0.035;
                          double r = std::min(w, h) * 0.18;
                          // The path is inset by a full line width, so the half of the stroke that
                          // falls outside it still fits. A 200 by 100 picture gets a line of 3.5
                          // and corners of radius 18.
                          double x = lw, y = lw, bw = w - 2 * lw, bh = h - 2 * lw;
                          cairo_new_sub_path(cr);
                          cairo_arc(cr, x + bw - r, y + r, r, -std::numbers::pi / 2, 0);
                          cairo_arc(cr, x + bw - r, y + bh - r, r, 0, std::numbers::pi / 2);
                          cairo_arc(cr, x + r, y + bh - r, r, std::numbers::pi / 2, std::numbers::pi);
                          cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
                          cairo_close_path(cr);
                          // The same amber is used twice, faint for the inside and then opaque for
                          // the outline.
                          cairo_set_source_rgba(cr, 1, 0.79, 0.29, 0.18);
                          cairo_fill_preserve(cr);
                          cairo_set_source_rgba(cr, 1, 0.79, 0.29, 1);
                          cairo_set_line_width(cr, lw);
                          cairo_stroke(cr);
                      }));
}
}  // namespace SettingsArt
