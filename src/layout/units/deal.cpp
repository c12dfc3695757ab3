// The deal control under the board.
//
// Controls: deal.
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/units.h"
#include "layout/widgets.h"

namespace Layout {
void BuildDeal(PlayScreen& s) {
    Object& deal = Node("deal", s.hud, {0, -770}, {420, 130});
    AddImage(deal, Art::DealButton(), true);
    Title("deal-label", deal, {0, 0}, {400, 120}, "DEAL", 68);
    RegisterAnimation(deal, Anim("drawbtn", UiAnimation::Property::LocalMove, {0, -1250, 0}, {0, -770, 0},
                                 0.45f, 0.15f, Ease::OutBack));
    AddButton(deal, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CheckColum();
    });
}
}  // namespace Layout
