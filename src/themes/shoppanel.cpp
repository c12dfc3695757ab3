/*
 * Runs a timed free reward, pays for rewarded videos, and shows or hides the shop over whatever it
 * was opened from. The saved claim time decides the reward's state: SecondsLeft works from it,
 * NewTurn turns the result into what is shown, and Countdown repeats that check once a second
 * until the period ends. A claim passes NewTurn, then the video, then storage, and only then the
 * display. The two ShopIn flags are set on opening and read on closing, and the controller's
 * _CheckADS is raised around each advertisement.
 */
#include "themes/shoppanel.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "platform/log.h"
#include "platform/scrollview.h"
#include "player/diamonmanager.h"
#include "services/bridgecontroller.h"
#include "themes/itemshop.h"
#include "themes/settingpanel.h"

using KorvanePlay::Bridge::BridgeController;

Ref<ShopPanel> ShopPanel::instance;

namespace {
int64_t Seconds(Clock::TimePoint t) {
    return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

void SetCheckAds(bool value) {
    if (Gamecontroll::instance) Gamecontroll::instance->_CheckADS = value;
}

// The claim as an older store has it: the last moment before `now` with that day of the year and
// time of day (this year or the one before).
std::optional<int64_t> FromDayAndTime(int day, int secondOfDay, int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    // This year is tried first. With now on day 10 and a stored day 360, this year's date lies
    // ahead, so last year's is returned.
    for (int year : {local.tm_year, local.tm_year - 1}) {
        std::tm tm{};
        tm.tm_year = year;
        tm.tm_mday = day;  // the 200th of January is the 200th day of the year
        tm.tm_hour = secondOfDay / 3600;
        tm.tm_min = secondOfDay / 60 % 60;
        tm.tm_sec = secondOfDay % 60;
        // Minus one lets mktime work out whether daylight saving applied on that date.
        tm.tm_isdst = -1;
        std::time_t when = std::mktime(&tm);
        // mktime carries day 366 of a 365-day year over to 1 January, where tm_yday + 1 is 1 and
        // no longer equals the day asked for.
        if (when == static_cast<std::time_t>(-1) || tm.tm_yday + 1 != day) continue;  // no day 366 that year
        if (when <= t) return static_cast<int64_t>(when);
    }
    return std::nullopt;
}
}  // namespace

void ShopPanel::RaiseVideoCounter() {
    // Stops at the cap: 4 becomes 5, and 5 stays 5.
    if (watchvideovalue() <= kMaxVideos - 1) watchvideovalue(watchvideovalue() + 1);
}

std::optional<int64_t> ShopPanel::LastClaim(const Clock& clock) {
    const std::string text = Prefs::GetString(kClaimKey);
    if (!text.empty()) {
        int64_t v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text has to be the number. "12x" parses as 12 but leaves `end` before the x,
        // so it falls through to the older day and time keys.
        if (ec == std::errc() && end == text.data() + text.size()) return v;
        LogWarning("shop: the free reward's claim time \"" + text +
                   "\" is not a number; using its day and time");
    }
    const int day = Prefs::GetInt(kDayKey);
    if (day == 0) return std::nullopt;  // never claimed
    const int second = Prefs::GetInt(kTimeKey);
    if (day < 1 || day > 366 || second < 0 || second >= 86400) {
        LogWarning("shop: the free reward's claim day " + std::to_string(day) + " and time " +
                   std::to_string(second) + " are out of range; the reward is available");
        return std::nullopt;
    }
    return FromDayAndTime(day, second, Seconds(clock.Now()));
}

int64_t ShopPanel::SecondsLeft() const {
    const int64_t now = Seconds(RT().clock().Now());
    std::optional<int64_t> claim = LastClaim(RT().clock());
    // No claim gives the same sign as an expired one, so callers need only test for a negative
    // number.
    if (!claim) return -1;
    if (*claim > now) {
        // The clock went back: the reward must not stay locked for longer than a period from now.
        Prefs::SetString(kClaimKey, std::to_string(now));
        claim = now;
    }
    // With a claim at 10000 and now at 12000, 10000 + 7200 - 12000 leaves 5200 seconds. At 17200
    // the result is 0, which still counts as claimed; at 17201 it is -1 and the reward is free.
    return *claim + int64_t{timecorrect} * 3600 - now;
}

void ShopPanel::RecordClaim() {
    const Clock& clock = RT().clock();
    Prefs::SetInt(kDayKey, clock.DayOfYear());
    Prefs::SetInt(kTimeKey, clock.SecondsOfDay());
    Prefs::SetString(kClaimKey, std::to_string(Seconds(clock.Now())));
}

std::string ShopPanel::FormatCountdown(int64_t seconds) {
    // The second modulo brings a negative remainder back into the day: -1 becomes 86399, shown as
    // 23:59:59. An ordinary 5200 is shown as 01:26:40.
    int64_t s = ((seconds % 86400) + 86400) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return buf;
}

// This is more than a query: on success it also changes the display and stops the panel's
// routines, so a caller that claims the reward must start the countdown again.
bool ShopPanel::NewTurn() {
    // Strictly more than the period: at exactly two hours it is still claimed.
    if (SecondsLeft() >= 0) return false;
    ShowAvailable();
    return true;
}

void ShopPanel::ShowAvailable() {
    if (Videoicon) Videoicon->SetActive(true);
    if (Get250diamonBTN) Get250diamonBTN->interactable = true;
    // Ends every countdown of this panel at once, however many RuntimeWatchVideo has added.
    RT().routines.StopAll(this);
    if (TimeTextwatchvideoday) {
        TimeTextwatchvideoday->gameObject().SetActive(false);
        if (auto* back = TimeTextwatchvideoday->gameObject().GetComponentInParent<Image>())
            back->color = OfftimeText;
    }
    if (watchvideoday) watchvideoday->text = kLabelAvailable;
}

void ShopPanel::ShowClaimed() {
    if (Get250diamonBTN) Get250diamonBTN->interactable = false;
    if (watchvideoday) watchvideoday->text = kLabelWatched;
    if (Videoicon) Videoicon->SetActive(false);
    if (TimeTextwatchvideoday) {
        TimeTextwatchvideoday->gameObject().SetActive(true);
        if (auto* back = TimeTextwatchvideoday->gameObject().GetComponentInParent<Image>())
            back->color = OntimeText;
        TimeTextwatchvideoday->text = FormatCountdown(SecondsLeft());
    }
}

void ShopPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.shopOpen.Add(*this, [this] { return inactive; });
    // Every rewarded video paid out elsewhere in the game counts towards the video themes too.
    ev.rewardedVideoPaid.Connect(*this, [] { RaiseVideoCounter(); });
    // The first check is made here so that the button and labels agree with the stored claim
    // before Start begins the countdown.
    if (!NewTurn()) ShowClaimed();
}

