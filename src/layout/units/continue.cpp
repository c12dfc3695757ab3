// The continue offer: the score, a clock draining over TimeValue seconds, a rewarded video that
// clears the balls above the third row, the same for diamonds when no video can be shown, and a
// way out.
//
// Controls: watch, continue-diamonds, RestartBTN. Dump: continue (Clocktext, ScoreText).
// Dump panels: continue.
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/continuepanel.h"

namespace Layout {
// Fills the panel's pointers while the card is built, hides the card, and hands its root to the
// game controller through s.wire.
void BuildContinue(PlayScreen& s) {
    Modal m = ModalCard("continue", *s.modal, {0, 40}, {860, 1120});
    Object& card = *m.card;
    auto& offer = m.root->AddComponent<ContinuePanel>();
    // The clock text below starts as "15" to match; change both together.
    offer.TimeValue = 15;
    RegisterAnimation(card, Anim("continuetable", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1},
                                 0.35f, 0, Ease::OutBack, false));
    Title("continue-title", card, {0, 450}, {800, 120}, "CONTINUE?", 96);
    offer.ScoreText = &Label("continue-score", &card, {0, 345}, {800, 80}, "Score : 0", 60);
    AddImage(Node("continue-ring", &card, {0, 120}, {340, 340}), PlainArt::Disc(Color::Hex(0x1b1030)));
    Object& circle = Node("CirlerClock", &card, {0, 120}, {320, 320});
    // The clock is 320 wide on a 340 disc with the same centre, which leaves a dark rim of 10 all
    // round. The radial fill lets it be drawn as a shrinking wedge.
    Image& circleImg = AddImage(circle, PlainArt::Disc(Color::Hex(0x48dbfb)));
    circleImg.fillMethod = FillMethod::Radial360;
    offer.CirlerClock = &circle;
    offer.Clocktext = &Title("continue-number", card, {0, 120}, {300, 200}, "15", 150);
    offer.WatchBTN = &TextButton("watch", card, {0, -140}, {520, 140}, "WATCH VIDEO", 60, kGreen, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->DeleteCollum();
    });

    // The button's own text is empty because caption, icon and price are separate children. They
    // span x from -230 to 245, inside the button's half width of 260, so a longer price has little
    // room to grow.
    Object& diamonds =
        TextButton("continue-diamonds", card, {0, -290}, {520, 120}, "", 56, Color::Hex(0x2e86de), [] {
            if (ContinuePanel::instance) ContinuePanel::instance->ContinueForDiamonds();
        });
    Label("continue-diamonds-caption", &diamonds, {-80, 0}, {300, 100}, "CONTINUE", 52).font = "bold";
    AddImage(Node("continue-diamonds-icon", &diamonds, {110, 0}, {64, 64}), Art::Diamond());
    offer.DiamondsPrice = &Label("continue-diamonds-price", &diamonds, {190, 0}, {110, 100}, "100", 52);
    offer.DiamondsPrice->font = "bold";
    // Hidden at first; the panel gets the button through DiamondsBTN.
    diamonds.SetActive(false);
    offer.DiamondsBTN = &diamonds;

    Object& restart = Node("RestartBTN", &card, {0, -445}, {360, 100});
    AddImage(restart, PlainArt::RoundedRect({360, 100}, kGrey, 0.45f), true);
    Label("restart-label", &restart, {0, 0}, {340, 90}, "NO, THANKS", 46);
    AddButton(restart, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->Restart();
    });
    offer.RestartBTN = &restart;
    m.root->SetActive(false);

    // Only the root pointer is captured, since the Modal itself is a local that ends with this
    // function.
    Object* root = m.root;
    s.wire.push_back([root](Gamecontroll& game) { game._ContinuePanel = root; });
    // activeInHierarchy also counts the parents, so the panel is reported as closed when something
    // above it is switched off.
    Dump::AddPanel("continue", [] {
        return ContinuePanel::instance && ContinuePanel::instance->gameObject().activeInHierarchy();
    });
    // Without a panel the result is an empty object; with a panel but no text set, the field is an
    // empty string.
    Dump::AddMember("continue", [] {
        nlohmann::ordered_json offer = nlohmann::ordered_json::object();
        if (auto* c = ContinuePanel::instance.get()) {
            offer["Clocktext"] = c->Clocktext ? c->Clocktext->text : "";
            offer["ScoreText"] = c->ScoreText ? c->ScoreText->text : "";
        }
        return offer;
    });
}
}  // namespace Layout
