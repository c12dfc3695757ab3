// The combo label and the falling-chain badge in the band above the board (hidden until a combo).
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/layout.h"
#include "layout/units.h"
#include "layout/widgets.h"

namespace Layout {
void BuildCombo(PlayScreen& s) {
    // The band above the lifted ball: the combo right of the countdown, its badge at the right edge.
    Object& comboObj = Node("combo", s.band, kComboPlace, {260, 60});
    Text& comboText = AddText(comboObj, "COMBO", 50, Color::Hex(0xffe066));
    comboText.font = "bold";
    Object& comboCount = Node("combo-value", &comboObj, {175, 0}, {90, 60});
    Text& comboValue = AddText(comboCount, "x2", 50, Color::Hex(0xffe066));
    comboObj.SetActive(false);
    RegisterAnimation(comboObj, Anim("combo", UiAnimation::Property::Scale, {0.6f, 0.6f, 1}, {1, 1, 1}, 0.3f,
                                     0, Ease::OutBack, false));
    Object& badge = Node("ComboBallDown", s.band, kChainBadgePlace, {110, 55});
    Image& badgeImg = AddImage(badge, nullptr);
    badge.SetLocalScale({0, 0, 0});
    RegisterAnimation(badge, Anim("balldowncombo", UiAnimation::Property::RotateZ, {-12, 0, 0}, {0, 0, 0},
                                  0.25f, 0, Ease::OutBack, false));
    s.wire.push_back([&comboText, &comboValue, &badgeImg](Gamecontroll& game) {
        game.combotext = &comboText;
        game.combovalue = &comboValue;
        game.ComboBallDown = &badgeImg;
        game.comboballdownlist = Art::ComboBadges();
    });
}
}  // namespace Layout
