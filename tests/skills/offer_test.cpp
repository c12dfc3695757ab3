// Skill 3 once its free use is spent: the offer popup, its rewarded video (through the local test
// advertisements, as the game runs here), and what the video grants.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "layout/ads_layout.h"
#include "skills/getitempopup.h"
#include "skills_fixture.h"

namespace {
class Skill3Offer : public SkillsFixture {
  protected:
    void SetUp() override {
        services_.localAds = true;
        SkillsFixture::SetUp();
        Layout::BuildAdvertising();
        Wait(0.1);
    }
    bool PopupShown() { return Panels()["getitem"].get<bool>(); }
    int Rewards() {
        int n = 0;
        for (auto& e : services_.analytics.events)
            n += e.name == "Reward";
        return n;
    }
    // The free use on `first`, then `more` balls on what it left, and a press that opens the offer.
    void SpendAndOpen(const Board& first, const Board& more) {
        Lay(first);
        Press(3);
        Wait(1.5);
        ASSERT_EQ(rt().store().GetString("itemsp3"), "True");
        Lay(more);
        Press(3);
        Wait(0.2);
        ASSERT_TRUE(PopupShown());
    }
};
}  // namespace

TEST_F(Skill3Offer, AWatchedVideoGrantsOneUseAtOnceAndDisablesTheButton) {
    SpendAndOpen({{9, 1}}, {{1, 2}, {3, 4}});
    EXPECT_EQ(Columns(), Five({{9, 1, 2}, {3, 4}})) << "opening the offer removes nothing";
    EXPECT_TRUE(Skills()["3"]["video"].get<bool>());
    const int videos = rt().store().GetInt("themmechoshop");

    Tap("getitem-watch");
    ASSERT_NE(rt().scene.Find("ad-overlay"), nullptr) << "the rewarded video is on screen";
    Wait(5.5);
    Tap("ad-close");
    Wait(0.1);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Columns(), Five({{9}, {3}})) << "the granted use acted at once";
    auto three = Skills()["3"];
    EXPECT_TRUE(three["video"].get<bool>());
    EXPECT_FALSE(three["interactable"].get<bool>()) << "one video use per game";
    EXPECT_EQ(rt().store().GetInt("themmechoshop"), videos + 1);
    EXPECT_EQ(Rewards(), 1);
    EXPECT_FALSE(G()._CheckADS);

    // The disabled button cannot start a second video.
    Wait(1.5);
    Lay({{}, {}, {5, 6}});
    Press(3);
    Wait(0.2);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Columns()[2], (std::vector<int>{5, 6}));
}

TEST_F(Skill3Offer, AVideoClosedEarlyOrNotThereGrantsNothingAndTheOfferStays) {
    SpendAndOpen({{9, 1}}, {{1, 2}});
    Tap("getitem-watch");
    Wait(2.0);
    Tap("ad-close");  // before the video's end
    Wait(0.2);
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(Columns()[0], (std::vector<int>{9, 1, 2}));
    EXPECT_EQ(Rewards(), 0);
    EXPECT_FALSE(G()._CheckADS);
    EXPECT_FALSE(Items()._addeditem3);

    // Closed: the skill stays spent, and the next press offers the video again.
    Tap("getitem-close");
    Wait(0.2);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(rt().store().GetString("itemsp3"), "True");
    Press(3);
    Wait(0.2);
    EXPECT_TRUE(PopupShown());
}

TEST_F(SkillsFixture, WithNoVideoReadyTheOfferStaysOpenAndNothingIsGranted) {
    Lay({{9, 1, 2}});
    Items().CheckItem3();  // as the tutorial's unlock leaves it: spent
    Press(3);
    Wait(0.2);
    ASSERT_TRUE(Panels()["getitem"].get<bool>());
    Tap("getitem-watch");
    Wait(0.5);
    EXPECT_TRUE(Panels()["getitem"].get<bool>());
    EXPECT_FALSE(G()._CheckADS) << "a later pause must open the pause menu again";
    EXPECT_EQ(Columns()[0], (std::vector<int>{9, 1, 2}));
}

