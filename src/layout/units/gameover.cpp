// The game-over panel (its full content comes with the game-over panel): the final score and a
// new game.
//
// Controls: gameover-restart. Dump panels: gameover.
#include "board/gamecontroll.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/continuepanel.h"

namespace Layout {
void BuildGameOver(PlayScreen& s) {
    Modal m = ModalCard("gameover", *s.modal, {0, 80}, {860, 760}, Color::Hex(0xff6b6b));
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<GameoverPanel>();
    Title("gameover-title", card, {0, 250}, {800, 120}, "GAME OVER", 96);
    Label("gameover-caption", &card, {0, 120}, {800, 70}, "SCORE", 48, kCaption);
    panel.ScoreText = &Title("gameover-score", card, {0, 20}, {800, 130}, "0", 110);
    TextButton("gameover-restart", card, {0, -230}, {460, 140}, "PLAY AGAIN", 60, Color::Hex(0xffb72b), [] {
        if (Gamecontroll::instance) Gamecontroll::instance->Restart();
    });
    m.root->SetActive(false);

    Object* root = m.root;
    s.wire.push_back([root](Gamecontroll& game) { game._GameOverPanel = root; });
    Dump::AddPanel("gameover", [] {
        return GameoverPanel::instance && GameoverPanel::instance->gameObject().activeInHierarchy();
    });
}
}  // namespace Layout
