/*
 * Paints simple pictures pixel by pixel. Each sprite function hands MakeSprite a painter that
 * captures its arguments by value, so it does not depend on the caller's variables still being
 * alive. The painter gets the size in pixels, starts from a transparent buffer, works out a colour
 * and coverage, and stores rows from top to bottom as packed ARGB. Lengths given in native units
 * are scaled to that pixel size first.
 */
#include "layout/plainart.h"

#include <cmath>

namespace PlainArt {
namespace {
// Alpha goes in the top byte, then red, green and blue. Colour is not multiplied by alpha here.
// Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint32_t Pack(Color c) {
    auto to8 = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
    return to8(c.a) << 24 | to8(c.r) << 16 | to8(c.g) << 8 | to8(c.b);
}
Pixels Blank(int w, int h) {
    Pixels p;
    p.width = w;
    p.height = h;
    p.argb.assign(size_t(w) * size_t(h), 0);
    return p;
}
}  // namespace

Color BallColor(int key) {
    static const unsigned kPalette[20] = {
        0xe74c3c, 0xf39c12, 0xf1c40f, 0x2ecc71, 0x1abc9c, 0x3498db, 0x9b59b6, 0xe84393, 0xd35400, 0x16a085,
        0x2980b9, 0x8e44ad, 0xc0392b, 0x27ae60, 0x6c5ce7, 0xfd79a8, 0x00b894, 0xe17055, 0x0984e3, 0x2d3436};
    // Wraps any key into 0..19, also for zero and negatives, where C++ % gives a negative
    // remainder: key 1 gives 0, 21 gives 0, and 0 gives 19.
    int k = ((key - 1) % 20 + 20) % 20;
    return Color::Hex(kPalette[k]);
}

SpriteRef Disc(Color color) {
    return MakeSprite("disc", {136, 136}, [color](int w, int h) {
        Pixels p = Blank(w, h);
        // The radius stops one pixel short of the edge to leave room for the soft rim: 136 pixels
        // give r = 67.
        float cx = w * 0.5f, cy = h * 0.5f, r = std::min(w, h) * 0.5f - 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float d = std::sqrt(dx * dx + dy * dy);
                // Coverage falls from 1 to 0 over one pixel around the rim; a pixel centre exactly
                // at r gets 0.5.
                float a = Clamp01(r - d + 0.5f);
                if (a <= 0) continue;
                // Light from the top left: brighter there, darker towards the bottom-right rim.
                float shade = 1.0f + 0.25f * (-(dx + dy) / (2 * r)) - 0.25f * std::pow(d / r, 4.0f);
                // The highlight is centred up and left of the middle, at (-0.35r, -0.4r), and
                // fades to nothing 0.45r away.
                float hx = dx + r * 0.35f, hy = dy + r * 0.4f;
                float hl = Clamp01(1 - std::sqrt(hx * hx + hy * hy) / (r * 0.45f)) * 0.45f;
                Color c{Clamp01(color.r * shade + hl), Clamp01(color.g * shade + hl),
                        Clamp01(color.b * shade + hl), a};
                p.argb[size_t(y) * w + x] = Pack(c);
            }
        return p;
    });
}

SpriteRef RoundedRect(Vec2 nativeSize, Color color, float radius, Color border, float borderWidth) {
    return MakeSprite("rounded", nativeSize, [=](int w, int h) {
        Pixels p = Blank(w, h);
        float rad = std::min(w, h) * std::clamp(radius, 0.0f, 0.5f);
        // The border width is in native units, so it is scaled by the width ratio: 10 on a
        // 200-unit picture drawn 400 pixels wide becomes 20.
        float bw = borderWidth * w / std::max(1.0f, nativeSize.x);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                // qx and qy are both positive only inside a corner square, where distance is
                // measured from the corner's arc; elsewhere the nearest straight side decides.
                float qx = std::max({rad - px, px - (w - rad), 0.0f});
                float qy = std::max({rad - py, py - (h - rad), 0.0f});
                float dist = rad - std::sqrt(qx * qx + qy * qy);  // > 0 inside, distance to the edge
                float inner = std::min({px, w - px, py, h - py});
                if (qx > 0 && qy > 0) inner = dist;
                float a = Clamp01(inner + 0.5f);
                if (a <= 0) continue;
                Color c = (bw > 0 && inner < bw) ? border : color;
                // Multiplying keeps a clear fill clear, so a transparent colour with a border
                // draws just a frame.
                c.a *= a;
                p.argb[size_t(y) * w + x] = Pack(c);
            }
        return p;
    });
}

SpriteRef Veil(Vec2 nativeSize, Color color, Rect hole) {
    return MakeSprite("veil", nativeSize, [=](int w, int h) {
        Pixels p = Blank(w, h);
        const float sx = w / std::max(1.0f, nativeSize.x), sy = h / std::max(1.0f, nativeSize.y);
        // The hole is given about the centre with y up, while pixels count from the top left with
        // y down, hence the flipped sign in t and b. At scale 1, a 200-wide hole centred in 1080
        // units spans 440 to 640.
        const float l = (hole.center.x - hole.size.x * 0.5f + nativeSize.x * 0.5f) * sx;
        const float r = (hole.center.x + hole.size.x * 0.5f + nativeSize.x * 0.5f) * sx;
        const float t = (nativeSize.y * 0.5f - hole.center.y - hole.size.y * 0.5f) * sy;
        const float b = (nativeSize.y * 0.5f - hole.center.y + hole.size.y * 0.5f) * sy;
        for (int y = 0; y < h; ++y) {
            // How much of the pixel the hole covers, across and down.
            const float down = Clamp01(std::min(y + 1.0f, b) - std::max(float(y), t));
            for (int x = 0; x < w; ++x) {
                const float across = Clamp01(std::min(x + 1.0f, r) - std::max(float(x), l));
                Color c = color;
                // The covered area is the product of both overlaps: half across and half down
                // clears a quarter, leaving 0.75 of the alpha.
                c.a *= 1 - across * down;
                p.argb[size_t(y) * w + x] = Pack(c);
            }
        }
        return p;
    });
}

SpriteRef Gradient(Vec2 nativeSize, Color top, Color bottom) {
    return MakeSprite("gradient", nativeSize, [=](int w, int h) {
        Pixels p = Blank(w, h);
        for (int y = 0; y < h; ++y) {
            // Dividing by h - 1 makes the last row exactly `bottom`; a picture one row high would
            // divide by zero, so it takes `top`.
            uint32_t c = Pack(Color::Lerp(top, bottom, h > 1 ? float(y) / float(h - 1) : 0));
            std::fill(p.argb.begin() + size_t(y) * w, p.argb.begin() + size_t(y + 1) * w, c);
        }
        return p;
    });
}
}  // namespace PlainArt
