// The share panel, this desktop's share sheet: the screenshot, copy the link, save the picture in
// the pictures folder, post on the social network.
//
// Controls: share-close, share-copy, share-save, share-post. Dump panels: share (the dump's
// `shared` member is the community controller's).
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "services/sharepanel.h"

namespace Layout {
void BuildShare(PlayScreen& s) {
    using KorvanePlayMobileAds::SharePanel;
    Modal m = ModalCard("share", *s.modal, {0, 50}, {860, 1560}, kGold);
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<SharePanel>();
    Title("share-title", card, {0, 670}, {700, 110}, "SHARE", 84);
    // The screenshot's place; the panel fits the picture and its frame to the screen's proportions.
    constexpr Vec2 kShot{522, 928};
    Object& frame = Node("share-frame", &card, {0, 90}, {kShot.x + 16, kShot.y + 16});
    AddImage(frame, SolidSprite({kShot.x + 16, kShot.y + 16}, Color::Hex(0xffffff, 0.9f)));
    panel.frame = &frame;
    Object& shot = Node("share-picture", &card, {0, 90}, kShot);
    panel.picture = &AddImage(shot, nullptr);
    panel.status = &Label("share-status", &card, {0, -450}, {800, 70}, "", 42, kCaption);
    auto call = [](void (SharePanel::*fn)()) {
        return [fn] {
            if (SharePanel::instance) (SharePanel::instance.get()->*fn)();
        };
    };
    TextButton("share-copy", card, {-270, -600}, {250, 130}, "COPY LINK", 42, Color::Hex(0x48dbfb),
               call(&SharePanel::CopyLink));
    TextButton("share-save", card, {0, -600}, {250, 130}, "SAVE", 48, kGreen, call(&SharePanel::SavePicture));
    TextButton("share-post", card, {270, -600}, {250, 130}, "POST", 48, Color::Hex(0x1877f2),
               call(&SharePanel::PostLink));
    CloseButton("share-close", card, call(&SharePanel::Close));
    m.root->SetActive(false);

    Dump::AddPanel("share", [] { return SharePanel::instance && SharePanel::instance->Shown(); });
}
}  // namespace Layout
