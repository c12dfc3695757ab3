// The shop: the theme table (the ItemShop items) and the diamond table in one scroll view, and a
// free reward of 250 diamonds for a rewarded video once every two hours, with its countdown.
//
// The reward's period is decided from the claim's absolute time ("timecorectepoch", seconds since
// the epoch as decimal text: a 32-bit integer would run out in 2038): it can be claimed again once
// more than two hours have passed, whatever the day. A clock set back before the claim counts the
// two hours from now instead. The day of the year and the time of day of the claim
// ("daycorect", "timecorectsecond") are still written, and stores that have only those are read
// from them (the last such day and time of day before now).
//
// The shop also owns the video counter "themmechoshop" (rewarded videos paid out, 0 to 5) that
// unlocks video themes, and hides the game-over panel or the settings panel it opens over.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime.h"

class ScrollView;

class ShopPanel : public Component {
  public:
    static Ref<ShopPanel> instance;

    Object* ThemmeContent = nullptr;
    Object* DiamonContent = nullptr;
    ScrollView* scrollview = nullptr;
    bool ShopInGameOver = false;
    bool ShopInPause = false;
    Button* Get250diamonBTN = nullptr;
    Text* watchvideoday = nullptr;
    // The countdown text; it sits inside an image tinted by the reward's state.
    Text* TimeTextwatchvideoday = nullptr;
    Color OntimeText, OfftimeText;
    Object* Videoicon = nullptr;
    // True while the shop is open.
    bool inactive = false;
    int timecorrect = 2;  // hours between two free rewards

    // The two tables' tabs (the shown one is lit) and the diamond table's balance (layout data).
    CanvasGroup* themesTab = nullptr;
    CanvasGroup* diamondsTab = nullptr;
    Text* balanceText = nullptr;

    static constexpr int kReward = 250;
    static constexpr int kMaxVideos = 5;
    static constexpr const char* kLabelAvailable = "1 FREE/2HOUR";
    static constexpr const char* kLabelWatched = "watched";
    static constexpr const char* kDayKey = "daycorect";
    static constexpr const char* kTimeKey = "timecorectsecond";
    static constexpr const char* kClaimKey = "timecorectepoch";
    static constexpr const char* kVideoKey = "themmechoshop";

    // The video counter.
    static int watchvideovalue() { return Prefs::GetInt(kVideoKey); }
    static void watchvideovalue(int v) { Prefs::SetInt(kVideoKey, v); }
    // Every paid-out rewarded video counts, up to 5.
    static void RaiseVideoCounter();
    // Asks for a rewarded video with the game controller's _CheckADS set until it ends; when the
    // reward is granted `pay` runs and the "Reward" event is sent.
    static void AskRewardedVideo(std::function<void()> pay);

    // The period check: true (and the available state shown) once the reward can be claimed.
    bool NewTurn();
    // Records a claim made now: its time of day, day of the year and absolute time.
    static void RecordClaim();
    // Seconds until the reward can be claimed again; negative when it can be now. A last claim in
    // the future (the clock was set back) is moved to now.
    int64_t SecondsLeft() const;
    // The last claim in seconds since the epoch, if there was one.
    static std::optional<int64_t> LastClaim(const Clock& clock);
    // "HH:mm:ss" of a number of seconds (within a day).
    static std::string FormatCountdown(int64_t seconds);

    void Awake() override;
    void Start() override;
    void Update() override;

    void OpenShop();
    // Which control opened the shop decides where closing it goes back to; a mark the pause menu or
    // the game-over panel left when it last showed must not send the player there from elsewhere.
    enum class Opener { Game, PauseMenu, GameOver };
    void OpenShop(Opener from);
    // The lose countdown and the continue offer go on under the pause menu and would run out
    // unseen under the shop: the pause menu leads to the shop only while neither runs.
    static bool OpensFrom(Opener from);
    // Closes after an interstitial advertisement (all of the closing happens when it has closed).
    void CloseShop();
    void OpenThemmeTable();
    void OpenDiamonTable();
    bool themeTableShown() const;
    void WatchvideoGet250diamon();
    // Starts one more countdown routine.
    void RuntimeWatchVideo();
    void ChangeShopInPause() { ShopInPause = false; }

  private:
    void ShowAvailable();
    void ShowClaimed();
    void CheckVideoItems();
    void LightTabs();
    Routine Countdown();
};
