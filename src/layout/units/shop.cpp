// The shop: a button beside the diamond counter (the counter opens it too) and a panel over the
// game with two tables in one scroll view: the themes (a carousel that filters them, then one row
// per style of the sale table) and the diamonds (the balance and the free reward every two hours).
// It is the last of the modal layer: it opens over the pause and game-over panels.
//
// Controls: shop-open, shop-close, shop-themes, shop-diamonds, shop-free, shop-item-KEY (KEY: meo,
// ball, water, cho, among), carousel-back, carousel-next, carousel-owned, carousel-all,
// carousel-locked. Dump: shop {label, countdown, countdown_shown, free_interactable, table, items:
// {KEY: {unlocked, tag}}}. Dump panels: shop.
#include "board/ball.h"
#include "layout/art.h"
#include "layout/plainart.h"
#include "layout/shop_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "platform/scrollview.h"
#include "themes/itemshop.h"
#include "themes/shoppanel.h"
#include "themes/sroll.h"
#include "themes/stylecontroll.h"

namespace Layout {
namespace {
using ShopLayout::Sale;
using ShopLayout::ThemeList;

// The heights stack inside the card. Its top edge is at y 820 from its centre, the tabs are
// centred at 590 and the scroll view runs from 525 down to -765. A change to one of these sizes
// moves the room left for the others.
constexpr Vec2 kCardSize{960, 1640};
constexpr Vec2 kCardPos{0, -40};
constexpr Vec2 kViewSize{900, 1290};
constexpr float kRowHeight = 190, kRowGap = 14, kCarouselHeight = 250;
constexpr Color kRowFill = Color::Hex(0x3a2766);
constexpr Color kViolet = Color::Hex(0x8e6cf0);
constexpr Color kBlue = Color::Hex(0x3498db);

// Looked up at each tap or dump instead of being captured, so the listeners below hold no pointer
// to the panel. The result may be null and callers test it.
ShopPanel* Shop() {
    return ShopPanel::instance.get();
}

// Three balls of the style, overlapping, with their numbers.
void Preview(Object& row, const Sale& sale, Vec2 at, float size) {
    // Neighbouring centres lie 0.72 of a ball apart, so the balls overlap by 0.28. With size 118
    // around x -300 the centres are about -385, -300 and -215.
    Art::Style style = ShopLayout::ArtStyle(sale);
    const int values[] = {2, 5, 9};
    for (int i = 0; i < 3; ++i) {
        Object& ball =
            Node("preview-" + std::to_string(i), &row, {at.x + (i - 1) * size * 0.72f, at.y}, {size, size});
        AddImage(ball, Art::Ball(style, values[i]));
        Text& n = AddText(Node("number", &ball, {0, -size * 0.08f}, {size, size * 0.6f}),
                          std::to_string(values[i]), size * 0.42f, Art::NumberColor(style, values[i]));
        n.font = "bold";
        n.outlineColor = Art::NumberOutline(style, values[i]);
    }
}

// The switch has no default. A value that matches no case falls through to the empty caption at
// the end.
std::string Caption(const Sale& s) {
    switch (s.unlock) {
        case ItemShop::Type::free:
            return "Free";
        case ItemShop::Type::video:
            return "Watch " + std::to_string(s.cost) + " videos";
        case ItemShop::Type::diamon:
            return std::to_string(s.cost) + " diamonds";
    }
    return "";
}

// One row of the theme table: the preview, the name, the tag (price or progress) and the badge.
Object& ThemeRow(Object& table, const Sale& sale, Image*& badge) {
    const std::string key = ShopLayout::ControlKey(sale);
    Object& row = Node("shop-item-" + key, &table, {0, 0}, {kViewSize.x - 20, kRowHeight});
    AddImage(row, PlainArt::RoundedRect(row.size(), kRowFill, 0.18f), true);
    auto& item = row.AddComponent<ItemShop>();
    item.ID = sale.item;
    item.type = sale.unlock;
    // The same number serves as the index of the row's badge in the list ThemeTable builds, so the
    // two uses must stay in step.
    item.styletype = ItemShop::StyleType(sale.badge);
    item.styleKey = sale.styleKey;
    // One cost feeds two fields, and the one that does not apply stays 0. A sale of 300 diamonds
    // gives Diamon 300 and videowatch 0; a free style gets 0 in both.
    item.Diamon = sale.unlock == ItemShop::Type::diamon ? sale.cost : 0;
    item.videowatch = sale.unlock == ItemShop::Type::video ? sale.cost : 0;
    item.Equiped = ShopLayout::OwnedTag();
    // The listener refers to the ItemShop on this same row, so the component must stay there as
    // long as the button can be tapped.
    AddButton(row, [&item] { item.Tap(); });

    Preview(row, sale, {-300, 0}, 118);
    Text& name = Label("shop-item-" + key + "-name", &row, {20, 30}, {360, 70}, sale.name, 56);
    name.font = "bold";
    name.align = TextAlign::Left;
    Text& caption =
        Label("shop-item-" + key + "-caption", &row, {20, -38}, {360, 50}, Caption(sale), 38, kCaption);
    caption.align = TextAlign::Left;

    // The tag spans x 157 to 367 and the badge beyond it 366 to 438, just inside the row's right
    // edge at 440. A wider tag would run under the badge.
    Object& tag = Node("shop-item-" + key + "-tag", &row, {262, 0}, {210, 86});
    bool free = sale.unlock == ItemShop::Type::free;
    AddImage(tag,
             free ? ShopLayout::OwnedTag()
                  : (sale.unlock == ItemShop::Type::video ? ShopLayout::VideoTag() : ShopLayout::PriceTag()));
    item.Infor = &tag;
    // The text carries its icon, so hiding the text hides both.
    Object& text = Node("shop-item-" + key + "-tag-text", &tag, {24, 0}, {150, 80});
    AddText(text, free ? "" : std::to_string(sale.cost), 46).font = "bold";
    AddImage(Node("icon", &text, {-96, 0}, {54, 54}),
             sale.unlock == ItemShop::Type::video ? ShopLayout::Icon("25b6") : Art::Diamond());

    Object& b = Node("shop-item-" + key + "-badge", &row, {402, 0}, {72, 72});
    // Every row starts with the locked picture. ThemeTable hands the image to the style controller
    // together with the owned and current pictures.
    badge = &AddImage(b, ShopLayout::LockedBadge());
    return row;
}

// The carousel over the theme rows: OWNED, ALL and LOCKED; the centred card filters the rows.
void Carousel(Object& table, float y, ThemeList& list) {
    Object& view = Node("carousel", &table, {0, y}, {kViewSize.x - 20, kCarouselHeight});
    // No picture and a clear colour, but still a raycast target, so the gaps between the cards can
    // be touched as well.
    AddImage(view, nullptr, true, Color::Clear());
    view.AddComponent<RectMask>();
    auto& sroll = view.AddComponent<Sroll>();
    view.AddComponent<ShopLayout::CarouselArm>();
    // The centre marker hangs on the view and not on the strip, so it stays put while the cards
    // slide past it.
    sroll.childCenter = &Node("carousel-centre", &view, {0, 0}, {10, 10});
    // The strip starts at kStartX and card i sits at -kStartX * i on it, so in the view card i
    // starts at kStartX * (1 - i). That puts card 1, ALL, at 0 in the centre, with OWNED and
    // LOCKED at equal distances on either side.
    Object& strip = Node("carousel-strip", &view, {Sroll::kStartX, 0}, {10, 10});
    sroll.content = &strip;
    struct Card {
        const char* name;
        const char* label;
        const char* icon;
        Color fill;
        ThemeList::Filter filter;
    } cards[] = {{"carousel-owned", "OWNED", "2705", Color::Hex(0x27ae60), ThemeList::Filter::Owned},
                 {"carousel-all", "ALL", "1f3a8", kViolet, ThemeList::Filter::All},
                 {"carousel-locked", "LOCKED", "1f512", Color::Hex(0xe17055), ThemeList::Filter::Locked}};
    for (int i = 0; i < 3; ++i) {
        const Card& c = cards[i];
        Object& card = Node(c.name, &strip, {-Sroll::kStartX * static_cast<float>(i), 0}, {240, 150});
        AddImage(card, PlainArt::RoundedRect({240, 150}, c.fill, 0.25f), true);
        AddImage(Node(std::string(c.name) + "-icon", &card, {0, 28}, {64, 64}), ShopLayout::Icon(c.icon));
        Label(std::string(c.name) + "-label", &card, {0, -40}, {230, 56}, c.label, 40).font = "bold";
        // Copied out because c refers to the local cards array, which is gone when the listener
        // runs. The listener takes f by value for the same reason.
        ThemeList::Filter f = c.filter;
        // The strip scales its cards itself: no press effect.
        AddButton(
            card, [&list, f] { list.Show(f); }, false);
        if (i == 2) sroll.child2 = &card;  // beside the centred ALL
    }
    // Both arrows share this code and differ in the Sroll method they call, passed as a member
    // pointer. The button must be added before ButtonLook, which is given the result of
    // GetComponent<Button>().
    auto arrow = [&](const char* name, float x, const char* label, void (Sroll::*slide)()) {
        Object& b = Node(name, &view, {x, 0}, {84, 120});
        AddImage(b, PlainArt::RoundedRect({84, 120}, Color::Hex(0x1b1030, 0.75f), 0.5f), true);
        Label(std::string(name) + "-label", &b, {0, 0}, {84, 110}, label, 64).font = "bold";
        AddButton(b, [&sroll, slide] { (sroll.*slide)(); });
        b.AddComponent<CanvasGroup>();
        b.AddComponent<ShopLayout::ButtonLook>().button = b.GetComponent<Button>();
        return b.GetComponent<Button>();
    };
    // The view is 880 wide, so the arrows are centred at -390 and 390, which leaves 8 between each
    // arrow and the edge of the mask.
    sroll.backBTN = arrow("carousel-back", -(kViewSize.x - 20) / 2 + 50, "<", &Sroll::Changebtnreturn);
    sroll.nextBTN = arrow("carousel-next", (kViewSize.x - 20) / 2 - 50, ">", &Sroll::Changebtnnext);
}

// The theme table: the carousel, then a row per style; the badges go to the style controller.
Object& ThemeTable(Object& scroll, Stylecontroll* style) {
    const auto& sales = ShopLayout::Sales();
    // Five sales give 250 + 20 + 5 * 204 = 1290, exactly the height of the view. A sixth makes it
    // 1494, and the table becomes taller than the view. With fewer, the max below keeps the table
    // as tall as the view.
    float height = kCarouselHeight + 20 + static_cast<float>(sales.size()) * (kRowHeight + kRowGap);
    Object& table = Node("shop-theme-table", &scroll, {0, 0}, {kViewSize.x, std::max(height, kViewSize.y)});
    auto& list = table.AddComponent<ThemeList>();
    // Positions count from the table's centre, so the top edge is at half its height. With a
    // height of 1290 that is 645, and the carousel is centred at 645 - 125 = 520.
    list.top = table.size().y / 2;
    list.rowHeight = kRowHeight;
    list.gap = kRowGap;
    list.headerHeight = kCarouselHeight + 20;
    Carousel(table, list.top - kCarouselHeight / 2, list);
    // Indexed by each sale's badge number, not by the order of the rows. A number that no sale
    // uses leaves a null entry.
    std::vector<Image*> badges(sales.size(), nullptr);
    for (const Sale& sale : sales) {
        Image* badge = nullptr;
        list.rows.push_back(&ThemeRow(table, sale, badge));
        // A sale with a negative or too large badge number keeps its row, but its badge is not
        // handed to the controller. If two sales share a number, the later one takes the entry.
        if (sale.badge >= 0 && size_t(sale.badge) < badges.size()) badges[size_t(sale.badge)] = badge;
    }
    // Needs the top, the row sizes and all the rows, so it comes after the loop.
    list.Arrange();
    if (style) {
        style->_listEqiud = badges;
        // _equid takes the owned picture and _unEqid the current one, whatever the names suggest.
        style->_equid = ShopLayout::OwnedBadge();
        style->_unEqid = ShopLayout::CurrentBadge();
        // The controller passes only an image, so the style is found by climbing from the badge to
        // the ItemShop on its row. This relies on the badge staying inside the row; without an
        // ItemShop above it the answer is false.
        style->badgeItemUnlocked = [](const Image& badge) {
            auto* item = badge.gameObject().GetComponentInParent<ItemShop>();
            return item && item->_unlocked();
        };
    }
    return table;
}

// The diamond table: the balance, then the free reward with its button, label and countdown.
Object& DiamondTable(Object& scroll, ShopPanel& shop) {
    Object& table = Node("shop-diamond-table", &scroll, {0, 0}, kViewSize);
    const float top = kViewSize.y / 2;

    Object& balance = Node("shop-balance", &table, {0, top - 110}, {860, 200});
    AddImage(balance, PlainArt::RoundedRect({860, 200}, kRowFill, 0.2f));
    Label("shop-balance-caption", &balance, {60, 45}, {500, 60}, "YOUR DIAMONDS", 40, kCaption);
    AddImage(Node("shop-balance-icon", &balance, {-300, 0}, {120, 120}), Art::Diamond());
    shop.balanceText = &Title("shop-balance-value", balance, {60, -25}, {500, 100}, "0", 84);

    Object& card = Node("shop-free-card", &table, {0, top - 500}, {860, 540});
    AddImage(card, PlainArt::RoundedRect({860, 540}, kRowFill, 0.12f, kGold, 6));
    // A small fan: centres 95 apart with pictures 120 wide, so they overlap by 25, and the middle
    // one stands 25 higher.
    for (int i = 0; i < 3; ++i)
        AddImage(Node("shop-free-diamond-" + std::to_string(i), &card,
                      {(i - 1) * 95.0f, i == 1 ? 190.0f : 165.0f}, {120, 120}),
                 Art::Diamond());
    // Written from the panel's own constant, so the figure shown follows the reward when it
    // changes.
    Title("shop-free-amount", card, {0, 45}, {600, 110}, "+" + std::to_string(ShopPanel::kReward), 96);
    Object& button = Node("shop-free", &card, {0, -80}, {560, 130});
    AddImage(button, PlainArt::RoundedRect({560, 130}, kGreen, 0.45f), true);
    AddButton(button, [] {
        if (ShopPanel* s = Shop()) s->WatchvideoGet250diamon();
    });
    button.AddComponent<CanvasGroup>();
    button.AddComponent<ShopLayout::ButtonLook>().button = button.GetComponent<Button>();
    shop.Get250diamonBTN = button.GetComponent<Button>();
    Object& icon = Node("shop-free-video", &button, {-205, 0}, {76, 76});
    AddImage(icon, ShopLayout::Icon("25b6"));
    shop.Videoicon = &icon;
    shop.watchvideoday =
        &Label("shop-free-label", &button, {25, 0}, {420, 110}, ShopPanel::kLabelAvailable, 54);
    shop.watchvideoday->font = "bold";

    Object& pill = Node("shop-free-countdown", &card, {0, -200}, {330, 80});
    AddImage(pill, PlainArt::RoundedRect({330, 80}, Color::White(), 0.5f));
    // Both colours go to the panel and not to the text made below. The dark one is readable on the
    // white pill; the other has alpha 0.
    shop.OntimeText = Color::Hex(0x1b1030, 0.8f);
    shop.OfftimeText = Color(1, 1, 1, 0);  // nothing to show while the reward is there
    shop.TimeTextwatchvideoday = &AddText(Node("shop-free-time", &pill, {0, 0}, {320, 76}), "00:00:00", 54);
    shop.TimeTextwatchvideoday->font = "bold";

    // Where else diamonds come from.
    Object& more = Node("shop-more", &table, {0, top - 1000}, {860, 300});
    AddImage(more, PlainArt::RoundedRect({860, 300}, kRowFill, 0.14f));
    Label("shop-more-title", &more, {0, 105}, {800, 60}, "MORE DIAMONDS", 44, kCaption).font = "bold";
    const char* ways[] = {"Falling chains of three merges or more", "The end of every game",
                          "A gift at every fifth new highest ball"};
    for (int i = 0; i < 3; ++i) {
        // The lines are at y 35, -30 and -95. The last one ends at -123, inside the card's lower
        // edge at -150, so a fourth would not fit.
        float y = 35 - 65.0f * static_cast<float>(i);
        AddImage(Node("shop-more-icon-" + std::to_string(i), &more, {-370, y}, {50, 50}), Art::Diamond());
        Text& t = Label("shop-more-" + std::to_string(i), &more, {40, y}, {760, 56}, ways[i], 38);
        t.align = TextAlign::Left;
    }
    return table;
}

// Without a panel the result is an empty object, with none of the keys.
nlohmann::ordered_json ShopDump() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    ShopPanel* s = Shop();
    if (!s) return j;
    // Tests the text's own active flag and not its parents, so a label on the table that is out of
    // view can still count as shown.
    auto shown = [](const Text* t) { return t && t->gameObject().activeSelf(); };
    j["label"] = s->watchvideoday ? s->watchvideoday->text : "";
    j["countdown"] = s->TimeTextwatchvideoday ? s->TimeTextwatchvideoday->text : "";
    j["countdown_shown"] = shown(s->TimeTextwatchvideoday);
    j["free_interactable"] = s->Get250diamonBTN && s->Get250diamonBTN->interactable;
    j["table"] = s->themeTableShown() ? "themes" : "diamonds";
    nlohmann::ordered_json items = nlohmann::ordered_json::object();
    for (ItemShop* item : ItemShop::OnScreen()) {
        // Assumes that every ItemShop sits on an object named as in ThemeRow: "shop-item-meo"
        // gives "meo". A name shorter than the prefix would make substr throw.
        std::string key = item->gameObject().name.substr(std::string("shop-item-").size());
        Text* tag = item->InforText();
        items[key] = {{"unlocked", item->_unlocked()}, {"tag", shown(tag) ? tag->text : ""}};
    }
    j["items"] = items;
    return j;
}
}  // namespace

