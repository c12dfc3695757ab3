// The shop's and the style chooser's layout data: how each style is sold, the pictures of tags,
// badges and marks, and the few layout components that bind controls (the theme list's filter, a
// button that looks off while it cannot be pressed).
#pragma once

#include <string>
#include <vector>

#include "layout/art.h"
#include "platform/runtime.h"
#include "themes/itemshop.h"
#include "themes/shoppanel.h"

namespace ShopLayout {

// How one style is sold, from its row of the style table (layout/styletable.h). The shop's theme
// table and the chooser have one entry per row, in the order of their equip badges, so a style
// added to the table is in both.
struct Sale {
    const char* styleKey;  // the style's stored key
    const char* item;      // the unlock record's key; the controls are named after it (ThemeMeo: meo)
    const char* name;      // what the player reads
    ItemShop::Type unlock;
    int cost;  // diamonds for a diamond item, videos for a video item
    int badge;
    Art::Style style;
};
const std::vector<Sale>& Sales();
// "meo" for the item "ThemeMeo": the KEY of the controls shop-item-KEY and style-KEY.
std::string ControlKey(const std::string& item);
inline std::string ControlKey(const Sale& sale) {
    return ControlKey(sale.item);
}
Art::Style ArtStyle(const Sale& sale);

// ---- pictures ----
SpriteRef Icon(const std::string& twemojiCode);  // a Twemoji picture
SpriteRef PriceTag();                            // a diamond item's tag while locked
SpriteRef VideoTag();                            // a video item's tag while locked
SpriteRef OwnedTag();                            // `Equiped`: the tag of an unlocked item
SpriteRef LockedBadge();                         // an equip badge while its item is locked
SpriteRef OwnedBadge();                          // `_equid`: unlocked, not the current style
SpriteRef CurrentBadge();                        // `_unEqid`: the current style
SpriteRef ChoiceMark(Vec2 size);                 // the chooser's frame around the current style

// A round button with the cart that opens the shop; panels that cover the hud put one on their card.
// Closing the shop goes back to `from`.
Object& ShopButton(const std::string& name, Object& parent, Vec2 pos, ShopPanel::Opener from);
// The cart on the shop buttons, at the size they draw it.
inline constexpr const char* kShopIcon = "1f6d2";
inline constexpr Vec2 kShopIconSize{70, 70};

// The settings style chooser, built to fill `place` (the node the settings panel leaves for it): a
// horizontal scroll view of one square button per style, style-KEY, marked when current and locked
// until its item is. Returns the scroll view.
Object& StyleChooser(Object& place);

// ---- components ----

// The theme table's rows below the carousel, filtered by what the carousel's centred card says.
class ThemeList : public Component {
  public:
    enum class Filter { Owned, All, Locked };
    std::vector<Object*> rows;  // each carries its ItemShop
    float top = 0;              // where the first row's top edge sits (content's local units)
    float rowHeight = 190, gap = 14;
    float headerHeight = 0;  // the carousel above the rows
    Filter filter = Filter::All;

    void Show(Filter f);
    // Puts the rows that pass the filter one under the other, from the top.
    void Arrange();
};

// Fades its button's object while the button cannot be pressed.
class ButtonLook : public Component {
  public:
    Ref<Button> button;
    void Update() override;
};

// Keeps a button pressable exactly when another one is (the shop button follows the diamond
// counter's, which the board switches off during the lose countdown and at game over).
class FollowButton : public Component {
  public:
    Ref<Button> leader;  // it may go before this one does
    void Update() override;
};

// A shop button that is off while the shop does not open from where it stands.
class ShopGate : public Component {
  public:
    ShopPanel::Opener from = ShopPanel::Opener::Game;
    void Update() override;
};

// A drag of the carousel arms it, so the card it snaps to fires like an arrow's.
class CarouselArm : public Component {
  public:
    bool WantsDrag() const override { return true; }
    void OnEndDrag(PointerEvent& e) override;
};

}  // namespace ShopLayout
