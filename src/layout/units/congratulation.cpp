// The congratulation for a new highest number.
//
// Controls: congrat-continue. Dump panels: congratulation.
#include "board/gamecontroll.h"
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/congratulationpanel.h"

namespace Layout {
void BuildCongratulation(PlayScreen& s) {
    Modal m = ModalCard("congratulation", *s.modal, {0, 100}, {820, 760}, kGold, 0.6f);
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<CongratulationPanel>();
    Title("congrat-title", card, {0, 260}, {760, 120}, "NEW BALL!", 90);
    Object& ball = Node("congrat-ball", &card, {0, 30}, {220, 220});
    AddImage(ball, PlainArt::Disc(kGold));
    panel.NumberText = &Title("congrat-number", ball, {0, 0}, {220, 160}, "7", 110);
    TextButton("congrat-continue", card, {0, -250}, {420, 130}, "CONTINUE", 60, kGreen, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CongratulationBtn();
    });
    RegisterAnimation(card, Anim("congrat", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1}, 0.35f,
                                 0, Ease::OutBack, false));
    m.root->SetActive(false);

    Object* root = m.root;
    s.wire.push_back([root](Gamecontroll& game) { game._CongratulationPanel = root; });
    Dump::AddPanel("congratulation", [] {
        return CongratulationPanel::instance &&
               CongratulationPanel::instance->gameObject().activeInHierarchy();
    });
}
}  // namespace Layout
