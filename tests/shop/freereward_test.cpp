// The free 250 diamonds: once every two hours by a rewarded video, decided from the claim's own
// time (so a new day or a new year neither unlocks it early nor locks it for good), read from the
// older day-and-time keys when that is all a store has, and never locked for more than two hours
// when the clock is set back.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "shop_fixture.h"
#include "themes/shoppanel.h"

namespace {

// Picks what the store holds before the play screen starts. Nothing writes no key; DayAndTime
// writes the day and time keys alone; the other two write the claim key on top of those, one as
// seconds since the epoch and one as text that is not such a number.
enum class Stored { Nothing, ClaimTime, DayAndTime, UnreadableClaimTime };

// `claim` may be null just for Stored::Nothing, because At() builds a std::string from it.
struct ClaimCase {
    const char* name;
    Stored stored;
    const char* claim;      // when the last reward was claimed
    const char* now;        // when the play screen is made
    const char* countdown;  // null: the reward can be claimed
};

class FreeReward : public ShopFixture, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(FreeReward, TheShopShowsTheRewardAsItsLastClaimLeftIt) {
    const ClaimCase c = GetParam();
    // The settle time of 0 has the shop read as soon as the game has started; the default 3.5
    // seconds could move the countdown off the exact second a case expects.
    Begin(
        c.now,
        [&](SettingsStore& s) {
            // This has to come before At(c.claim): FirstRun has a null claim, and a std::string
            // made from null is undefined behaviour.
            if (c.stored == Stored::Nothing) return;
            FakeClock claim(At(c.claim));
            if (c.stored == Stored::ClaimTime)
                s.SetString(ShopPanel::kClaimKey, std::to_string(Seconds(claim.Now())));
            // The text begins with digits on purpose: a reader that stopped at the colon would get
            // 12 seconds after the epoch, long past, and open the reward instead of falling back
            // to the day and time keys.
            if (c.stored == Stored::UnreadableClaimTime) s.SetString(ShopPanel::kClaimKey, "12:00");
            s.SetInt(ShopPanel::kDayKey, claim.DayOfYear());
            s.SetInt(ShopPanel::kTimeKey, claim.SecondsOfDay());
        },
        0);
    auto shop = ShopState();
    if (!c.countdown) {
        EXPECT_EQ(shop["label"], "1 FREE/2HOUR");
        EXPECT_TRUE(shop["free_interactable"]);
        EXPECT_FALSE(shop["countdown_shown"]);
        return;
    }
    EXPECT_EQ(shop["label"], "watched");
    EXPECT_FALSE(shop["free_interactable"]);
    EXPECT_TRUE(shop["countdown_shown"]);
    EXPECT_EQ(shop["countdown"], c.countdown);
}

// The wait is 7200 seconds, less what has passed: 10:00 to 11:30 is 5400, which leaves 1800, or
// "00:30:00". At exactly 7200 the reward is still locked and shows "00:00:00"; at 7201 it opens. A
// claim a day ahead of the clock shows "02:00:00", not 26 hours. OlderStoreOverNewYear has both
// the day number and the time of day drop, yet 5400 seconds still count as passed.
INSTANTIATE_TEST_SUITE_P(
    Shop, FreeReward,
    ::testing::Values(
        ClaimCase{"FirstRun", Stored::Nothing, nullptr, "2026-03-10 09:00:00", nullptr},
        ClaimCase{"HalfAnHourLeft", Stored::ClaimTime, "2026-03-10 10:00:00", "2026-03-10 11:30:00",
                  "00:30:00"},
        ClaimCase{"ExactlyTwoHours", Stored::ClaimTime, "2026-03-10 10:00:00", "2026-03-10 12:00:00",
                  "00:00:00"},
        ClaimCase{"ASecondMore", Stored::ClaimTime, "2026-03-10 10:00:00", "2026-03-10 12:00:01", nullptr},
        ClaimCase{"PastMidnightStillWaits", Stored::ClaimTime, "2026-03-10 23:00:00", "2026-03-11 00:30:00",
                  "00:30:00"},
        ClaimCase{"TheNextMorning", Stored::ClaimTime, "2026-03-10 10:00:00", "2026-03-11 09:00:00", nullptr},
        ClaimCase{"NewYearNotYet", Stored::ClaimTime, "2026-12-31 23:00:00", "2027-01-01 00:59:59",
                  "00:00:01"},
        ClaimCase{"NewYearAgain", Stored::ClaimTime, "2026-12-31 23:00:00", "2027-01-01 01:00:01", nullptr},
        ClaimCase{"ClockSetBackADay", Stored::ClaimTime, "2026-03-10 10:00:00", "2026-03-09 10:00:00",
                  "02:00:00"},
        ClaimCase{"OlderStore", Stored::DayAndTime, "2026-03-10 10:00:00", "2026-03-10 11:30:00", "00:30:00"},
        ClaimCase{"OlderStoreOverNewYear", Stored::DayAndTime, "2026-12-31 23:00:00", "2027-01-01 00:30:00",
                  "00:30:00"},
        ClaimCase{"OlderStoreClaimAfterTen", Stored::DayAndTime, "2026-03-10 22:30:00", "2026-03-11 08:00:00",
                  nullptr},
        ClaimCase{"UnreadableClaimTime", Stored::UnreadableClaimTime, "2026-03-10 10:00:00",
                  "2026-03-10 11:30:00", "00:30:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// A claim time ahead of the clock is replaced in the store by the present time at the start. Left
// as it was, it would hold the reward until the clock had passed 12:00 on the following day.
TEST_F(ShopFixture, AClockSetBackCountsTheTwoHoursFromNow) {
    Begin("2026-03-09 10:00:00", [&](SettingsStore& s) {
        s.SetString(ShopPanel::kClaimKey, std::to_string(Seconds(At("2026-03-10 10:00:00"))));
    });
    EXPECT_EQ(rt().store().GetString(ShopPanel::kClaimKey),
              std::to_string(Seconds(At("2026-03-09 10:00:00"))));
    // This is 7201 seconds after the rewritten claim, the first second at which the reward opens.
    session().SetWallClock(At("2026-03-09 12:00:01"));
    Wait(1.0);
    EXPECT_EQ(ShopState()["label"], "1 FREE/2HOUR") << "two hours after the clock went back";
}

TEST_F(ShopFixture, AnUnreadableClaimTimeIsLoggedAndTheDayAndTimeAreUsed) {
    // Cleared before Begin, which is where the claim time is read, so a warning left by an earlier
    // test cannot satisfy the check.
    Log::ClearRecent();
    Begin("2026-03-10 11:30:00", [&](SettingsStore& s) { s.SetString(ShopPanel::kClaimKey, "soon"); });
    bool logged = false;
    // One line has to be a warning and also quote the stored text, so that the log shows which
    // value was refused.
    for (const auto& line : Log::Recent())
        logged |= line.level == Log::Level::Warning && line.text.find("\"soon\"") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(ShopState()["label"], "1 FREE/2HOUR") << "no day and time either: nothing was claimed";
}

struct CounterCase {
    int before, after;
};
class ClaimingTheReward : public ShopFixture, public ::testing::WithParamInterface<CounterCase> {};

// Follows one claim from the tap to the end of its wait, so the steps build on each other: the
// payout and keys first, then the locked button, then the countdown.
TEST_P(ClaimingTheReward, AWatchedVideoPays250AndLocksItForTwoHours) {
    Begin("2026-03-10 10:00:00", [&](SettingsStore& s) {
        s.SetFloat("diamon", 12);
        s.SetInt(ShopPanel::kVideoKey, GetParam().before);
    });
    sdk.rewardedAvailable = true;
    OpenShop();
    Tap("shop-diamonds");
    EXPECT_EQ(ShopState()["table"], "diamonds");
    Tap("shop-free");
    EXPECT_TRUE(CheckAds()) << "the video's pause is not a real one";
    // Taken before EndVideo, whose 0.1 second wait could carry the clock into the next second and
    // spoil the exact comparisons below.
    FakeClock claim(rt().clock().Now());
    EndVideo(true);

    SettingsStore& s = rt().store();
    EXPECT_FLOAT_EQ(s.GetFloat("diamon"), 262);
    EXPECT_EQ(s.GetInt(ShopPanel::kVideoKey), GetParam().after);
    EXPECT_EQ(s.GetString(ShopPanel::kClaimKey), std::to_string(Seconds(claim.Now())));
    // A claim writes the older day and time keys along with the claim time, so all three describe
    // the same moment.
    EXPECT_EQ(s.GetInt(ShopPanel::kDayKey), claim.DayOfYear());
    EXPECT_EQ(s.GetInt(ShopPanel::kTimeKey), claim.SecondsOfDay());
    EXPECT_FALSE(CheckAds());
    EXPECT_EQ(RewardEvents(), 1);
    auto shop = ShopState();
    EXPECT_EQ(shop["label"], "watched");
    EXPECT_FALSE(shop["free_interactable"]);
    EXPECT_EQ(shop["countdown"], "02:00:00");

    // The count already includes the video just watched, so the check compares against it rather
    // than against zero.
    const int shows = sdk.Count("ShowRewardedVideo");
    Tap("shop-free");
    EXPECT_EQ(sdk.Count("ShowRewardedVideo"), shows) << "claimed: a tap asks for nothing";

    // The countdown follows the wall clock and ends itself once the two hours are over.
    session().SetWallClock(claim.Now() + std::chrono::seconds(5400));
    Wait(1.0);
    const std::string half = ShopState()["countdown"];
    // 5400 of the 7200 seconds are gone, which leaves 30 minutes; the one second wait before the
    // reading may already have taken one off.
    EXPECT_TRUE(half == "00:30:00" || half == "00:29:59") << half;
    session().SetWallClock(claim.Now() + std::chrono::seconds(7201));
    Wait(1.0);
    shop = ShopState();
    EXPECT_EQ(shop["label"], "1 FREE/2HOUR");
    EXPECT_TRUE(shop["free_interactable"]);
    EXPECT_FALSE(shop["countdown_shown"]);
}
// The counter goes up by one with a claim but stays at 5 once there, while the 250 diamonds are
// paid in all three cases.
INSTANTIATE_TEST_SUITE_P(Shop, ClaimingTheReward,
                         ::testing::Values(CounterCase{0, 1}, CounterCase{4, 5}, CounterCase{5, 5}));

TEST_F(ShopFixture, AVideoClosedEarlyOrMissingPaysNothingAndLeavesTheRewardThere) {
    for (bool available : {true, false}) {
        // Assigned into the same object because the services hold its address; the fresh value
        // drops the calls and settings of the previous pass.
        sdk = Ads::ScriptedAds{};
        sdk.rewardedAvailable = available;
        Begin("2026-03-10 10:00:00", [](SettingsStore& s) { s.SetFloat("diamon", 12); });
        OpenShop();
        Tap("shop-diamonds");
        Tap("shop-free");
        // EndVideo asserts that a rewarded video is showing, so it can run only in the pass where
        // one was available.
        if (available) EndVideo(false);
        Wait(0.5);
        EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), 12) << available;
        EXPECT_EQ(rt().store().GetInt(ShopPanel::kVideoKey), 0);
        // The key must be absent, since a claim time written here would start the two-hour wait
        // without any payment.
        EXPECT_FALSE(rt().store().HasKey(ShopPanel::kClaimKey));
        EXPECT_EQ(ShopState()["label"], "1 FREE/2HOUR");
        EXPECT_FALSE(CheckAds());
        EXPECT_EQ(RewardEvents(), 0);
    }
}

}  // namespace
