/*
 * Supplies the shop and the style chooser with their sale data, pictures and controls. Sales turns
 * the style table into a sorted list, and StyleChooser builds one button per entry of it. Pictures
 * go through Once, which caches them by name for the whole run. The small components at the end
 * run on the built objects: some copy or compute a button's interactable flag, and ButtonLook
 * turns that flag into opacity.
 */
#include "layout/shop_layout.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

#include "layout/plainart.h"
#include "layout/widgets.h"
#include "platform/scrollview.h"
#include "platform/vector.h"
#include "themes/choisestylesetting.h"
#include "themes/itemthemesetting.h"
#include "themes/shoppanel.h"
#include "themes/sroll.h"

namespace ShopLayout {
namespace {
cairo_t* C(void* p) {
    return static_cast<cairo_t*>(p);
}
void Rgba(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}
std::string Twemoji(const std::string& code) {
    return Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg";
}
// Fills a pill over the whole w by h area from the origin. It needs w to be at least h, since each
// end is a half circle of radius h / 2.
void Pill(cairo_t* cr, double w, double h, Color fill) {
    double r = h / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - r, r, r, -M_PI / 2, M_PI / 2);
    cairo_arc(cr, r, r, r, M_PI / 2, 1.5 * M_PI);
    cairo_close_path(cr);
    Rgba(cr, fill);
    cairo_fill(cr);
}
// `s` scales the tick about (cx, cy), while `width` sets the line's thickness separately. Round
// caps and joins extend half that thickness past the points.
void Check(cairo_t* cr, double cx, double cy, double s, double width) {
    cairo_move_to(cr, cx - s * 0.5, cy);
    cairo_line_to(cr, cx - s * 0.12, cy + s * 0.38);
    cairo_line_to(cr, cx + s * 0.55, cy - s * 0.4);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
}
// Ten points, 36 degrees apart, alternate between the outer and inner radius. Cairo's y grows
// downwards, so starting at -90 degrees puts the first tip at the top.
void Star(cairo_t* cr, double cx, double cy, double outer, double inner) {
    for (int i = 0; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? inner : outer;
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}
void DiscAt(cairo_t* cr, double cx, double cy, double r, Color fill) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Rgba(cr, fill);
    cairo_fill(cr);
}
SpriteRef Drawn(const std::string& name, Vec2 size, Vector::CairoDraw draw) {
    return MakeSprite(name, size, Vector::CairoSource(std::move(draw)));
}
// One picture per name for the whole run.
SpriteRef Once(const std::string& name, const std::function<SpriteRef()>& make) {
    // The name must cover everything that changes the picture, because a later call with the same
    // name gets the first one whatever its `make` would draw. `make` runs with the lock held and
    // the mutex is not recursive, so it must not call Once itself.
    static std::mutex mutex;
    static std::map<std::string, SpriteRef> made;
    std::lock_guard<std::mutex> lock(mutex);
    SpriteRef& s = made[name];
    if (!s) s = make();
    return s;
}
}  // namespace

const std::vector<Sale>& Sales() {
    // Built on the first call and then shared, so references to the list and its entries stay
    // valid.
    static const std::vector<Sale> sales = [] {
        std::vector<Sale> out;
        for (const Art::StyleRow& r : Art::kStyles) {
            // Any unlock kind other than videos or diamonds is sold as free.
            ItemShop::Type unlock = r.unlock == Art::Unlock::Videos     ? ItemShop::Type::video
                                    : r.unlock == Art::Unlock::Diamonds ? ItemShop::Type::diamon
                                                                        : ItemShop::Type::free;
            out.push_back({r.key, r.item, r.name, unlock, r.cost, r.badge, r.style});
        }
        // A stable sort keeps styles with equal badges in table order.
        std::stable_sort(out.begin(), out.end(),
                         [](const Sale& a, const Sale& b) { return a.badge < b.badge; });
        return out;
    }();
    return sales;
}

