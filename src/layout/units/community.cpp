// The community links: the share button beside the leaderboard's (it shares a screenshot of the
// board), and the maker's pages on the settings card's title line.
//
// Controls: share, facebook, instagram, moregames.
#include "layout/plainart.h"
#include "layout/services_widgets.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/log.h"
#include "services/bridgecontroller.h"

namespace Layout {
namespace {
using KorvanePlay::Bridge::BridgeController;
void Bridge(void (BridgeController::*call)(BridgeController::Action)) {
    if (BridgeController::instance) (BridgeController::instance.get()->*call)(nullptr);
}

// The share button on the play screen, its pictures made once.
constexpr float kShareSize = 110;
SpriteRef ShareBack() {
    static const SpriteRef back = PlainArt::Disc(Color::Hex(0x1b1030, 0.6f));
    return back;
}
SpriteRef ShareIcon() {
    static const SpriteRef camera = Emoji("1f4f8", 64);
    return camera;
}
}  // namespace

void BuildCommunity(PlayScreen& s) {
    // Under the board, the leaderboard's mirror: the row above is the skills'.
    IconButton("share", *s.hud, {-282, -770}, kShareSize, ShareBack(), ShareIcon(), "",
               [] { Bridge(&BridgeController::ShareGame); });

    // On the settings card's title line, beside the title: they slide in and out with it.
    Object* card = s.modal->FindChild("setting-card");
    if (!card) {
        LogWarning("layout: no settings card for the community links");
        return;
    }
    constexpr float kSize = 84, kY = 530;  // under the shop button in the corner
    IconButton("facebook", *card, {-395, kY}, kSize, PlainArt::Disc(Color::Hex(0x1877f2)), nullptr, "f",
               [] { Bridge(&BridgeController::ShowFacebook); });
    IconButton("instagram", *card, {-297, kY}, kSize, PlainArt::Disc(Color::Hex(0xc13584)),
               Emoji("1f4f7", kSize), "", [] { Bridge(&BridgeController::ShowInstagram); });
    IconButton("moregames", *card, {346, kY}, kSize, PlainArt::Disc(kGreen), Emoji("1f3ae", kSize), "", [] {
        if (BridgeController::instance) BridgeController::instance->Moregames();
    });
}

void AheadCommunity(FirstFrame& ahead) {
    ahead.pictures.push_back({ShareBack(), {kShareSize, kShareSize}});
    ahead.pictures.push_back({ShareIcon(), {kShareSize * kIconShare, kShareSize * kIconShare}});
}
}  // namespace Layout
