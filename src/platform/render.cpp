#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"

namespace {
// A window-pixel rectangle that drawing is kept inside.
struct Clip {
    bool on = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Clip Within(float ax, float ay, float bx, float by) const {
        if (!on) return {true, ax, ay, bx, by};
        return {true, std::max(x0, ax), std::max(y0, ay), std::min(x1, bx), std::min(y1, by)};
    }
    bool Misses(float ax, float ay, float bx, float by) const {
        return on && (bx <= x0 || ax >= x1 || by <= y0 || ay >= y1);
    }
    void Apply(DrawCommand& d) const {
        if (!on) return;
        d.clipped = true;
        d.clipX = x0, d.clipY = y0, d.clipW = std::max(0.0f, x1 - x0), d.clipH = std::max(0.0f, y1 - y0);
    }
};

void Walk(const Object& o, const CanvasView& view, float groupAlpha, Clip clip, DrawList& out) {
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    if (auto* g = o.GetComponent<CanvasGroup>()) groupAlpha *= g->alpha;
    if (groupAlpha <= 0) return;
    Rect r = o.WorldRect();
    Vec2 tl = view.ToPixels({r.center.x - r.size.x * 0.5f, r.center.y + r.size.y * 0.5f});
    float w = r.size.x * view.scale, h = r.size.y * view.scale;
    // Rotated pictures may reach outside their box; only upright ones are skipped when clipped away.
    const bool hidden = o.eulerAngles().z == 0 && clip.Misses(tl.x, tl.y, tl.x + w, tl.y + h);
    Vec3 e = o.eulerAngles();
    float ey = std::fmod(std::abs(e.y), 360.0f);
    bool mirrored = ey > 90 && ey < 270;
    Vec3 s = o.lossyScale();
    if (w > 0 && h > 0 && !hidden) {
        for (auto& c : o.Components()) {
            if (!c->enabled) continue;
            if (auto* img = dynamic_cast<const Image*>(c.get())) {
                if (img->color.a * groupAlpha <= 0 ||
                    (img->fillMethod != FillMethod::None && img->fillAmount <= 0))
                    continue;
                DrawCommand d;
                d.kind = DrawCommand::Kind::Sprite;
                d.x = tl.x, d.y = tl.y, d.w = w, d.h = h;
                d.angle = e.z;
                d.color = img->color;
                d.color.a *= groupAlpha;
                d.sprite = img->sprite.get();
                d.fill = img->fillMethod;
                d.fillAmount = img->fillAmount;
                d.mirrored = mirrored;
                clip.Apply(d);
                if (img->preserveAspect && d.sprite) {
                    Vec2 n = d.sprite->nativeSize();
                    if (n.x > 0 && n.y > 0) {
                        float k = std::min(w / n.x, h / n.y);
                        float nw = n.x * k, nh = n.y * k;
                        d.x += (w - nw) * 0.5f, d.y += (h - nh) * 0.5f, d.w = nw, d.h = nh;
                    }
                }
                out.commands.push_back(d);
            } else if (auto* t = dynamic_cast<const Text*>(c.get())) {
                if (t->text.empty() || t->color.a * groupAlpha <= 0) continue;
                DrawCommand d;
                d.kind = DrawCommand::Kind::Text;
                d.x = tl.x, d.y = tl.y, d.w = w, d.h = h;
                d.angle = e.z;
                d.color = t->color;
                d.color.a *= groupAlpha;
                d.text = t->text;
                d.font = t->font;
                d.fontPx = t->fontSize * view.scale * std::abs(s.y);
                d.align = t->align;
                d.outline = t->outlineColor;
                d.outline.a *= groupAlpha;
                d.outlinePx = t->outlineWidth * view.scale * std::abs(s.y);
                d.fitWidth = t->fitWidth;
                clip.Apply(d);
                out.commands.push_back(std::move(d));
            }
        }
    }
    if (auto* mask = o.GetComponent<RectMask>(); mask && mask->enabled) {
        clip = clip.Within(tl.x, tl.y, tl.x + w, tl.y + h);
        if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return;
    }
    for (Object* ch : o.Children())
        Walk(*ch, view, groupAlpha, clip, out);
}
}  // namespace

DrawList BuildDrawList(const Scene& scene, const CanvasView& view, const Gui* gui) {
    DrawList list;
    list.view = view;
    for (Object* r : scene.Roots())
        Walk(*r, view, 1.0f, {}, list);
    if (gui) list.labels = gui->labels;
    return list;
}
