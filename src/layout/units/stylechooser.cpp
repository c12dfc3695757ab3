// The settings style chooser, in its place on the modal layer under the pause card (the settings
// unit may leave a node "style-chooser" for it; otherwise it is made here), shown and hidden with
// the pause and game-over panels by "choisestyle". It comes after those panels, so it lies over
// their backdrops; only the shop comes later.
//
// Controls: style-KEY (KEY: meo, ball, water, cho, among). Dump: chooser {current, locked}.
#include "layout/shop_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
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
    if (place) {
        // Over the game-over panel's backdrop, which it shows with.
        place->SetAsLastSibling();
    } else {
        place = &Node("style-chooser", s.modal, {0, -700}, {1080, 320});
        place->AddComponent<CanvasGroup>();
        RegisterAnimation(*place,
                          Anim("choisestyle", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f));
    }
    Object& card = ShopLayout::StyleChooser(*place);
    Chooser() = card.GetComponentInChildren<ChoiseStyleSetting>();
    Dump::AddMember("chooser", ChooserDump);
}
}  // namespace Layout