// Expects the Stylecontroll object to be in the scene already, and s.modal and s.hud to be set.
// The panel component is added before the tables because they write into it.
void BuildShop(PlayScreen& s) {
    Object* styleObj = RT().scene.Find("Stylecontroll");
    Stylecontroll* style = styleObj ? styleObj->GetComponent<Stylecontroll>() : nullptr;

    Modal m = ModalCard("shop", *s.modal, kCardPos, kCardSize, kGold);
    Object& card = *m.card;
    // On the root, as is the fade, so the dimmed background and the card fade together.
    m.root->AddComponent<CanvasGroup>();
    auto& shop = m.root->AddComponent<ShopPanel>();
    // Fades in while the card rises; played backwards it goes (closed, it takes no taps).
    RegisterAnimation(*m.root, Anim("shop", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f, 0,
                                    Ease::OutQuad, true));
    // Carries the same id as the fade. The card travels from y -200 to -40, and OutBack takes it
    // slightly past its place before it settles.
    RegisterAnimation(card, Anim("shop", UiAnimation::Property::LocalMove, {kCardPos.x, kCardPos.y - 160, 0},
                                 {kCardPos.x, kCardPos.y, 0}, 0.35f, 0, Ease::OutBack, true));
    Title("shop-title", card, {0, kCardSize.y / 2 - 90}, {600, 120}, "SHOP", 96);
    CloseButton("shop-close", card, [] {
        if (ShopPanel* p = Shop()) p->CloseShop();
    });
    // Returns the tab's CanvasGroup for the panel to keep. The method is captured by value, since
    // the listener outlives this function.
    auto tab = [&](const char* name, float x, const char* label, Color fill, void (ShopPanel::*open)()) {
        Object& t = TextButton(name, card, {x, kCardSize.y / 2 - 230}, {420, 110}, label, 54, fill, [open] {
            if (ShopPanel* p = Shop()) (p->*open)();
        });
        return &t.AddComponent<CanvasGroup>();
    };
    shop.themesTab = tab("shop-themes", -215, "THEMES", kViolet, &ShopPanel::OpenThemmeTable);
    shop.diamondsTab = tab("shop-diamonds", 215, "DIAMONDS", kBlue, &ShopPanel::OpenDiamonTable);

    // The centre is 820 - 295 - 645 = -120, which puts the view's top 10 below the tabs.
    Object& view = Node("shop-scroll", &card, {0, kCardSize.y / 2 - 295 - kViewSize.y / 2}, kViewSize);
    AddImage(view, nullptr, true, Color::Clear());  // drags on the gaps scroll too
    view.AddComponent<RectMask>();
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.horizontal = false;
    scroll.vertical = true;
    shop.scrollview = &scroll;
    shop.ThemmeContent = &ThemeTable(view, style);
    shop.DiamonContent = &DiamondTable(view, shop);
    // Picks the table shown first. It comes after the scroll view, both tables and both tabs have
    // been set.
    shop.OpenThemmeTable();

    Object& button = ShopLayout::ShopButton("shop-open", *s.hud, {-205, 690}, ShopPanel::Opener::Game);
    // The diamond counter opens the shop too, and the shop button is off whenever the counter is
    // (during the lose countdown; at game over the panel's own shop button is there).
    if (Object* counter = s.hud->FindChild("diamonds-button"))
        if (auto* b = counter->GetComponent<Button>()) {
            // Added to the button the counter already has. If there is no counter in the hud, the
            // shop button still works, but it follows nothing.
            b->AddListener([] {
                if (ShopPanel* p = Shop()) p->OpenShop(ShopPanel::Opener::Game);
            });
            button.AddComponent<ShopLayout::FollowButton>().leader = b;
        }

    Dump::AddMember("shop", ShopDump);
    // The flag is passed on as it is, not negated, and a panel that does not exist reads as false.
    Dump::AddPanel("shop", [] { return ShopPanel::instance && ShopPanel::instance->inactive; });
}

// The back is the one sprite HudButtonBack() keeps, so later callers get the very picture queued
// here. Each picture goes with the size it is listed at.
void AheadShop(FirstFrame& ahead) {
    ahead.pictures.push_back({HudButtonBack(), kHudButtonSize});
    ahead.pictures.push_back({ShopLayout::Icon(ShopLayout::kShopIcon), ShopLayout::kShopIconSize});
}
}  // namespace Layout
