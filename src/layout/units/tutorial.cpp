// The first launch's walkthrough and the skill claim popups.
//
// Each of the five hints dims the screen around its target and puts a button over the target's
// whole tap area (a column, or the deal button); taps anywhere else do nothing while it is up. The
// hints, and above them the claim popups, lie under every other panel, so the pause panel still
// covers them. The fourth hint's button passes column 4: the 3 lifted from column 2 goes onto the
// other 3.
//
// Controls: tut-1 ... tut-5 (the hints' buttons; tut-deal is the fifth's highlight over the deal
// button, so a tap there is the fifth hint's button), claim-1, claim-2.
// Dump: tutorial ({"hint": 0..5, "claim": 0..2}).
#include <string>

#include "board/gamecontroll.h"
#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/settings_art.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/tutorialpanel.h"

namespace Layout {
namespace {
struct Target {
    Vec2 pos, size;  // the tap area the hint's button covers
};

constexpr float kColumnHoleTop = 520;  // above the column: the lifted ball waits there
Target ColumnTarget(int k) {
    float bottom = kColumnY - kColumnSize.y / 2 - 10;
    return {{kColumnX[k], (bottom + kColumnHoleTop) / 2}, {kColumnSize.x + 14, kColumnHoleTop - bottom}};
}
constexpr Target kDealTarget{{0, -770}, {440, 150}};
// The column hints' message sits in the band between the columns' hole and the hud's row of
// buttons, covering neither.
constexpr Vec2 kMessageSize{980, 104};
constexpr float kBandMessageY = (kColumnHoleTop + 636) / 2;

// One hint: the dimmed screen with a hole over the target, the target's button, the message and
// a pointing hand. Returns the hint's root (hidden).
Object& MakeHint(TutorialPanel& tut, Object& parent, int n, Target t, const std::string& message,
                 float messageY, Vec2 handAt, const char* handIcon, Vec2 handAxis,
                 std::function<void()> onTap) {
    Object& hint = Node("Tut" + std::to_string(n), &parent, {0, 0}, {1080, 1920});
    hint.AddComponent<CanvasGroup>();
    AddImage(Node("tut-dim", &hint, {0, 0}, {1080, 1920}),
             PlainArt::Veil({1080, 1920}, Color::Hex(0x120a24, 0.6f), {t.pos, t.size}), true);
    Object& button = Node("tut-" + std::to_string(n), &hint, t.pos, t.size);
    AddImage(button, SettingsArt::Highlight(t.size), true);
    AddButton(button, std::move(onTap), false);

    Object& card = Node("tut-message-" + std::to_string(n), &hint, {0, messageY}, kMessageSize);
    AddImage(card, PlainArt::RoundedRect(kMessageSize, kCardFill, 0.3f, kGold, 6));
    Label("tut-text-" + std::to_string(n), &card, {0, 0}, {940, kMessageSize.y - 16}, message, 52).font =
        "bold";

    Object& anchor = Node("tut-hand-" + std::to_string(n), &hint, handAt, {130, 130});
    Object& hand = Node("tut-hand-icon-" + std::to_string(n), &anchor, {0, 0}, {130, 130});
    AddImage(hand, SettingsArt::Icon(handIcon));
    tut.hands[static_cast<size_t>(n - 1)] = &hand;
    tut.handAxis[static_cast<size_t>(n - 1)] = handAxis;
    hint.SetActive(false);
    return hint;
}

Object& ClaimPopup(PlayScreen& s, int n, const std::string& what, const char* icon,
                   std::function<void()> onClaim) {
    std::string name = "ClaimItem" + std::to_string(n) + "Tab";
    Modal m = ModalCard(name, *s.modal, {0, 60}, {820, 820}, kGold, 0.6f);
    Object& card = *m.card;
    Title("claim-title-" + std::to_string(n), card, {0, 300}, {760, 110}, "NEW SKILL!", 84);
    Object& disc = Node("claim-icon-" + std::to_string(n), &card, {0, 90}, {240, 240});
    AddImage(disc, PlainArt::Disc(Color::Hex(0x6c5ce7)));
    AddImage(Node("claim-icon-picture-" + std::to_string(n), &disc, {0, 0}, {150, 150}),
             SettingsArt::Icon(icon));
    Label("claim-text-" + std::to_string(n), &card, {0, -110}, {760, 120}, what, 50, kCaption);
    TextButton("claim-" + std::to_string(n), card, {0, -290}, {420, 130}, "CLAIM", 62, kGreen,
               std::move(onClaim));
    RegisterAnimation(card, Anim(name, UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1}, 0.35f, 0,
                                 Ease::OutBack, false));
    m.root->SetActive(false);
    return *m.root;
}
}  // namespace

