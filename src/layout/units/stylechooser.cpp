// The style chooser, in the place the settings card leaves for it (a node "style-chooser"), faded in
// and out by "choisestyle".
//
// Controls: style-KEY (KEY: meo, ball, water, cho, among). Dump: chooser {current, locked}.
#include "layout/shop_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "platform/log.h"
#include "themes/choisestylesetting.h"
#include "themes/itemthemesetting.h"

namespace Layout {
namespace {
Ref<ChoiseStyleSetting>& Chooser() {
    static Ref<ChoiseStyleSetting> chooser;
    return chooser;
}

nlohmann::ordered_json ChooserDump() {
    nlohmann::ordered_json j = {{"current", nullptr}, {"locked", nlohmann::ordered_json::array()}};
    ChoiseStyleSetting* c = Chooser().get();
    if (!c) return j;
    for (Object* b : c->btnlist) {
        auto* item = b->GetComponent<ItemThemeSetting>();
        std::string key = b->name.substr(std::string("style-").size());
        if (item->ChooseImage && item->ChooseImage->activeSelf()) j["current"] = key;
        if (item->Lockimage && item->Lockimage->activeSelf()) j["locked"].push_back(key);
    }
    return j;
}
}  // namespace

void BuildStyleChooser(PlayScreen& s) {
    Object* place = s.modal->FindChild("style-chooser");
    if (!place) {
        LogError("layout: the settings card has no place \"style-chooser\" for the style chooser");
        return;
    }
    place->AddComponent<CanvasGroup>();
    RegisterAnimation(*place, Anim("choisestyle", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f));
    Chooser() = ShopLayout::StyleChooser(*place).GetComponent<ChoiseStyleSetting>();
    Dump::AddMember("chooser", ChooserDump);
}
}  // namespace Layout
