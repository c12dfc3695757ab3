/*
 * Takes a theme item from locked to applied. Tap chooses the route by type: a free item applies at
 * once, a video item counts watched videos, a diamond item is paid for, and the last two apply
 * only on a tap made after the unlock. The stored record decides what is unlocked, and the item's
 * picture is brought into line after it is written. ApplyTheme then stores the style, closes the
 * settings panel and reloads the play screen.
 */
#include "themes/itemshop.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "player/diamonmanager.h"
#include "themes/settingpanel.h"
#include "themes/shoppanel.h"
#include "themes/stylecontroll.h"

namespace {
// Holds references that turn empty when their item is gone; Awake sweeps those out, so reloading
// the screen does not make the list grow without end.
std::vector<Ref<ItemShop>>& Registry() {
    static std::vector<Ref<ItemShop>> items;
    return items;
}
}  // namespace

void ItemShop::_unlocked(bool value) {
    if (value) Prefs::SetString(ID, ID + buyed);
}

void ItemShop::Awake() {
    auto& items = Registry();
    std::erase_if(items, [](const Ref<ItemShop>& r) { return !r; });
    items.push_back(this);
}

std::vector<ItemShop*> ItemShop::OnScreen() {
    std::vector<ItemShop*> out;
    for (const Ref<ItemShop>& r : Registry())
        if (r) out.push_back(r.get());
    return out;
}

Text* ItemShop::InforText() const {
    if (!Infor) return nullptr;
    for (Object* child : Infor->Children())
        if (Text* t = child->GetComponentInChildren<Text>()) return t;
    return nullptr;
}

void ItemShop::Start() {
    // A free item writes its own record, so the code below and ChoiseItem treat it like one that
    // was earned.
    if (type == Type::free) _unlocked(true);
    if (!_unlocked()) {
        // The video counter is shared, so videos watched for another item may unlock this one
        // here; a locked diamond item is left as it is.
        CheckStatusThemeDog();
        return;
    }
    if (Text* t = InforText()) t->gameObject().SetActive(false);
    if (Infor && Equiped)
        if (auto* img = Infor->GetComponent<Image>()) img->sprite = Equiped;
    // The style controller set the badges before this item's first unlock.
    RefreshBadges();
}

void ItemShop::ShowUnlocked() {
    if (auto* b = gameObject().GetComponentInParent<Button>()) b->interactable = true;
    if (Infor && Equiped)
        if (auto* img = Infor->GetComponent<Image>()) img->sprite = Equiped;
    if (Text* t = InforText()) t->gameObject().SetActive(false);
    RefreshBadges();
}

void ItemShop::ShowProgress() {
    Text* t = InforText();
    if (!t) return;
    t->text = std::to_string(ShopPanel::watchvideovalue()) + "/" + std::to_string(videowatch);
    t->gameObject().SetActive(true);
}

void ItemShop::CheckStatusThemeDog() {
    if (type != Type::video) return;
    // The counter stops at 5: a number it has already passed still unlocks.
    if (ShopPanel::watchvideovalue() >= videowatch) {
        _unlocked(true);
        ShowUnlocked();
    } else {
        ShowProgress();
    }
}

void ItemShop::BuyItembuyDiamon() {
    const float balance = Prefs::GetFloat(DiamonManager::kKey);
    // With a price of 500, a balance of exactly 500 buys nothing. The buying tap returns after the
    // unlock, so applying the style takes another tap.
    if (type == Type::diamon && balance > static_cast<float>(Diamon) && !_unlocked()) {
        // The price and the item together or not at all.
        Prefs::Atomically([this] {
            if (DiamonManager::instance)
                DiamonManager::instance->DiamonAdd(-static_cast<float>(Diamon));
            else
                Prefs::SetFloat(DiamonManager::kKey, Prefs::GetFloat(DiamonManager::kKey) - Diamon);
            _unlocked(true);
        });
        ShowUnlocked();
        return;
    }
    if (_unlocked()) ChoiseItem();
}

void ItemShop::WatchVideoItem() {
    if (_unlocked()) {
        ChoiseItem();
        return;
    }
    // The item can be gone by the time the video ends, so the callback holds a checked reference;
    // the watched video is counted even then.
    Ref<ItemShop> self(this);
    ShopPanel::AskRewardedVideo([self] {
        if (!self) {
            ShopPanel::RaiseVideoCounter();
            return;
        }
        ItemShop& item = *self;
        // The count and the unlock it earns are stored in one step. An item with videowatch 3 gets
        // its record as soon as the counter reads 3.
        Prefs::Atomically([&item] {
            ShopPanel::RaiseVideoCounter();
            if (ShopPanel::watchvideovalue() >= item.videowatch) item._unlocked(true);
        });
        // Progress goes first because it turns the text on; ShowUnlocked turns it off again. The
        // other way round, an unlocked item would still show its count.
        item.ShowProgress();
        if (item._unlocked()) item.ShowUnlocked();
    });
}

void ItemShop::ChoiseItem() {
    if (!_unlocked()) return;
    ApplyTheme(styleKey);
}

void ItemShop::Tap() {
    switch (type) {
        case Type::free:
            ChoiseItem();
            break;
        case Type::video:
            WatchVideoItem();
            break;
        case Type::diamon:
            BuyItembuyDiamon();
            break;
    }
}

bool ItemShop::CanApplyNow() {
    const Gamecontroll* game = Gamecontroll::instance.get();
    // Refuses only while `lost` is set and nothing yet reports the game as lost; with no game on
    // the screen a style can be applied.
    return !game || !game->lost || BoardEvents::Get().gameLost.Any();
}

void ItemShop::ApplyTheme(const std::string& styleKey) {
    if (!CanApplyNow()) return;
    Stylecontroll* style = Stylecontroll::instance.get();
    // Without a style controller only the key is stored, for whoever reads it next.
    if (style)
        style->ChangeStyle(styleKey);
    else
        Prefs::SetString(Stylecontroll::kStoreKey, styleKey);
    if (SettingPanel::instance) SettingPanel::instance->OnSetting(false);
    Gamecontroll* game = Gamecontroll::instance.get();
    if (game) game->Pause(true);
    // A game under way comes back: the board file holds it (the board saves itself as it changes)
    // and the new screen restores it. A lost game's values start afresh below.
    if (style)
        style->LoadThemme();
    else if (RT().screens.IndexOf("GamePlay") >= 0)
        RT().screens.LoadAsync("GamePlay");
    if (game) game->RestartGame();
}

void ItemShop::RefreshBadges() {
    // The current style's type picks its row in `facts`, and that row's badge is handed on;
    // without a controller nothing changes.
    if (Stylecontroll* s = Stylecontroll::instance.get()) s->ChaneStatus(s->facts[size_t(s->type)].badge);
}
