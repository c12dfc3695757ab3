// The first-run hint in the band and the tutorial's pointing hand.
#include "board/gamecontroll.h"
#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "screens/tutorialpanel.h"

namespace Layout {
void BuildTutorial(PlayScreen& s) {
    Object& tutObj = NewObject("TutorialPanel", s.band);
    auto& tutorial = tutObj.AddComponent<TutorialPanel>();
    Object& tut1 = Node("Tut1", &tutObj, {0, 560}, {900, 110});
    AddText(tut1, "Tap a column to lift its top ball", 50);
    tut1.SetActive(false);
    tutorial.Tut1 = &tut1;
    RegisterAnimation(tut1, Anim("turntab", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.5f, 1.2f));
    Object& hand = Node("Hand", s.band, {kColumnX[0], 0}, {120, 120});
    AddImage(hand, PlainArt::Disc(Color::Hex(0xffffff, 0.8f)));
    hand.SetActive(false);
    s.wire.push_back([&hand](Gamecontroll& game) { game.Hand = &hand; });
}
}  // namespace Layout
