#include "layout/ads_layout.h"

#include "board/boardevents.h"
#include "platform/ads.h"
#include "platform/dumpregistry.h"
#include "platform/services.h"
#include "services/bridgecontroller.h"
#include "services/ironcontroller.h"

namespace Layout {

void BuildAdvertising(Object* host) {
    using KorvanePlayMobileAds::IronController;
    if (IronController::instance) return;
    Object& o = host ? *host : NewObject("IronController");
    RT().scene.DontDestroyOnLoad(o);
    Ads::Sdk* sdk = Services::Current().Advertising(o);
    // The same object holds both, so the SDK never outlives the controller listening to it.
    IronController& iron = o.AddComponent<IronController>();
    iron.sdk = sdk;
    // The board lives above the services, so the layout tells the controller when a game ends.
    BoardEvents::Get().gameOver.Connect(iron, [&iron] { iron.gameEndedThisRun = true; });

    // The advertisement on screen, if any.
    Dump::AddMember("ad", [] {
        IronController* iron = IronController::instance.get();
        Ads::Sdk* s = iron ? iron->sdk : nullptr;
        return (s && s->Showing() != Ads::Kind::None) ? nlohmann::ordered_json(Ads::KindName(s->Showing()))
                                                      : nlohmann::ordered_json(nullptr);
    });
    Dump::AddMember("ads", [] {
        nlohmann::ordered_json j;
        IronController* iron = IronController::instance.get();
        Ads::Sdk* s = iron ? iron->sdk : nullptr;
        if (s && s->Showing() != Ads::Kind::None)
            j["showing"] = Ads::KindName(s->Showing());
        else
            j["showing"] = nullptr;
        j["banner"] = s && s->BannerShown();
        j["interstitialReady"] = s && s->IsInterstitialReady();
        j["rewardedReady"] = s && s->IsRewardedVideoAvailable();
        return j;
    });
}

}  // namespace Layout
