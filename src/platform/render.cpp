#include "platform/render.h"

#include <cmath>

#include "platform/object.h"

namespace {
void Walk(const Object& o, const CanvasView& view, float groupAlpha, DrawList& out) {
    if (!o.activeInHierarchy() || o.destroyPending()) return;
    if (auto* g = o.GetComponent<CanvasGroup>()) groupAlpha *= g->alpha;
    if (groupAlpha <= 0) return;
    Rect r = o.WorldRect();
    Vec2 tl = view.ToPixels({r.center.x - r.size.x * 0.5f, r.center.y + r.size.y * 0.5f});
    float w = r.size.x * view.scale, h = r.size.y * view.scale;
    Vec3 e = o.eulerAngles();
    float ey = std::fmod(std::abs(e.y), 360.0f);
    bool mirrored = ey > 90 && ey < 270;
    Vec3 s = o.lossyScale();
    if (w > 0 && h > 0) {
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
                out.commands.push_back(std::move(d));
            }
        }
    }
    for (Object* ch : o.Children())
        Walk(*ch, view, groupAlpha, out);
}
}  // namespace

DrawList BuildDrawList(const Scene& scene, const CanvasView& view, const Gui* gui) {
    DrawList list;
    list.view = view;
    for (Object* r : scene.Roots())
        Walk(*r, view, 1.0f, list);
    if (gui) list.labels = gui->labels;
    return list;
}
