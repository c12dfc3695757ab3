// The skill 3 offer: a rewarded video grants one more use of the skill.
//
// Controls: getitem-watch (the video), getitem-close. Dump panels: getitem.
#include "layout/plainart.h"
#include "layout/skills_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "skills/getitempopup.h"
#include "skills/itemcontroller.h"

namespace Layout {
void BuildGetItem(PlayScreen& s) {
    Modal m = ModalCard("getitem", *s.modal, {0, 80}, {820, 780});
    Object& card = *m.card;
    // The popup is reached through GetItemPopup::instance, so unlike the continue panel it leaves
    // nothing in s.wire for the game controller.
    m.root->AddComponent<GetItemPopup>();
    RegisterAnimation(card, Anim("getitempopup", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1},
                                 0.35f, 0, Ease::OutBack, false));
    Title("getitem-title", card, {0, 270}, {700, 120}, "ONE MORE?", 90);
    Object& icon = Node("getitem-icon", &card, {0, 60}, {240, 240});
    AddImage(icon, PlainArt::Disc(Color::Hex(0x1b1030)));
    // The picture is requested at 170, the size of its node, and centred on the 240 disc, which
    // leaves 35 on each side.
    AddImage(Node("getitem-icon-picture", &icon, {0, 0}, {170, 170}), SkillsLayout::Icon(3, 170));
    Label("getitem-text", &card, {0, -120}, {760, 80}, "Watch a video to use it again", 46, kCaption);
    // The tap goes straight to the skills' controller and does not itself close the popup; only
    // the close button below calls Close.
    TextButton("getitem-watch", card, {0, -260}, {520, 140}, "WATCH VIDEO", 60, kGreen, [] {
        if (Itemcontroller::instance) Itemcontroller::instance->AddSkill3();
    });
    CloseButton("getitem-close", card, [] {
        if (GetItemPopup::instance) GetItemPopup::instance->Close();
    });
    // Hidden once it is fully built, so the offer is not on screen when play starts.
    m.root->SetActive(false);

    // Asks the popup itself through Shown instead of reading the object's active state.
    Dump::AddPanel("getitem", [] { return GetItemPopup::instance && GetItemPopup::instance->Shown(); });
}
}  // namespace Layout