std::string ControlKey(const std::string& item) {
    std::string key = item;
    // Searching backwards from position 0 matches the prefix only at the start. An item without
    // "Theme" is just lowercased.
    if (key.rfind("Theme", 0) == 0) key.erase(0, 5);
    // Taking unsigned char matters: passing tolower a negative char is undefined behaviour.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

Art::Style ArtStyle(const Sale& sale) {
    return sale.style;
}

SpriteRef Icon(const std::string& code) {
    return Once("icon_" + code, [code] {
        return MakeSprite("icon_" + code, {96, 96}, Vector::SvgSource(Twemoji(code)));
    });
}

SpriteRef PriceTag() {
    return Once("tag_price", [] { return PlainArt::RoundedRect({210, 86}, Color::Hex(0xffb72b), 0.5f); });
}

SpriteRef VideoTag() {
    return Once("tag_video", [] { return PlainArt::RoundedRect({210, 86}, Color::Hex(0x6c5ce7), 0.5f); });
}

SpriteRef OwnedTag() {
    return Once("tag_owned", [] {
        return Drawn("tag_owned", {210, 86}, [](void* p, int w, int h) {
            cairo_t* cr = C(p);
            Pill(cr, w, h, Color::Hex(0x2ecc71));
            Check(cr, w / 2.0, h / 2.0, h * 0.55, h * 0.13);
        });
    });
}

SpriteRef LockedBadge() {
    return Once("badge_locked", [] {
        return Drawn("badge_locked", {72, 72}, [](void* p, int w, int h) {
            cairo_t* cr = C(p);
            double r = std::min(w, h) / 2.0;
            DiscAt(cr, w / 2.0, h / 2.0, r, Color::Hex(0x1b1030, 0.85f));
            // The side is twice the offset, which centres the lock: at 72 pixels r is 36, so it
            // starts 22.32 before the middle and is 44.64 wide.
            Vector::DrawSvg(cr, Twemoji("1f512"), w / 2.0 - r * 0.62, h / 2.0 - r * 0.62, r * 1.24);
        });
    });
}

SpriteRef OwnedBadge() {
    return Once("badge_owned", [] {
        return Drawn("badge_owned", {72, 72}, [](void* p, int w, int h) {
            cairo_t* cr = C(p);
            double r = std::min(w, h) / 2.0;
            // The ring's outer edge is at 0.82r + 0.08r = 0.9r, inside the picture.
            cairo_arc(cr, w / 2.0, h / 2.0, r * 0.82, 0, 2 * M_PI);
            cairo_set_line_width(cr, r * 0.16);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
            cairo_stroke(cr);
        });
    });
}

SpriteRef CurrentBadge() {
    return Once("badge_current", [] {
        return Drawn("badge_current", {72, 72}, [](void* p, int w, int h) {
            cairo_t* cr = C(p);
            double r = std::min(w, h) / 2.0;
            DiscAt(cr, w / 2.0, h / 2.0, r, Color::Hex(0xffc94a));
            Star(cr, w / 2.0, h / 2.0, r * 0.72, r * 0.3);
        });
    });
}

SpriteRef ChoiceMark(Vec2 size) {
    // The size is part of the name so each size gets its own picture. Fractions are dropped, so
    // 160.2 and 160.8 share whichever was made first.
    std::string name = "mark_" + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    return Once(name, [size] {
        return PlainArt::RoundedRect(size, Color(0, 0, 0, 0), 0.16f, Color::Hex(0xffc94a), 10);
    });
}

Object& ShopButton(const std::string& name, Object& parent, Vec2 pos, ShopPanel::Opener from) {
    using namespace Layout;
    Object& b = Node(name, &parent, pos, kHudButtonSize);
    AddImage(b, HudButtonBack(), true);
    AddImage(Node(name + "-icon", &b, {0, 0}, kShopIconSize), Icon(kShopIcon));
    // The panel is looked up at press time, so the button can be built before the panel exists.
    AddButton(b, [from] {
        if (ShopPanel::instance) ShopPanel::instance->OpenShop(from);
    });
    // ButtonLook needs this group to fade the button together with its icon.
    b.AddComponent<CanvasGroup>();
    b.AddComponent<ButtonLook>().button = b.GetComponent<Button>();
    // The hud's button follows the diamond counter instead.
    if (from == ShopPanel::Opener::PauseMenu) b.AddComponent<ShopGate>().from = from;
    return b;
}

Object& StyleChooser(Object& place) {
    using namespace Layout;
    const Vec2 size = place.size();
    // A place 180 high gives buttons of 160, set 176 apart.
    const float side = size.y - 20;  // the buttons are square
    const float spacing = side + 16;
    Object& view = Node("style-scroll", &place, {0, 0}, size);
    AddImage(view, PlainArt::RoundedRect(size, Color::Hex(0x1b1030, 0.45f), 0.2f), true);
    view.AddComponent<RectMask>();
    auto& scroll = view.AddComponent<ScrollView>();
    auto& chooser = view.AddComponent<ChoiseStyleSetting>();
    chooser.scroll = &scroll;
    const auto& sales = Sales();
    // The strip is never narrower than the view. The extra 16 leaves 8 at each end: five buttons
    // spaced 176 apart need 5 * 176 + 16 = 896.
    const float width = std::max(size.x, spacing * static_cast<float>(sales.size()) + 16);
    Object& strip = Node("style-strip", &view, {0, 0}, {width, size.y});
    for (size_t i = 0; i < sales.size(); ++i) {
        const Sale& sale = sales[i];
        const std::string key = ControlKey(sale);
        const Art::Style style = ArtStyle(sale);
        Object& b = Node("style-" + key, &strip,
                         {-width / 2 + 8 + spacing * (static_cast<float>(i) + 0.5f), 0}, {side, side});
        AddImage(b, PlainArt::RoundedRect({side, side}, Color::Hex(0x3a2766), 0.16f), true);
        auto& item = b.AddComponent<ItemThemeSetting>();
        item.ID = sale.item;
        item.styleKey = sale.styleKey;
        Object* button = &b;
        // The chooser and item are captured by reference, so both must outlive this handler. The
        // press checks the unlock and CanApplyNow again before it touches the mark or the theme.
        Button& press = AddButton(b, [&chooser, &item, button] {
            if (!item._unlocked() || !ItemShop::CanApplyNow()) return;
            chooser.OnChooseImage(button);
            ItemShop::ApplyTheme(item.styleKey);
        });
        press.interactable = false;  // until its style is unlocked
        const float ball = side * 0.62f;
        Object& picture = Node("style-" + key + "-ball", &b, {0, side * 0.1f}, {ball, ball});
        AddImage(picture, Art::Ball(style, 6));
        Text& number = AddText(Node("number", &picture, {0, -ball * 0.08f}, {ball, ball * 0.6f}), "6",
                               ball * 0.42f, Art::NumberColor(style, 6));
        number.font = "bold";
        number.outlineColor = Art::NumberOutline(style, 6);
        Label("style-" + key + "-name", &b, {0, -side * 0.36f}, {side - 8, side * 0.22f}, sale.name,
              side * 0.17f)
            .font = "bold";
        Object& mark = Node("style-" + key + "-mark", &b, {0, 0}, {side, side});
        AddImage(mark, ChoiceMark({side, side}));
        // The frame starts hidden, and the item gets a pointer to it so that it can be shown
        // later.
        mark.SetActive(false);
        item.ChooseImage = &mark;
        // For a side of 160 the lock is 48 wide and centred at 53.6, so its outer edge at 77.6
        // stays just inside the button's 80.
        const float lockSide = side * 0.3f;
        Object& lock = Node("style-" + key + "-lock", &b,
                            {side / 2 - lockSide * 0.55f, side / 2 - lockSide * 0.55f}, {lockSide, lockSide});
        AddImage(lock, LockedBadge());
        item.Lockimage = &lock;
        // Buttons are added in the order of Sales, so an index in btnlist matches the one in that
        // list.
        chooser.btnlist.push_back(&b);
    }
    scroll.SetContent(&strip);
    return view;
}

void ThemeList::Show(Filter f) {
    filter = f;
    Arrange();
}

// Hidden rows are switched off and take up no space, because y moves only after a shown row. With
// top and headerHeight 0, the first shown row is centred at -95 and the second at -299, which is
// 190 + 14 lower.
void ThemeList::Arrange() {
    float y = top - headerHeight;
    for (Object* row : rows) {
        auto* item = row->GetComponent<ItemShop>();
        // A row without an ItemShop counts as locked.
        bool owned = item && item->_unlocked();
        // Comparing the two booleans serves both remaining filters: Owned passes owned rows, and
        // Locked passes those that are not.
        bool shown = filter == Filter::All || (filter == Filter::Owned) == owned;
        row->SetActive(shown);
        if (!shown) continue;
        row->SetLocalPosition({0, y - rowHeight / 2, 0});
        y -= rowHeight + gap;
    }
}

void ButtonLook::Update() {
    if (!button) return;
    // The alpha is set on every update, so it follows any code that changes the flag; without a
    // CanvasGroup nothing fades.
    if (auto* g = gameObject().GetComponent<CanvasGroup>()) g->alpha = button->interactable ? 1.0f : 0.45f;
}

void FollowButton::Update() {
    auto* own = gameObject().GetComponent<Button>();
    // Once the leader is gone, the button keeps the last state it was given.
    if (Button* l = leader.get(); own && l) own->interactable = l->interactable;
}

void ShopGate::Update() {
    // Overwrites the flag on every update, so a value set on this button elsewhere does not last.
    if (auto* own = gameObject().GetComponent<Button>()) own->interactable = ShopPanel::OpensFrom(from);
}

void CarouselArm::OnEndDrag(PointerEvent&) {
    // Acts only when the Sroll is on the same object as this component.
    if (auto* s = gameObject().GetComponent<Sroll>()) s->ChangeStyle(true);
}

}  // namespace ShopLayout
