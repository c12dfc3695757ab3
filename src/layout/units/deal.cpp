// The deal control under the board.
//
// Controls: deal.
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/units.h"
#include "layout/widgets.h"

namespace Layout {
namespace {
// Shared by the button and AheadDeal, as LabelLook is, so that what is prepared ahead matches what
// is drawn.
const Vec2 kDealSize{420, 130};
TextToPrepare LabelLook() {
    return TitleLook("DEAL", 68);
}
}  // namespace

void BuildDeal(PlayScreen& s) {
    Object& deal = Node("deal", s.hud, {0, -770}, kDealSize);
    AddImage(deal, Art::DealButton(), true);
    AddText(Node("deal-label", &deal, {0, 0}, {400, 120}), LabelLook());
    // Slides up 480 units, from y -1250 to -770. The end must equal the node's own position above,
    // or the button would come to rest somewhere else.
    RegisterAnimation(deal, Anim("drawbtn", UiAnimation::Property::LocalMove, {0, -1250, 0}, {0, -770, 0},
                                 0.45f, 0.15f, Ease::OutBack));
    AddButton(deal, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CheckColum();
    });
}

void AheadDeal(FirstFrame& ahead) {
    ahead.pictures.push_back({Art::DealButton(), kDealSize});
    ahead.texts.push_back(LabelLook());
}
}  // namespace Layout