void BuildTutorial(PlayScreen& s) {
    Object& tutObj = NewObject("TutorialPanel", s.modal);
    tutObj.SetAsFirstSibling();  // every panel covers the hints
    auto& tut = tutObj.AddComponent<TutorialPanel>();
    Ref<TutorialPanel> ref(&tut);
    auto step = [ref](void (TutorialPanel::*fn)()) {
        return [ref, fn] {
            if (ref) (ref.get()->*fn)();
        };
    };
    constexpr Vec2 kDown{0, 1};
    const float handY = 230;
    tut.Tut1 =
        &MakeHint(tut, tutObj, 1, ColumnTarget(0), "Tap this column to lift its top ball", kBandMessageY,
                  {kColumnX[0], handY}, "1f447", kDown, step(&TutorialPanel::ChoiseBall1));
    tut.Tut2 = &MakeHint(tut, tutObj, 2, ColumnTarget(1), "Drop it on the other 1: they merge", kBandMessageY,
                         {kColumnX[1], handY}, "1f447", kDown, step(&TutorialPanel::ChoiseBall2));
    tut.Tut3 = &MakeHint(tut, tutObj, 3, ColumnTarget(2), "Now lift the 3", kBandMessageY,
                         {kColumnX[2], handY}, "1f447", kDown, step(&TutorialPanel::ChoiseBall3));
    tut.Tut4 = &MakeHint(tut, tutObj, 4, ColumnTarget(4), "Drop it on the other 3", kBandMessageY,
                         {kColumnX[4], handY}, "1f447", kDown, [ref] {
                             if (ref) ref->ChoiseBall4(4);
                         });
    tut.Tut5 = &MakeHint(tut, tutObj, 5, kDealTarget, "Tap DEAL for new balls", -380, {-290, -770}, "1f449",
                         {1, 0}, step(&TutorialPanel::ChoiseBall5));
    // (Its hand points from the left: the leaderboard control stands right of the deal button.)
    // The fifth button also answers to the deal button's own hint name.
    Object& dealMark = Node("tut-deal", tut.Tut5->FindChild("tut-5"), {0, 0}, kDealTarget.size);
    (void)dealMark;
    // The first hint's message comes in as the opening board finishes falling.
    Object* firstMessage = tut.Tut1->FindChild("tut-message-1");
    firstMessage->AddComponent<CanvasGroup>();
    RegisterAnimation(*firstMessage, Anim("turntab", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.5f,
                                          1.2f, Ease::OutQuad, false));

    tut.ClaimItem1Tab =
        &ClaimPopup(s, 1, "Empty the tallest column", "1f9f9", step(&TutorialPanel::ClaimItem1));
    tut.ClaimItem2Tab =
        &ClaimPopup(s, 2, "Take two balls off every column", "1f4a5", step(&TutorialPanel::ClaimItem2));
    // Just above the hints and under every other panel: a congratulation, the continue offer or the
    // pause panel arriving while a claim waits comes in front of it.
    tut.ClaimItem1Tab->SetSiblingIndex(tutObj.SiblingIndex() + 1);
    tut.ClaimItem2Tab->SetSiblingIndex(tutObj.SiblingIndex() + 2);

    Object& hand = Node("Hand", s.band, {kColumnX[0], 0}, {120, 120});
    AddImage(hand, PlainArt::Disc(Color::Hex(0xffffff, 0.8f)));
    hand.SetActive(false);
    s.wire.push_back([&hand](Gamecontroll& game) { game.Hand = &hand; });

    Dump::AddMember("tutorial", [] {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        TutorialPanel* t = TutorialPanel::instance.get();
        j["hint"] = t ? t->HintShown() : 0;
        j["claim"] = t ? t->ClaimShown() : 0;
        return j;
    });
}
}  // namespace Layout
