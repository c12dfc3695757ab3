// The congratulation for a new highest number, with its diamond gift and the video that adds to it.
//
// Controls: congrat-continue (no gift), congrat-x3 and congrat-nothanks (with a gift).
// Dump: congratulation (ScoreText, gift, gift_shown, _active). Dump panels: congratulation.
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "platform/particles.h"
#include "screens/congratulationpanel.h"

namespace Layout {
namespace {
CongratulationPanel* Panel() {
    return CongratulationPanel::instance.get();
}
// The buttons come in with the panel's opening: from nothing to full size.
void GrowIn(Object& button, const std::string& id) {
    RegisterAnimation(button, Anim(id, UiAnimation::Property::Scale, {0, 0, 1}, {1, 1, 1}, 0.3f, 0.2f,
                                   Ease::OutBack, true));
}
}  // namespace

void BuildCongratulation(PlayScreen& s) {
    Modal m = ModalCard("congratulation", *s.modal, {0, 100}, {860, 1000}, kGold, 0.6f);
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<CongratulationPanel>();
    Title("congrat-title", card, {0, 390}, {780, 120}, "NEW BALL!", 96);
    Object& ball = Node("congrat-ball", &card, {0, 180}, {240, 240});
    AddImage(ball, PlainArt::Disc(kGold));
    panel.ScoreText = &Title("congrat-number", ball, {0, 0}, {240, 170}, "7", 120);

    Object& fx = Node("congrat-particles", &card, {0, 180}, {10, 10});
    auto& burst = fx.AddComponent<ParticleSystem>();
    burst.count = 24;
    burst.lifetime = 1.0f;
    burst.size = 34;
    burst.sprite = PlainArt::Disc(Color::White());
    burst.colors = {kGold, kGreen, Color::Hex(0xff6b6b), Color::Hex(0x48dbfb), Color::White()};
    fx.SetActive(false);
    panel.Particles = &fx;

    Object& gift = Node("congrat-gift", &card, {0, -20}, {420, 120});
    AddImage(Node("congrat-gift-icon", &gift, {-110, 0}, {96, 96}), Art::Diamond());
    Title("congrat-gift-text", gift, {50, 0}, {280, 110}, "+ 5", 90);
    gift.SetActive(false);
    panel.DiamonGift = &gift;

    // Continue closes after an interstitial and runs the number's retirement check; the decline
    // resumes play the same way. Both take the panel's own closing step first.
    panel.ContinueBTN =
        &TextButton("congrat-continue", card, {0, -150}, {460, 130}, "CONTINUE", 60, kGreen, [] {
            if (Panel()) Panel()->OffCongraction();
            if (Gamecontroll::instance) Gamecontroll::instance->CongratulationBtn();
        });
    GrowIn(*panel.ContinueBTN, "congratnogift");
    panel.ContinueX3BTN =
        &TextButton("congrat-x3", card, {0, -180}, {560, 130}, "WATCH VIDEO", 60, kGreen, [] {
            if (Panel()) Panel()->X3diamongift();
        });
    GrowIn(*panel.ContinueX3BTN, "congratx3");
    panel.NothanskBTN =
        &TextButton("congrat-nothanks", card, {0, -345}, {360, 100}, "NO, THANKS", 46, kGrey, [] {
            if (Panel()) Panel()->OffCongraction();
            if (Gamecontroll::instance) Gamecontroll::instance->Continue();
        });
    GrowIn(*panel.NothanskBTN, "congratx3");
    RegisterAnimation(card, Anim("congrat", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1}, 0.35f,
                                 0, Ease::OutBack, false));
    m.root->SetActive(false);

    Object* root = m.root;
    s.wire.push_back([root](Gamecontroll& game) { game._CongratulationPanel = root; });
    Dump::AddPanel("congratulation", [] { return Panel() && Panel()->gameObject().activeInHierarchy(); });
    Dump::AddMember("congratulation", [] {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        if (CongratulationPanel* p = Panel()) {
            j["ScoreText"] = p->ScoreText ? p->ScoreText->text : "";
            j["gift"] = p->giftText();
            j["gift_shown"] = p->giftShown();
            j["_active"] = p->_active;
        }
        return j;
    });
}
}  // namespace Layout