void ShopPanel::Start() {
    RT().routines.Start(this, Countdown());
}

void ShopPanel::Update() {
    // The diamond table shows the counter's number, counting with it.
    if (balanceText && DiamonManager::instance && DiamonManager::instance->diamonText)
        balanceText->text = DiamonManager::instance->diamonText->text;
}

Routine ShopPanel::Countdown() {
    while (true) {
        // The check shows the available state and stops this routine when the period is over.
        if (NewTurn()) co_return;
        if (TimeTextwatchvideoday) TimeTextwatchvideoday->text = FormatCountdown(SecondsLeft());
        co_await WaitSeconds(1);
    }
}

void ShopPanel::RuntimeWatchVideo() {
    RT().routines.Start(this, Countdown());
}

void ShopPanel::CheckVideoItems() {
    for (ItemShop* item : ItemShop::OnScreen())
        if (item->type == ItemShop::Type::video) item->CheckStatusThemeDog();
}

void ShopPanel::AskRewardedVideo(std::function<void()> pay) {
    SetCheckAds(true);
    // `pay` runs before the flag is lowered and the event is sent, so the payment is already made
    // when either is seen.
    auto rewarded = [pay = std::move(pay)] {
        if (pay) pay();
        SetCheckAds(false);
        if (BridgeController::instance) BridgeController::instance->TrackingDataGame("Reward");
    };
    auto closed = [] { SetCheckAds(false); };
    if (BridgeController::instance)
        BridgeController::instance->ShowRewardedAd(rewarded, closed);
    else
        closed();
}

