// The community links: the share button beside the pause button (it shares a screenshot of the
// board), and the maker's pages in the settings panel.
//
// Controls: share, facebook, instagram, moregames.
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
}  // namespace

void BuildCommunity(PlayScreen& s) {
    IconButton("share", *s.hud, {325, 690}, 110, Color::Hex(0x1b1030, 0.6f), Emoji("1f4f8", 64), "",
               [] { Bridge(&BridgeController::ShareGame); });

    // The row rides the settings panel's view, so it slides in and out with it.
    Object* view = s.modal->FindChild("setting-view");
    if (!view) {
        LogWarning("layout: no settings view for the community links");
        return;
    }
    Label("community-caption", view, {0, 150}, {800, 60}, "FOLLOW US", 44, kCaption);
    constexpr float kSize = 130, kGap = 190;
    IconButton("facebook", *view, {-kGap, 40}, kSize, Color::Hex(0x1877f2), nullptr, "f",
               [] { Bridge(&BridgeController::ShowFacebook); });
    IconButton("instagram", *view, {0, 40}, kSize, Color::Hex(0xc13584), Emoji("1f4f7", kSize), "",
               [] { Bridge(&BridgeController::ShowInstagram); });
    IconButton("moregames", *view, {kGap, 40}, kSize, kGreen, Emoji("1f3ae", kSize), "", [] {
        if (BridgeController::instance) BridgeController::instance->Moregames();
    });
}
}  // namespace Layout
