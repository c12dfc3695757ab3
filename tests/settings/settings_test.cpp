// The settings (pause) panel: its switches and what they store, play and show; the panel covering
// the board; opening and closing with the interstitial and the freeze of the balls; the leaderboard
// view inside it; the rate button; and vibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/dump.h"
#include "board/ball.h"
#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/ads.h"
#include "screens/lostclock.h"
#include "support/fixture.h"
#include "themes/audiocontroll.h"
#include "themes/settingpanel.h"

namespace {
// Fetched through instance on every call rather than kept, because Start drops the session and
// makes a new one. There is no null check, so call it after a game has been started.
SettingPanel& P() {
    return *SettingPanel::instance;
}
int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}
// Lets a failed EXPECT_STREQ print a word instead of an enum number. Whatever is neither On nor
// Off reads as "none".
const char* Name(SettingPanel::Shown s) {
    switch (s) {
        case SettingPanel::Shown::On:
            return "on";
        case SettingPanel::Shown::Off:
            return "off";
        default:
            return "none";
    }
}

// A game past its first run, started from what the test stored; the panel is opened with the
// pause control.
class Settings : public GameFixture {
  protected:
    // Order matters: the old session goes before its files, and the values are written between
    // Make and StartGame, so the game finds them when it starts. Keys that are not passed stay
    // absent, which is not the same as storing "false". The closing Sounds() throws away what the
    // start played, so later counts begin from here.
    void Start(const std::vector<std::pair<std::string, std::string>>& stored) {
        session_.reset();  // each start from an empty data folder
        for (auto& e : std::filesystem::directory_iterator(dir_.path()))
            std::filesystem::remove_all(e.path());
        Make();
        MarkTutorialDone();
        for (auto& [k, v] : stored)
            rt().store().SetString(k, v);
        StartGame(3.5);
        Sounds();
    }
    // Sounds() at the end discards the click of opening, so a test counts what its own taps play.
    // A failed ASSERT leaves this helper but not the calling test.
    void Open() {
        Tap("settings");
        Wait(0.6);
        ASSERT_TRUE(P()._active);
        Sounds();
    }
    // Missing Music counts as not playing; AudioBG::instance itself has to exist.
    bool MusicPlaying() { return AudioBG::instance->Music && AudioBG::instance->Music->IsPlaying(); }
};
}  // namespace

// ---- the switches ----

