// The single facade through which the game reaches advertising, analytics and community services.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"
#include "platform/signal.h"

namespace KorvanePlay::Bridge {

class BridgeController : public Component {
  public:
    static Ref<BridgeController> instance;
    using Action = std::function<void()>;

    int levelconditional() const;
    void levelconditional(int v) { Prefs::SetInt("levelconditional", v); }

    // Keypad Enter clears the whole store; only when the game was started with --debug-keys.
    static bool& debugKeys();

    void Awake() override;
    void Update() override;

    void TrackingDataGame(const std::string& index);
    bool ShowIntersitialAd(Action onClosed);
    bool ShowRewardedAd(Action onRewarded, Action onClosed);
    // Whether a rewarded video could be shown now (offers that need one ask first).
    bool IsRewardedAdAvailable();
    void ShowBannerAd();
    void HideBannerAD();

    void RateGame(Action onRateRewarded);
    void Moregames();
    void ShareGame(Action onShareRewarded);
    void ShowFacebook(Action onOpenFBRewarded);
    void ShowInstagram(Action onInstaRewarded);
    void ShowTwitter(Action onTwitterRewarded);

    // Announces leaderBoardRequested: the game-over and settings panels open the leaderboard here.
    void ShowLeaderBoard();
    static inline Signal<> leaderBoardRequested;
    void ShowWebsite();
    void CheckTutComplete(bool value);
    void PublishHighScore(int score);
};

}  // namespace KorvanePlay::Bridge