TEST_F(Skill3Offer, TheOfferHoldsTheCountdownAndClosingResumesIt) {
    Items().CheckItem3();
    Lay({{1, 2, 3, 4, 5, 6, 7}});
    G().StartCheckLost();
    // While the countdown is still appearing it cannot be held, so the offer does not open.
    Wait(0.1);
    Press(3);
    Wait(0.1);
    EXPECT_FALSE(PopupShown());
    Wait(2.0);
    ASSERT_TRUE(Panels()["countdown"].get<bool>());
    const std::string left = Dump::State()["countdown"];
    Press(3);
    Wait(4.0);
    EXPECT_EQ(Dump::State()["countdown"], left) << "the countdown stands while the offer is open";
    Tap("getitem-close");
    Wait(3.0);
    EXPECT_NE(Dump::State()["countdown"], left) << "and goes on when it closes";
    EXPECT_FALSE(G()._islostpause);
}

// Back (Escape) pressed to leave the offer opens the pause menu under it, and pressed again closes
// that menu: the countdown stays held by the offer, and goes on only when the offer closes.
TEST_F(Skill3Offer, APauseMenuOpenedAndClosedOverTheOfferLeavesTheCountdownHeld) {
    struct Case {
        const char* what;
        bool background;  // the menu opened by going to the background instead of the first Escape
    } cases[] = {{"Escape twice", false}, {"the background, then Escape", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBoard();
        Items().CheckItem3();
        Lay({{1, 2, 3, 4, 5, 6, 7}});
        G().StartCheckLost();
        Wait(2.0);
        ASSERT_TRUE(Panels()["countdown"].get<bool>());
        Press(3);
        Wait(0.5);
        ASSERT_TRUE(PopupShown());
        const std::string left = Dump::State()["countdown"];
        if (c.background) {
            rt().SendPause(true);
            rt().SendPause(false);
        } else {
            rt().Queue({InputEvent::Type::Key, {}, Key::Escape});
        }
        Wait(1.0);
        ASSERT_TRUE(Panels()["setting"].get<bool>());
        rt().Queue({InputEvent::Type::Key, {}, Key::Escape});
        Wait(1.0);
        ASSERT_FALSE(Panels()["setting"].get<bool>());
        Wait(3.0);
        EXPECT_EQ(Dump::State()["countdown"], left) << "the countdown stands while the offer is open";
        EXPECT_TRUE(PopupShown());
        Tap("getitem-close");
        Wait(3.0);
        EXPECT_NE(Dump::State()["countdown"], left) << "and goes on when it closes";
        ClearBoard();
        G().StartCheckLost();
        Wait(0.5);
    }
}

TEST_F(Skill3Offer, AResumedGameCanBeGrantedAgain) {
    SpendAndOpen({{9, 1}}, {{1, 2}});
    Tap("getitem-watch");
    Wait(5.5);
    Tap("ad-close");
    Wait(1.5);
    ASSERT_FALSE(Skills()["3"]["interactable"].get<bool>());
    DataControll::instance->FlushBoard();
    Restart();
    StartGame(3.0);
    Layout::BuildAdvertising();
    Wait(0.5);
    auto three = Skills()["3"];
    EXPECT_TRUE(three["video"].get<bool>()) << "still spent";
    EXPECT_TRUE(three["interactable"].get<bool>()) << "the grant is not stored";
    Press(3);
    Wait(0.2);
    EXPECT_TRUE(Panels()["getitem"].get<bool>());
}

// The screenshot script through the game executable: the controls by name and the dump member as
// a script sees them.
TEST(SkillsScreens, TheScriptShowsTheBadgesTheEffectAndTheOffer) {
    auto script = std::filesystem::path(__FILE__).parent_path() / "screens" / "skills.txt";
    TempDir dir;
    ExeResult r =
        RunExe({"--headless", "--data-dir", dir.File("d"), "--script", script.string()}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] == '{') dumps.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["skills"], nlohmann::json::parse(R"({
        "1": {"price": 225, "free": false, "interactable": true, "shown": true},
        "2": {"price": null, "free": true, "interactable": true, "shown": true},
        "3": {"video": true, "interactable": true, "shown": true}})"));
    EXPECT_EQ(dumps[1]["skills"]["2"]["price"], 200) << "skill 2's free use is spent";
    EXPECT_EQ(dumps[1]["columns"][4], nlohmann::json::array()) << "its top two balls are gone";
    EXPECT_TRUE(dumps[2]["panels"]["getitem"].get<bool>());
    for (const char* png : {"skills.png", "skills-removal.png", "skills-offer.png"})
        EXPECT_GT(std::filesystem::file_size(dir.File(png)), 10000u) << png;
}
