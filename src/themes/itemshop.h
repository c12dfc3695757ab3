// One theme item of the shop's theme table: a ball style that is free, unlocked by rewarded videos,
// or bought with diamonds. Once unlocked, a tap applies its style and reloads the play screen with
// the board as it stands.
//
// Its unlock record is the string ID + "buyed" under the key ID (the settings chooser's button of
// the same style reads the same record); nothing ever removes it. A purchase writes the balance and
// the record in one settings step, so a kill between them cannot split them.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

class ItemShop : public Component {
  public:
    enum class Type { free = 0, video = 1, diamon = 2 };
    // The style it applies; the value is also the index of its equip badge. A style added to the
    // style table takes the next value.
    enum class StyleType : int { meomeo = 0, ball = 1, water = 2, dog = 3, among = 4 };

    std::string ID;
    int Diamon = 0;      // price (diamond items)
    int videowatch = 0;  // videos that unlock it (video items)
    // The item's tag: its first child text shows the price or the video progress; its image shows
    // `Equiped` once the item is unlocked.
    Object* Infor = nullptr;
    static constexpr const char* buyed = "buyed";
    SpriteRef Equiped;
    Type type = Type::free;
    StyleType styletype = StyleType::meomeo;
    // The "style" key of that style.
    std::string styleKey;

    bool _unlocked() const { return Unlocked(ID); }
    // Writing true stores the record; false does nothing.
    void _unlocked(bool value);
    static bool Unlocked(const std::string& id) { return !id.empty() && Prefs::GetString(id) == id + buyed; }

    void Awake() override;
    void Start() override;

    // Buys the item with diamonds (more than the price is needed), or applies it when unlocked.
    void BuyItembuyDiamon();
    // Watches a rewarded video towards the unlock, or applies it when unlocked.
    void WatchVideoItem();
    // Applies the item's style if it is unlocked.
    void ChoiseItem();
    // Video items: unlocked once the video counter has reached their number, else the progress.
    void CheckStatusThemeDog();
    // What a tap on the item does for its kind.
    void Tap();

    // The theme items on the play screen, in creation order.
    static std::vector<ItemShop*> OnScreen();
    // Applies a style as a tapped theme does (when it can now): stores and applies it, closes the
    // settings panel, and reloads the play screen. A game under way keeps its board (the new screen
    // restores the saved board); after a lost game the values start afresh.
    static void ApplyTheme(const std::string& styleKey);
    // The play screen made again loses the lose countdown and the continue offer: while a column
    // stands full (game over aside) no style is applied, so none restarts the countdown or takes
    // the once-a-game offer away.
    static bool CanApplyNow();
    // Sets the equip badges of the unlocked items for the current style.
    static void RefreshBadges();

    Text* InforText() const;

  private:
    void ShowUnlocked();
    void ShowProgress();
};