void ShopPanel::WatchvideoGet250diamon() {
    // The period is checked again at the press, so a claim made too early asks for no video.
    if (!NewTurn()) return;
    // The panel may be gone when the video ends. The payment below does not use it, so the reward
    // is stored regardless; only the display steps need the panel.
    Ref<ShopPanel> self(this);
    AskRewardedVideo([self] {
        // The counter, the claim and the diamonds land together.
        Prefs::Atomically([] {
            RaiseVideoCounter();
            RecordClaim();
            if (DiamonManager::instance)
                DiamonManager::instance->DiamonAdd(kReward);
            else
                Prefs::SetFloat(DiamonManager::kKey, Prefs::GetFloat(DiamonManager::kKey) + kReward);
        });
        if (!self) return;
        self->ShowClaimed();
        // The NewTurn call that allowed this claim stopped the earlier countdown, so a new one has
        // to be started for the new period.
        self->RuntimeWatchVideo();
        self->CheckVideoItems();
    });
}

void ShopPanel::OpenShop() {
    CheckVideoItems();
    RestartAnimation("shop");
    inactive = true;
    if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(false);
    // The game-over mark is tested first, so it wins if both are set. With neither set, nothing is
    // hidden.
    if (ShopInGameOver) {
        PlayAnimationBackwards("gameover");
        PlayAnimationBackwards("choisestyle");
    } else if (ShopInPause) {
        if (SettingPanel::instance) SettingPanel::instance->OnSetting(false);
    }
}

bool ShopPanel::OpensFrom(Opener from) {
    if (from != Opener::PauseMenu) return true;
    const Gamecontroll* g = Gamecontroll::instance.get();
    // The offer counts only while it is visible in the hierarchy. A missing controller or panel
    // means there is no offer.
    const bool offer = g && g->_ContinuePanel && g->_ContinuePanel->activeInHierarchy();
    return !offer && !BoardEvents::Get().countdownActive.Any();
}

void ShopPanel::OpenShop(Opener from) {
    if (!OpensFrom(from)) return;
    // Both marks are rewritten on each such opening. Opener::Game clears both, so closing then
    // leads back to the board.
    ShopInPause = from == Opener::PauseMenu;
    ShopInGameOver = from == Opener::GameOver;
    OpenShop();
}

void ShopPanel::CloseShop() {
    SetCheckAds(true);
    Ref<ShopPanel> self(this);
    // The work sits in a callback because the advertisement ends later; without a bridge the same
    // callback runs at once.
    auto closed = [self] {
        if (!self) return;
        ShopPanel& s = *self;
        PlayAnimationBackwards("shop");
        s.inactive = false;
        if (Gamecontroll::instance) Gamecontroll::instance->ChangeColor(true);
        if (s.ShopInGameOver)
            RestartAnimation("gameover");
        else if (s.ShopInPause && SettingPanel::instance)
            SettingPanel::instance->OnSetting(true);
        else if (Gamecontroll::instance)
            Gamecontroll::instance->StartCheckLost();  // a column a deal filled meanwhile
        SetCheckAds(false);
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowIntersitialAd(closed);
    else
        closed();
}

void ShopPanel::OpenThemmeTable() {
    if (ThemmeContent) ThemmeContent->SetActive(true);
    if (DiamonContent) DiamonContent->SetActive(false);
    if (scrollview) scrollview->SetContent(ThemmeContent);
    LightTabs();
}

void ShopPanel::OpenDiamonTable() {
    if (DiamonContent) DiamonContent->SetActive(true);
    if (ThemmeContent) ThemmeContent->SetActive(false);
    if (scrollview) scrollview->SetContent(DiamonContent);
    LightTabs();
}

// Reads which table is active, so it has to be called after the tables have been switched.
void ShopPanel::LightTabs() {
    constexpr float kDim = 0.5f;
    bool themes = themeTableShown();
    if (themesTab) themesTab->alpha = themes ? 1 : kDim;
    if (diamondsTab) diamondsTab->alpha = themes ? kDim : 1;
}

bool ShopPanel::themeTableShown() const {
    return ThemmeContent && ThemmeContent->activeSelf();
}