TEST_F(Settings, SwitchesStorePlayAndShowByWhatIsStored) {
    using S = SettingPanel::Shown;
    // One row is one fresh start, one tap and its outcome. For "music off with sound on",
    // "true"/"false" is stored and the tap on setting-music leaves "true"/"true", shows On, clicks
    // once and has the music playing.
    struct Case {
        const char* what;
        std::optional<std::string> sound, music;  // stored before the start (nullopt: nothing)
        const char* control;
        std::string soundAfter, musicAfter;
        S shown;  // what the tapped switch shows afterwards
        bool click;
        std::optional<bool> musicPlaying;  // afterwards, when it matters
    } cases[] = {
        {"sound with nothing stored", {}, {}, "setting-sound", "", "", S::None, false, {}},
        {"music with nothing stored", {}, {}, "setting-music", "", "", S::None, false, false},
        {"sound off, then on: the click is heard",
         "false",
         "false",
         "setting-sound",
         "true",
         "false",
         S::On,
         true,
         {}},
        {"sound on, then off: silent", "true", "false", "setting-sound", "false", "false", S::Off, false, {}},
        {"music on with sound on", "true", "true", "setting-music", "true", "false", S::Off, true, false},
        {"music off with sound on", "true", "false", "setting-music", "true", "true", S::On, true, true},
        {"music on with sound off", "false", "true", "setting-music", "false", "false", S::Off, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> stored;
        // An empty optional leaves the key unwritten. The first two rows depend on this: with no
        // value stored, the tap changes nothing and the switch shows None.
        if (c.sound) stored.push_back({"soundvalue", *c.sound});
        if (c.music) stored.push_back({"musicvalue", *c.music});
        Start(stored);
        Open();
        if (c.music) {
            EXPECT_EQ(MusicPlaying(), *c.music == "true") << "the stored music plays from the start";
        }
        Tap(c.control);
        auto& store = rt().store();
        EXPECT_EQ(store.GetString("soundvalue"), c.soundAfter);
        EXPECT_EQ(store.GetString("musicvalue"), c.musicAfter);
        // Every control name other than setting-sound is read as the music switch, so a row for a
        // third switch would need a change here.
        const ::Button* sw = std::string(c.control) == "setting-sound" ? P().SoundBTN : P().MusicBTN;
        EXPECT_STREQ(Name(P().Showing(sw)), Name(c.shown));
        EXPECT_EQ(sw->gameObject().GetComponent<Image>()->color.a, c.shown == S::None ? 0 : 1)
            << "a switch with no value draws nothing rather than a blank picture";
        // The click follows the sound setting as it is after the tap: turning sound on is heard,
        // turning it off is not, and the music switch clicks only in the rows where sound is on.
        EXPECT_EQ(Count(Sounds(), "Draw"), c.click ? 1 : 0);
        // Tests whether the row states an expectation, not whether the music should play: a stored
        // false still enters and is checked.
        if (c.musicPlaying) {
            EXPECT_EQ(MusicPlaying(), *c.musicPlaying);
        }
    }
}

// The lose countdown runs on under the panel, and its siren loops until it ends: the sound switch
// silences it, and brings it back, at once; with no countdown the switch starts no siren.
TEST_F(Settings, TheSoundSwitchTakesTheCountdownsSirenWithIt) {
    Start({{"soundvalue", "true"}});
    ClearBoard();
    AudioSource* siren = AudioControll::instance->Sos;
    Open();
    // Two taps switch the sound off and on again, so the siren is checked with sound on and an
    // empty board.
    Tap("setting-sound");
    Tap("setting-sound");
    EXPECT_FALSE(siren->IsPlaying()) << "no countdown, no siren";
    Tap("setting-close");
    Wait(0.6);
    // The values run 9, 8, 7 down to 3, so no two neighbours are equal and nothing merges; the
    // column keeps all seven balls.
    for (int v = 9; v >= 3; --v) {  // a full column of seven
        PlaceBall(0, v);
        Wait(0.6);
    }
    G().StartCheckLost();
    Wait(1.5);
    ASSERT_TRUE(siren->IsPlaying());
    Open();
    Tap("setting-sound");
    EXPECT_FALSE(siren->IsPlaying()) << "switched off";
    // A second look one second later shows that the countdown, still running, does not start the
    // siren again.
    Wait(1.0);
    EXPECT_FALSE(siren->IsPlaying());
    // At least 3.1 seconds of waiting (1.5 + 0.6 + 1.0) have passed since StartCheckLost. Longer
    // waits above could let the countdown end before this tap and break the last check.
    Tap("setting-sound");
    EXPECT_TRUE(siren->IsPlaying()) << "switched on while the countdown still shows";
}

TEST_F(Settings, VibrationAndReduceMotionStartOffAndToggleTheirStoredText) {
    // The pointer to member lets one loop body read either button from whichever panel the current
    // start made.
    struct Case {
        const char* control;
        const char* key;
        ::Button* SettingPanel::*sw;
    } cases[] = {
        {"setting-vibrate", "vibrate", &SettingPanel::VibrateBTN},
        {"setting-motion", "reducemotion", &SettingPanel::MotionBTN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        Start({{"soundvalue", "true"}});
        Open();
        // This differs from sound and music, where a missing value shows None and a tap does
        // nothing; here it reads as Off and the first tap writes a value.
        EXPECT_EQ(P().Showing(P().*c.sw), SettingPanel::Shown::Off) << "nothing stored counts as off";
        Tap(c.control);
        // These two keys hold "True" and "False" with a capital, while soundvalue and musicvalue
        // use lower case.
        EXPECT_EQ(rt().store().GetString(c.key), "True");
        EXPECT_EQ(P().Showing(P().*c.sw), SettingPanel::Shown::On);
        Tap(c.control);
        EXPECT_EQ(rt().store().GetString(c.key), "False");
        EXPECT_EQ(P().Showing(P().*c.sw), SettingPanel::Shown::Off);
    }
    // The last row's panel is still open, so the next tap reaches the switch without another Open.
    EXPECT_FALSE(Motion::Reduced());
    Tap("setting-motion");
    EXPECT_TRUE(Motion::Reduced()) << "the switch takes effect at once";
    // Restart rather than Start, because Start empties the data folder and the stored value would
    // be gone.
    Restart();
    StartGame(0.1);
    EXPECT_TRUE(Motion::Reduced()) << "and from the stored value at the next start";
}

TEST_F(Settings, TheVibrationSwitchMakesNoClickButABuzz) {
    // Sound is on, so the missing click below comes from the switch itself and not from muted
    // sound.
    Start({{"soundvalue", "true"}});
    Open();
    Tap("setting-vibrate");
    EXPECT_EQ(Count(Sounds(), "Draw"), 0);
    EXPECT_EQ(services_.haptics.buzzes.size(), 1u) << "switching it on lets the player feel it";
    // Switching off adds no second buzz: the count stays at 1.
    Tap("setting-vibrate");
    EXPECT_EQ(services_.haptics.buzzes.size(), 1u);
}

// ---- vibration in play ----

class Vibration : public BoardFixture {};

TEST_F(Vibration, ARefusedDropOntoAnotherColumnBuzzesOnlyWhenSwitchedOn) {
    struct Case {
        const char* what;
        const char* vibrate;
        bool device;
        bool ownColumn;
        size_t buzzes;
    } cases[] = {
        {"on, another column", "True", true, false, 1},
        {"off, another column", "False", true, false, 0},
        {"on, back onto its own column", "True", true, true, 0},
        {"on, but nothing here can vibrate", "True", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called again by hand so that each row gets a fresh board; the framework has already run
        // it once for the whole test.
        SetUp();
        rt().store().SetString("vibrate", c.vibrate);
        services_.haptics.available = c.device;
        // Starts the count at zero for this row, whatever was recorded before.
        services_.haptics.buzzes.clear();
        Stack(0, {2, 3});
        Stack(1, {1});
        Move(0, c.ownColumn ? 0 : 1);  // a 3 onto a 2 (its own column) or onto a 1: refused
        // A refused drop and a return to the ball's own column both end with {2, 3}, so the number
        // of buzzes is what tells them apart.
        EXPECT_EQ(Columns()[0], (std::vector<int>{2, 3})) << "the ball went back";
        EXPECT_EQ(services_.haptics.buzzes.size(), c.buzzes);
    }
}

// ---- the panel covers the game ----

TEST_F(Settings, WhileThePanelIsUpTapsReachItNotTheBoard) {
    Start({{"soundvalue", "true"}});
    // With an empty column the tap would lift nothing even without the panel, and the check below
    // would prove nothing.
    ASSERT_FALSE(Columns()[2].empty());
    Open();
    Tap("column-2");  // the backdrop lies over the column
    Wait(0.3);
    EXPECT_FALSE(G().Choise) << "nothing was lifted under the panel";
    Tap("deal");
    Wait(0.3);
    EXPECT_FALSE(G().DrawActive) << "nothing was dealt under the panel";
    Tap("setting-close");
    Wait(0.3);
    // _active turns false before the slide has ended, so it does not tell whether the board can be
    // reached; the next tap shows that it is still covered.
    EXPECT_TRUE(P()._active == false);
    Tap("column-2");
    EXPECT_FALSE(G().Choise) << "still covered while the panel slides away";
    Wait(0.4);
    Tap("column-2");
    EXPECT_TRUE(G().Choise) << "the board takes taps again once the panel has gone";
}

// ---- opening and closing ----

TEST_F(Settings, AfterClosingEveryBallIsHeldStraightInItsColumn) {
    Start({{"soundvalue", "true"}});
    Open();
    // Clears the constraints by hand, so that any freeze found later must come from the closing.
    for (auto& b : PoolBall::poolball->BallActive)
        b->GetComponent<Body>()->SetConstraints(None);
    Tap("setting-close");
    Wait(0.3);
    // Counts the balls whose constraints are exactly these two flags; a ball with more or fewer
    // does not count.
    auto frozen = [] {
        int n = 0;
        for (auto& b : PoolBall::poolball->BallActive)
            n += b->GetComponent<Body>()->constraints() == (FreezePositionX | FreezeRotation);
        return n;
    };
    // Without a ball on the board both comparisons below would hold as 0 == 0.
    ASSERT_GT(PoolBall::poolball->BallActive.size(), 0u);
    EXPECT_EQ(frozen(), 0) << "not before the panel has gone";
    Wait(0.3);
    EXPECT_EQ(frozen(), static_cast<int>(PoolBall::poolball->BallActive.size()));
}

TEST_F(Settings, ClosingPassesAnInterstitialFirst) {
    Ads::ScriptedAds sdk;
    sdk.interstitialReady = true;
    // Handed over before Start makes the session.
    services_.ads = &sdk;
    Start({{"soundvalue", "true"}});
    rt().store().SetInt("OpenAdsOnAwake", 1);  // the first interstitial may show at once
    Open();
    // Compared with the count before the tap, so an interstitial shown earlier does not disturb
    // the result.
    int shown = sdk.Count("ShowInterstitial");
    Tap("setting-close");
    // Longer than the 0.6 seconds in which the panel closes when no advertisement is in the way,
    // so a panel still active here is really waiting.
    Wait(1.0);
    EXPECT_EQ(sdk.Count("ShowInterstitial"), shown + 1);
    EXPECT_TRUE(P()._active) << "the panel waits for the advertisement";
    EXPECT_TRUE(P()._Onsetting);
    sdk.Close();
    Wait(0.6);
    EXPECT_FALSE(P()._active);
    EXPECT_FALSE(G()._CheckADS);
}

TEST_F(Settings, RequestsThatOverlapARunningRoutineAreDropped) {
    Start({{"soundvalue", "true"}});
    Tap("settings");
    Wait(0.2);
    P().OnSetting(false);  // while it is still opening
    // Long enough for the opening to finish and for a close that had merely been postponed to run
    // as well, which separates dropped from delayed.
    Wait(1.0);
    EXPECT_TRUE(P()._active) << "a close during the opening is dropped";
    // The flag is up while an opening or closing runs. Left set, it would show that the dropped
    // request had disturbed the routine.
    EXPECT_FALSE(P()._Onsetting);
    Tap("setting-close");
    Wait(0.2);
    P().OnSetting(true);  // while it is closing
    Wait(1.0);
    EXPECT_FALSE(P()._active) << "an open during the closing is dropped";
}

// An open dropped while the panel is still sliding away leaves no trace: deals go through and the
// next request opens the panel.
TEST_F(Settings, AnOpenDroppedWhileClosingLeavesTheGamePlayable) {
    // Queues the key and lets one frame pass, so that the game has handled it before the next
    // check.
    auto escape = [this] {
        rt().Queue({InputEvent::Type::Key, {}, Key::Escape});
        Wait(1.0 / 60);
    };
    auto balls = [this] {
        size_t n = 0;
        for (const auto& col : Columns())
            n += col.size();
        return n;
    };
    struct Case {
        const char* what;
        std::function<void()> ask;
    } cases[] = {
        {"Escape", escape},
        {"going to the background",
         [this] {
             rt().SendPause(true);
             rt().SendPause(false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start({{"soundvalue", "true"}});
        Open();
        Tap("setting-close");
        // The slide is still going on at this point, so the request falls inside the closing
        // routine.
        Wait(0.2);
        c.ask();
        Wait(1.0);
        ASSERT_FALSE(P()._active);
        EXPECT_FALSE(P()._Onsetting);
        const size_t before = balls();
        Tap("deal");
        Wait(4.0);
        // Asks for more balls rather than an exact number, since dealt balls may merge with those
        // already there.
        EXPECT_GT(balls(), before) << "the deal goes through";
        escape();
        Wait(0.6);
        EXPECT_TRUE(P()._active) << "Escape opens the panel";
    }
}

TEST_F(Settings, OpenRequestsDuringADealAreIgnoredNotKept) {
    struct Case {
        const char* what;
        std::function<void()> ask;
    } cases[] = {
        {"the pause control", [this] { Tap("settings"); }},
        {"Escape",
         [this] {
             rt().Queue({InputEvent::Type::Key, {}, Key::Escape});
             Wait(1.0 / 60);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start({{"soundvalue", "true"}});
        Tap("deal");
        Wait(0.3);
        ASSERT_TRUE(G().DrawActive);
        // Drops the sounds of the deal, so that the count below covers the request alone.
        Sounds();
        c.ask();
        EXPECT_EQ(Count(Sounds(), "Draw"), 0) << "not even the click";
        EXPECT_FALSE(P()._Onsetting);
        Wait(4.0);
        ASSERT_FALSE(G().DrawActive);
        EXPECT_FALSE(P()._active) << "nor opened once the deal is over";
        // The same request repeated after the deal opens the panel, which shows that the earlier
        // one was refused because of the deal.
        c.ask();
        Wait(0.6);
        EXPECT_TRUE(P()._active) << "after the deal the same request opens it";
    }
}

TEST_F(Settings, PausedDuringADealTheGameStandsStillWithoutThePanel) {
    Start({{"soundvalue", "true"}});
    Tap("deal");
    Wait(0.3);
    ASSERT_TRUE(G().DrawActive);
    // Taken in the middle of the deal, so it serves twice: unchanged while paused, and different
    // once the deal has gone on.
    auto before = Columns();
    rt().SendPause(true);
    Wait(3.0);
    EXPECT_FALSE(P()._active) << "an open request during a deal is ignored";
    EXPECT_EQ(Columns(), before) << "the deal does not go on in the background";
    rt().SendPause(false);
    Wait(3.0);
    EXPECT_FALSE(G().DrawActive) << "back from the background the deal finishes";
    EXPECT_NE(Columns(), before);
    EXPECT_FALSE(P()._active);
}

// Balls still move under the pause menu: a column that stops being full there cancels the countdown
// the menu paused, and RESUME must not bring back its warning and its looping siren.
TEST_F(Settings, ACountdownCancelledUnderThePauseMenuStaysAwayOnResume) {
    Start({{"soundvalue", "true"}});
    ClearBoard();
    // Falling values keep neighbours unequal, so no merge shortens the column.
    for (int v = 9; v >= 3; --v) {  // a full column of seven
        PlaceBall(0, v);
        Wait(0.6);
    }
    G().StartCheckLost();
    Wait(1.5);
    ASSERT_TRUE(Dump::State()["panels"]["countdown"]);
    // The pair stands for leaving the app and coming back; the pause panel is open afterwards.
    rt().SendPause(true);
    rt().SendPause(false);
    Wait(1.0);
    ASSERT_TRUE(P()._active);
    ClearBoard();  // what a merge under the menu leaves: no full column
    // Runs the check again on a board without a full column; this is what cancels the paused
    // countdown.
    G().StartCheckLost();
    Wait(0.5);
    Tap("setting-close");
    Wait(1.0);
    EXPECT_FALSE(LostClock::instance->gameObject().activeSelf()) << "no warning";
    EXPECT_FALSE(AudioControll::instance->Sos->IsPlaying()) << "no siren";
}

// The app can go to the background with any of the game-flow panels up; the pause panel then
// opens over it, takes its own taps, and leaves the panel where it was when it closes.
TEST_F(Settings, PausedOverAGameFlowPanelItTakesItsTapsAndLeavesThePanelThere) {
    // The panel name is also the key under "panels" in the dumped state, so it must match the name
    // used there.
    struct Case {
        const char* panel;
        std::function<void()> bring;
    } cases[] = {
        {"continue", [] { BoardEvents::Get().continueOffered.Emit(); }},
        {"gameover", [] { G().GameOverFull(); }},
        {"congratulation", [] { BoardEvents::Get().newHighest.Emit(12, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        Start({{"soundvalue", "true"}});
        c.bring();
        Wait(1.0);
        ASSERT_TRUE(Dump::State()["panels"][c.panel]);
        rt().SendPause(true);
        rt().SendPause(false);
        Wait(1.0);
        ASSERT_TRUE(P()._active);
        for (const char* control : {"setting-close", "setting-sound", "setting-rate"}) {
            Object* o = rt().scene.Find(control);
            // Asks what a press at the control's centre would hit without pressing, so no setting
            // changes and no panel opens.
            EXPECT_EQ(UiInput::PressTarget(rt().scene, o->WorldRect().center), o) << control;
        }
        Tap("setting-close");
        Wait(1.0);
        EXPECT_FALSE(P()._active);
        EXPECT_TRUE(Dump::State()["panels"][c.panel]) << "still there to be answered";
    }
    // What opens from the pause panel (the leaderboard, the shop, the rate prompt, ...) still lies
    // over it.
    std::vector<std::string> order;
    // Later children of the layer lie over earlier ones, so a place in this list stands for
    // height.
    for (Object* o : rt().scene.Find("layer-modal")->Children())
        order.push_back(o->name);
    auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    for (const char* above : {"getitem", "leaderboard", "shop", "share", "rate", "login"}) {
        // For a missing name at() returns the size of the list, which would pass the comparison
        // below; this check catches it first.
        ASSERT_LT(at(above), static_cast<std::ptrdiff_t>(order.size())) << "no panel " << above;
        EXPECT_GT(at(above), at("SettingPanel")) << above;
    }
}

// ---- the leaderboard view inside the panel ----

TEST_F(Settings, ACloseWhileTheLeaderboardShowsHidesOnlyTheLeaderboard) {
    Start({{"soundvalue", "true"}});
    Open();
    P().chanvelueleaderboadActive(true);
    P().LeaderBoadActive(true);
    EXPECT_FALSE(P().ExitSetting->activeSelf()) << "the close control steps aside for the leaderboard";
    // Called directly, because the close control is hidden while the leaderboard shows. This first
    // close takes away the leaderboard; the tap further down closes the panel.
    P().OnSetting(false);
    Wait(1.0);
    EXPECT_TRUE(P()._active) << "the panel stays open";
    EXPECT_FALSE(P()._leaderboadActive);
    EXPECT_TRUE(P().ExitSetting->activeSelf());
    Tap("setting-close");
    Wait(0.6);
    EXPECT_FALSE(P()._active);
}

// ---- rating ----

TEST_F(Settings, RateAsksForARatingOnceThenOpensTheDevelopersPage) {
    struct Case {
        const char* what;
        int rateBefore;
        // "rate" and "Rate" are two separate keys: a text the game writes when it asks, and a
        // number that marks the prompt as offered.
        std::string rateAfter;  // what the game wrote under "rate"
    } cases[] = {
        {"not asked yet", 0, "rated"},
        {"the prompt was answered", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start({{"soundvalue", "true"}});
        // A zero leaves the key unwritten, as it is before the prompt has been offered.
        if (c.rateBefore) rt().store().SetInt("Rate", c.rateBefore);
        services_.urls.opened.clear();
        Open();
        Tap("setting-rate");
        EXPECT_EQ(rt().store().GetString("rate"), c.rateAfter);
        EXPECT_EQ(rt().store().GetInt("Rate"), 1) << "the prompt is offered once";
        // The rate prompt over the panel, or (once it was offered) the developer's page.
        EXPECT_EQ(Dump::State()["panels"]["rate"], c.rateBefore == 0);
        // Compares the whole list, so a page opened twice, or one opened along with the prompt,
        // fails too.
        EXPECT_EQ(services_.urls.opened,
                  c.rateBefore == 0 ? std::vector<std::string>{}
                                    : std::vector<std::string>{
                                          "https://play.google.com/store/apps/developer?id=Korvane+Play"});
    }
}
