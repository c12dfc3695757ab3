/*
 * Matches the stored style key to a button, scrolls the chooser there and moves the mark to it.
 * CheckPos does this once at Start, and OnChooseImage can also be called alone to move the mark
 * without scrolling.
 */
#include "themes/choisestylesetting.h"

#include "platform/scrollview.h"
#include "themes/itemthemesetting.h"
#include "themes/stylecontroll.h"

void ChoiseStyleSetting::Start() {
    if (!scroll) scroll = gameObject().GetComponent<ScrollView>();
    CheckPos();
}

Object* ChoiseStyleSetting::ButtonFor(const std::string& styleKey) const {
    for (Object* b : btnlist)
        if (auto* item = b ? b->GetComponent<ItemThemeSetting>() : nullptr;
            item && item->styleKey == styleKey)
            return b;
    return nullptr;
}

float ChoiseStyleSetting::PositionOf(size_t index) const {
    // Of five buttons, index 2 stands at 2 / 4 = 0.5; a lone button gets 0 instead of a division
    // by zero.
    return btnlist.size() > 1 ? static_cast<float>(index) / static_cast<float>(btnlist.size() - 1) : 0;
}

void ChoiseStyleSetting::CheckPos() {
    std::string key = Prefs::GetString(Stylecontroll::kStoreKey);
    if (key.empty()) key = Stylecontroll::kDefaultKey;
    for (size_t i = 0; i < btnlist.size(); ++i) {
        if (btnlist[i] != ButtonFor(key)) continue;
        if (scroll) scroll->SetHorizontalNormalizedPosition(PositionOf(i));
        OnChooseImage(btnlist[i]);
        return;
    }
}

void ChoiseStyleSetting::OnChooseImage(Object* button) {
    // Every mark is cleared before one is set, so the previous style's mark cannot remain.
    for (Object* b : btnlist)
        if (auto* item = b ? b->GetComponent<ItemThemeSetting>() : nullptr; item && item->ChooseImage)
            item->ChooseImage->SetActive(false);
    if (auto* item = button ? button->GetComponent<ItemThemeSetting>() : nullptr; item && item->ChooseImage)
        item->ChooseImage->SetActive(true);
}
