// The game-over panel: the final score, the best score, the level reached and the level reward,
// collected with the play button or tripled by a rewarded video; the leaderboard and rate buttons.
//
// Controls: gameover-collect, gameover-x3, gameover-leaderboard, gameover-rate, gameover-shop.
// Dump: gameover (ScoreText, hightestScoreText, LevelText, gift), diamonaddinfor (the label beside
// the diamond counter). Dump panels: gameover.
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/shop_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "player/diamonmanager.h"
#include "screens/gameoverpanel.h"

namespace Layout {
namespace {
GameoverPanel* Panel() {
    return GameoverPanel::instance.get();
}
// A caption over a number; returns the number's text.
Text& Figure(const std::string& name, Object& card, Vec2 pos, const std::string& caption) {
    Label(name + "-caption", &card, {pos.x, pos.y + 60}, {380, 60}, caption, 44, kCaption);
    return Title(name, card, {pos.x, pos.y - 10}, {380, 100}, "0", 84);
}
}  // namespace

void BuildGameOver(PlayScreen& s) {
    Modal m = ModalCard("gameover", *s.modal, {0, 60}, {900, 1180}, Color::Hex(0xff6b6b));
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<GameoverPanel>();
    // Grows and fades in when shown; played backwards (the settings or the shop over it) it goes.
    card.AddComponent<CanvasGroup>();
    RegisterAnimation(card, Anim("gameover", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1}, 0.35f,
                                 0, Ease::OutBack, false));
    RegisterAnimation(card, Anim("gameover", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.35f, 0,
                                 Ease::OutQuad, false));
    Title("gameover-title", card, {0, 480}, {840, 120}, "GAME OVER", 100);
    Label("gameover-caption", &card, {0, 370}, {800, 60}, "SCORE", 48, kCaption);
    panel.ScoreText = &Title("gameover-score", card, {0, 270}, {800, 140}, "0", 130);
    panel.hightestScoreText = &Figure("gameover-best", card, {-200, 90}, "BEST");
    panel.LevelText = &Figure("gameover-level", card, {200, 90}, "LEVEL");

    Object& gift = Node("gameover-gift", &card, {0, -60}, {420, 120});
    AddImage(Node("gameover-gift-icon", &gift, {-110, 0}, {96, 96}), Art::Diamond());
    Title("gameover-gift-text", gift, {50, 0}, {280, 110}, "+ 0", 90);
    panel.DiamonGift = &gift;

    panel.X3diamonBTN =
        &TextButton("gameover-x3", card, {0, -210}, {620, 130}, "WATCH VIDEO  x3", 56, kGreen, [] {
            if (Panel()) Panel()->AddX3diamon();
        });
    RegisterAnimation(*panel.X3diamonBTN, Anim("gameoverx3", UiAnimation::Property::Scale, {1.12f, 1.12f, 1},
                                               {1, 1, 1}, 0.6f, 0.35f, Ease::OutElastic, false));
    panel.PlayBTN =
        &TextButton("gameover-collect", card, {0, -360}, {620, 130}, "PLAY", 64, Color::Hex(0xffb72b), [] {
            if (Panel()) Panel()->Adddiamon();
        });
    panel.LeaderboardBTN = &TextButton("gameover-leaderboard", card, {-160, -490}, {280, 100}, "RANKING", 44,
                                       Color::Hex(0x5f6cff), [] {
                                           if (Panel()) Panel()->Leaderboadactive();
                                       });
    TextButton("gameover-rate", card, {160, -490}, {280, 100}, "RATE", 44, kGrey, [] {
        if (Panel()) Panel()->Rate();
    });
    ShopLayout::ShopButton("gameover-shop", card, {-375, 505}, ShopPanel::Opener::GameOver);
    m.root->SetActive(false);

    Object* root = m.root;
    s.wire.push_back([root](Gamecontroll& game) { game._GameOverPanel = root; });
    Dump::AddPanel("gameover", [] { return Panel() && Panel()->gameObject().activeInHierarchy(); });
    Dump::AddMember("gameover", [] {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        if (GameoverPanel* p = Panel()) {
            j["ScoreText"] = p->ScoreText ? p->ScoreText->text : "";
            j["hightestScoreText"] = p->hightestScoreText ? p->hightestScoreText->text : "";
            j["LevelText"] = p->LevelText ? p->LevelText->text : "";
            j["gift"] = p->giftShown();
        }
        return j;
    });
    Dump::AddMember("diamonaddinfor", [] {
        DiamonManager* counter = DiamonManager::instance.get();
        return nlohmann::ordered_json(counter && counter->diamonaddinfor ? counter->diamonaddinfor->text
                                                                         : "");
    });
}
}  // namespace Layout
