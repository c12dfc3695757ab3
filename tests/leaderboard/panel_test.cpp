// The leaderboard panel and the name entry as the player meets them: rows with ranks and flags,
// the own row's rank, openings from the game's other panels, and choosing a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/dump.h"
#include "board/gamecontroll.h"
#include "leaderboard/createnamepanel.h"
#include "leaderboard/leaderboadpanel.h"
#include "leaderboard/leaderboard_fixture.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/vector.h"
#include "services/bridgecontroller.h"
#include "themes/settingpanel.h"

namespace {

using KorvanePlay::Bridge::BridgeController;

// Tests start 3.5 s in: the opening deal is over, so the pause menu (and with it the list) opens.
class Panel : public LeaderboardFixture {
  protected:
    // The cache as the last transaction left it, before the game starts.
    void Cache(const std::vector<Userss>& list) {
        // The stored order is the order of the argument, which the tests use to show that sorting
        // happens later. A failed ASSERT here leaves only this helper, and the calling test goes
        // on without a cache.
        ASSERT_TRUE(CacheFile::Save({LeaderBoardList::Write(list)}, CachePath()));
    }
    // Each call takes a new snapshot of the game's state, so a value kept from before a tap or a
    // wait does not follow it; the tests call this again after every step.
    json Board() { return Dump::State()["leaderboard"]; }
    json Panels() { return Dump::State()["panels"]; }
    std::vector<int> Ranks() {
        std::vector<int> out;
        // The snapshot needs a name of its own: a loop directly over Board()["rows"] would walk a
        // reference into a temporary that is already gone. The ranks convert to int, so this works
        // for the list's rows but would throw on the "-" that the own row can carry.
        json board = Board();
        for (auto& r : board["rows"])
            out.push_back(r["rank"]);
        return out;
    }
    // Counts the scene's objects instead of the dumped rows, so a second set built over the first
    // shows up here. Rows already marked for destruction are left out, since they can still hang
    // under the parent.
    int RowObjects() {
        int n = 0;
        for (Object* o : RT().scene.Find("leaderboard-rows")->Children())
            n += o->destroyPending() ? 0 : 1;
        return n;
    }
    InputField& Field() { return *RT().scene.Find("name-input")->GetComponent<InputField>(); }
    // The pixels of the frame that `o`'s text changes (drawn with it and without it), and how many
    // of them lie outside `o`'s box by more than a pixel.
    struct Ink {
        int inside = 0, outside = 0;
    };
    // Draws the same moment twice, with the text and with it emptied, and takes each differing
    // pixel as the text's. No game time may pass between the two frames, or other changes would
    // count as ink too. Text that something else covers completely counts on neither side.
    Ink InkOf(Object& o) {
        ::Text& t = *o.GetComponent<::Text>();
        std::string error;
        auto renderer = SdlRenderer::CreateSoftware(&error);
        EXPECT_TRUE(renderer) << error;
        // EXPECT does not stop the function, so a renderer that could not be made ends it here
        // with zero ink; a caller that asks for a minimum inside then fails too.
        if (!renderer) return {};
        Pixels with, without;
        EXPECT_TRUE(renderer->RenderToPixels(RT().BuildFrame(), &with, &error)) << error;
        // The live component is changed, not a copy, so the text has to be put back before the
        // function returns; later steps of a test read and draw the same object.
        const std::string kept = t.text;
        t.text.clear();
        EXPECT_TRUE(renderer->RenderToPixels(RT().BuildFrame(), &without, &error)) << error;
        t.text = kept;
        const CanvasView view = RT().view();
        const Rect r = o.WorldRect();
        // Canvas y grows upwards and pixel y downwards, so the top edge is the centre plus half
        // the height and comes out as the smaller pixel y. Swapping the signs would make the box
        // empty and put all ink outside.
        const Vec2 tl = view.ToPixels({r.center.x - r.size.x * 0.5f, r.center.y + r.size.y * 0.5f});
        const Vec2 br = view.ToPixels({r.center.x + r.size.x * 0.5f, r.center.y - r.size.y * 0.5f});
        Ink ink;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                // Pixels lie row by row: in a picture 100 wide, x 3 and y 2 are index 203. The
                // same index serves both pictures, which relies on their having equal size.
                const size_t i = size_t(y) * with.width + x;
                if (with.argb[i] == without.argb[i]) continue;
                // One pixel of slack on each side: a box from 10 to 20 takes in 9 to 21.
                const bool inside = x >= tl.x - 1 && x <= br.x + 1 && y >= tl.y - 1 && y <= br.y + 1;
                ++(inside ? ink.inside : ink.outside);
            }
        return ink;
    }
};

// Fields are ID, name, country, social network ID and score. The scores rise, so showing the best
// first needs a reordering. The two entries of 70 test the tie: the one stored later, without a
// name, is expected at rank 2 and Bob at rank 3.
const std::vector<Userss> kFour = {{"a", "Ann", "FR-France", "", 50},
                                   {"b", "Bob", "DE-Germany", "", 70},
                                   {"c", "", "", "", 70},
                                   {"d", "Dee", "FR-France", "", 90}};

TEST_F(Panel, RowsComeBestFirstWithRanksNamesCountriesAndFlags) {
    Cache(kFour);
    Named("Me");
    StartGame(3.5);
    Tap("leaderboard-open");
    EXPECT_TRUE(Panels()["leaderboard"]);
    EXPECT_FALSE(Panels()["createname"]);
    EXPECT_TRUE(Panels()["setting"]) << "the game waits under the list";
    Wait(0.6);
    json rows = Board()["rows"];
    ASSERT_EQ(rows.size(), 4u);
    // The whole object is compared, so an added or dropped key in the dump fails here as well as a
    // wrong value.
    EXPECT_EQ(rows[0], json({{"rank", 1},
                             {"name", "Dee"},
                             {"country", "FR-France"},
                             {"score", 90},
                             {"flag", "NationFlags/FR"}}));
    EXPECT_EQ(rows[3]["name"], "Ann");
    EXPECT_EQ(rows[3]["rank"], 4);
    // The second 70 has neither name nor country.
    EXPECT_TRUE(std::regex_match(rows[1]["name"].get<std::string>(), std::regex("Player [0-9]{6}")));
    EXPECT_EQ(rows[1]["country"], "");
    EXPECT_TRUE(rows[1]["flag"].is_null()) << "\"NationFlags/\" is no picture";
    EXPECT_EQ(rows[2]["flag"], "NationFlags/DE");

    // Opened again (the pause menu's view, say) while it shows.
    BridgeController::instance->ShowLeaderBoard();
    BridgeController::instance->ShowLeaderBoard();
    EXPECT_EQ(Ranks(), (std::vector<int>{1, 2, 3, 4}));
    Wait(0.1);
    EXPECT_EQ(RowObjects(), 4) << "opening again leaves one set of rows";
    Tap("leaderboard-close");
    EXPECT_FALSE(Panels()["leaderboard"]);
    EXPECT_TRUE(Panels()["setting"]);
}

TEST_F(Panel, DuringADealTheControlWaitsLikeThePauseButton) {
    Cache(kFour);
    Named("Me");
    StartGame(0.5);
    // Checks the precondition: 0.5 s in, the opening deal must still be running. If the deal
    // became shorter, the test would stop here instead of judging a control that is free to open.
    ASSERT_TRUE(Gamecontroll::instance->DrawActive);
    Tap("leaderboard-open");
    EXPECT_FALSE(Panels()["leaderboard"]);
    EXPECT_FALSE(Panels()["setting"]);
}

TEST_F(Panel, TheOwnRowStandsAtTheFirstScoreItsBestReaches) {
    // Against 90, 70, 70 and 50, a best of 70 is expected at rank 3, the lower of the two equal
    // rows, and not at 2. 95 passes everyone and gets 1, while 10 lies below the last score and
    // gets a dash.
    struct Case {
        int best;
        // Held as json because a rank is either a number or the string "-".
        json rank;
    } cases[] = {{70, 3}, {95, 1}, {90, 1}, {50, 4}, {10, "-"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.best);
        Restart();
        Cache(kFour);
        Named("Me");
        // Stored values outlast a restart, as the name entry's test shows, so each case overwrites
        // the best of the one before, and does so before the game starts.
        rt().store().SetInt("hightestscore", c.best);
        StartGame(3.5);
        Tap("leaderboard-open");
        EXPECT_EQ(Board()["me"], json({{"rank", c.rank}, {"name", "Me"}, {"score", c.best}}));
    }
}

TEST_F(Panel, OfflineOrWithoutACacheThereAreNoRowsAndNoRank) {
    // Each pass takes away one condition only: the first has a cache but is offline, the second is
    // online but has no cache file.
    for (bool cache : {true, false}) {
        SCOPED_TRACE(cache);
        Restart();
        std::error_code ec;
        // The second pass must not find the file the first one wrote. With an error code, a file
        // that is not there does not throw.
        std::filesystem::remove(CachePath(), ec);
        if (cache) Cache(kFour);
        Named("Me");
        // With the list at hand a best of 70 would get rank 3, so the dash below comes from the
        // absent list and not from a low score.
        rt().store().SetInt("hightestscore", 70);
        services_.SetOnline(!cache);
        StartGame(3.5);
        Tap("leaderboard-open");
        EXPECT_TRUE(Board()["rows"].empty());
        EXPECT_EQ(Board()["me"]["rank"], "-");
        EXPECT_TRUE(RT().scene.Find("leaderboard-empty")->activeInHierarchy());
    }
    services_.SetOnline(true);
}

TEST_F(Panel, TheGameOverAndSettingsButtonsOpenItThroughTheFacade) {
    Cache(kFour);
    Named("Me");
    StartGame(3.5);
    ASSERT_TRUE(BridgeController::instance);
    BridgeController::instance->ShowLeaderBoard();
    Wait(0.1);
    EXPECT_TRUE(Panels()["leaderboard"]);
    EXPECT_EQ(Board()["rows"].size(), 4u);
}

TEST_F(Panel, TheGameOverPanelsButtonOpensItAndClosingGoesBackToTheGameOver) {
    // The list goes into the online database this time, not into the cache file, so rows can
    // appear only after a transaction has fetched them. Write gives text and the database takes
    // json, hence the parse.
    services_.db.Write("LeaderBoard", json::parse(LeaderBoardList::Write(kFour)));
    Named("Me");
    StartGame(3.5);
    // The 80 joins the four entries as the player's own: 90, 80, 70, 70, 50, which makes the five
    // rows and the rank of 2 expected below.
    Gamecontroll::instance->Score = 80;
    Gamecontroll::instance->GameOverFull();
    Wait(0.5);
    ASSERT_TRUE(Panels()["gameover"]);
    Tap("gameover-leaderboard");
    Wait(0.3);
    EXPECT_TRUE(Panels()["leaderboard"]);
    EXPECT_EQ(Board()["rows"].size(), 5u) << "the game over's transaction brought the list";
    EXPECT_EQ(Board()["me"]["rank"], 2) << "the best of 80 stands after the 90";
    Tap("leaderboard-close");
    EXPECT_FALSE(Panels()["leaderboard"]);
    EXPECT_TRUE(Panels()["gameover"]);
}

TEST_F(Panel, ThePauseMenusButtonShowsItAsTheMenusViewAndClosingBringsTheMenuBack) {
    Cache(kFour);
    Named("Me");
    StartGame(3.5);
    Tap("settings");
    Wait(0.6);
    ASSERT_TRUE(Panels()["setting"]);
    Tap("setting-leaderboard");
    Wait(0.5);
    EXPECT_TRUE(Panels()["leaderboard"]);
    EXPECT_EQ(Board()["rows"].size(), 4u);
    // While the list is the menu's view, the menu itself stays open, but its flag is set and its
    // ExitSetting object is hidden; closing the list has to undo both.
    EXPECT_TRUE(SettingPanel::instance->_leaderboadActive);
    EXPECT_FALSE(SettingPanel::instance->ExitSetting->activeSelf());
    Tap("leaderboard-close");
    Wait(0.5);
    EXPECT_FALSE(Panels()["leaderboard"]);
    EXPECT_FALSE(SettingPanel::instance->_leaderboadActive);
    EXPECT_TRUE(SettingPanel::instance->ExitSetting->activeSelf());
    EXPECT_TRUE(Panels()["setting"]);

    // A close request of the menu while the list shows takes only the list away.
    Tap("setting-leaderboard");
    Wait(0.5);
    SettingPanel::instance->OnSetting(false);
    Wait(0.5);
    EXPECT_FALSE(Panels()["leaderboard"]);
    EXPECT_TRUE(Panels()["setting"]);
}

TEST_F(Panel, ItsControlStandsClearOfTheOtherControlsAndTheDecorations) {
    Named("Me");
    StartGame(3.5);
    const Rect mine = RT().scene.Find("leaderboard-open")->WorldRect();
    for (const char* other :
         {"settings", "deal", "diamonds-button", "skill-1", "skill-2", "skill-3", "decoration-0",
          "decoration-1", "decoration-2", "decoration-3", "decoration-4", "InfoBar"}) {
        Object* o = RT().scene.Find(other);
        // Stops on a name the scene does not know, so a renamed control cannot slip out of the
        // comparison and the next line never reads through null.
        ASSERT_NE(o, nullptr) << other;
        Rect r = o->WorldRect();
        // Boxes overlap when, on both axes, twice the distance of the centres is less than the sum
        // of the sizes. Widths of 100 and 60 with centres 80 apart give 160 against 160: they
        // touch, which does not count.
        bool overlap = std::abs(mine.center.x - r.center.x) * 2 < mine.size.x + r.size.x &&
                       std::abs(mine.center.y - r.center.y) * 2 < mine.size.y + r.size.y;
        EXPECT_FALSE(overlap) << other;
    }
}

TEST_F(Panel, TheListScrollsByWholeRowsUnderADrag) {
    std::vector<Userss> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({"p" + std::to_string(i), "P" + std::to_string(i), "FR-France", "", 100 - i});
    Cache(many);
    Named("Me");
    StartGame(3.5);
    Tap("leaderboard-open");
    // Rows outside the window still exist but are inactive, so the names of the active ones tell
    // which part of the list shows. Only these names are checked, not which player stands in a
    // row.
    auto visible = [&] {
        std::vector<std::string> out;
        for (Object* o : RT().scene.Find("leaderboard-rows")->Children())
            if (o->activeSelf() && !o->destroyPending()) out.push_back(o->name);
        return out;
    };
    ASSERT_EQ(visible().size(), 10u);
    EXPECT_EQ(visible().front(), "leaderboard-row-0");
    // A finger moving up by `pixels` over the list (a window pixel is two canvas units).
    auto dragUp = [&](float pixels) {
        Vec2 from = rt().view().ToPixels(RT().scene.Find("leaderboard-list")->WorldRect().center);
        rt().Queue({InputEvent::Type::PointerDown, from});
        // Every event gets a frame of its own, so press, move and release reach the list as
        // separate steps of one drag.
        session().Frame();
        rt().Queue({InputEvent::Type::PointerMove, {from.x, from.y - pixels}});
        session().Frame();
        rt().Queue({InputEvent::Type::PointerUp, {from.x, from.y - pixels}});
        session().Frame();
    };
    // 165 window pixels are 330 canvas units, so a row takes 110 units, or 55 pixels.
    dragUp(165);  // three rows
    EXPECT_EQ(visible().front(), "leaderboard-row-3");
    EXPECT_EQ(visible().back(), "leaderboard-row-12");
    // 5000 pixels would be about 90 rows, far more than the 30 there are; the window has to stop
    // with rows 20 to 29.
    dragUp(5000);
    EXPECT_EQ(visible().back(), "leaderboard-row-29") << "far down stops at the last row";
}

TEST_F(Panel, AvatarsOfLoggedInPlayersShowFromTheirNextRow) {
    Pixels face;
    face.width = face.height = 4;
    face.argb.assign(16, 0xff3366cc);
    ASSERT_TRUE(Vector::WritePng(face, dir_.File("face.png")));
    // The key is the name used to log in; the value holds the network's ID and display name, then
    // the bytes of the picture. Only fb-7 gets an account, so the lookup for fb-none finds
    // nothing.
    services_.social.accounts["zed"] = {{"fb-7", "Zed"}, *Files::ReadAll(dir_.File("face.png"))};
    Cache({{"z", "Zed", "FR-France", "fb-7", 80}, {"y", "Yan", "FR-France", "fb-none", 60}});
    Named("Me");
    StartGame(3.5);
    // Gives the name of the sprite a row shows, or an empty string when it has none.
    auto avatarOf = [&](const char* row) {
        auto* parts = RT().scene.Find(row)->GetComponent<PlayerinforLeaderboad>();
        return parts->AvataImage->sprite ? parts->AvataImage->sprite->name() : std::string();
    };
    Tap("leaderboard-open");
    EXPECT_EQ(avatarOf("leaderboard-row-0"), "avatar-default") << "a picture that arrives later waits";
    // The picture arrives during this wait, but the rows already built keep the default one. Only
    // the next opening builds rows that use it.
    Wait(0.2);
    Tap("leaderboard-close");
    // The pause menu is up now and covers the control: its own button opens the list again.
    Tap("setting-leaderboard");
    Wait(0.1);
    EXPECT_TRUE(Panels()["leaderboard"]);
    EXPECT_EQ(avatarOf("leaderboard-row-0"), "avatar-fb-7");
    EXPECT_EQ(avatarOf("leaderboard-row-1"), "avatar-default");
    // The log names the player's ID from the list, y, and not the network ID fb-none that had no
    // account.
    EXPECT_TRUE(Log::Contains("Cann't get avatar for userID y"));
}

// ---- the name entry ----

TEST_F(Panel, TheFirstRunsPlayerMeetsTheNameEntryOverTheList) {
    // No name was set up beforehand, which is what makes this a first run.
    StartGame(3.5);
    EXPECT_FALSE(Panels()["createname"]) << "it waits for the list";
    const std::string suggestion = Text("RandomName");
    EXPECT_TRUE(std::regex_match(suggestion, std::regex("Player[0-9]{6}"))) << suggestion;
    EXPECT_NE(suggestion, Text("MyName"));
    Tap("leaderboard-open");
    EXPECT_TRUE(Panels()["createname"]);
    EXPECT_EQ(Field().textComponent->text, suggestion);

    // Typing replaces the suggestion. The blanks at both ends are to be cut off, while the two
    // bytes of the last letter must come through unharmed.
    Field().Type("  Zo\xc3\xab  ");
    Tap("name-confirm");
    EXPECT_FALSE(Panels()["createname"]);
    EXPECT_EQ(Text("MyName"), "Zo\xc3\xab");
    EXPECT_EQ(Text("RandomName"), "Zo\xc3\xab");
    EXPECT_EQ(Board()["me"]["name"], "Zo\xc3\xab");

    Restart();
    StartGame(3.5);
    Tap("leaderboard-open");
    EXPECT_FALSE(Panels()["createname"]) << "a confirmed name is not asked again";
}

// The most characters allowed, of the widest letter, stay in their place: a name in the name
// entry's field, in the list's row and in the own row (left of the flag and the score), a country
// line in the list's row, and an account name and a password in the login screen's fields the name
// entry opens.
TEST_F(Panel, TheMostWideLettersStayInTheirFieldsAndRows) {
    const std::string wide(Leaderboard::kMaxNameLength, 'W');
    // The list takes countries of up to 128 characters; the geolocation's own run to 47
    // ("GS-South Georgia and the South Sandwich Islands").
    Cache({{"a", wide, "FR-" + std::string(125, 'W'), "", 900},
           {"b", "Bob", "GS-South Georgia and the South Sandwich Islands", "", 800}});
    StartGame(3.5);
    auto staysInside = [this](const std::string& what, Object* o) {
        ASSERT_NE(o, nullptr) << what;
        const Ink ink = InkOf(*o);
        // Hidden or empty text would also have nothing outside its box, so a minimum of ink inside
        // proves that the text was really drawn.
        EXPECT_GT(ink.inside, 100) << what;
        EXPECT_EQ(ink.outside, 0) << what;
    };
    Tap("leaderboard-open");
    ASSERT_TRUE(Panels()["createname"]);
    Field().Type(wide);
    Wait(0.5);
    staysInside("the name entry's field", RT().scene.Find("name-input-text"));

    Tap("name-facebook");
    Wait(0.5);
    ASSERT_TRUE(Panels()["login"]);
    for (auto [field, limit] : {std::pair{"login-name", 64}, {"login-password", 256}}) {
        RT().scene.Find(field)->GetComponent<InputField>()->Type(std::string(limit, 'W'));
        Wait(0.1);
        staysInside(field, RT().scene.Find(std::string(field) + "-text"));
    }
    // Cancelling returns to the name entry, which must still hold the wide name typed before: the
    // confirmation below stores it, and the own row is checked for it.
    Tap("login-cancel");
    Wait(0.5);

    Tap("name-confirm");
    Wait(0.5);
    ASSERT_EQ(Board()["me"]["name"], wide);
    Object* rows = RT().scene.Find("leaderboard-rows");
    ASSERT_FALSE(rows->Children().empty());
    staysInside("the list's row", rows->Children().front()->FindChild("name"));
    staysInside("the own row", RT().scene.Find("leaderboard-me")->FindChild("name"));
    for (Object* row : rows->Children())
        staysInside(row->name + "'s country", row->FindChild("country"));
}

TEST_F(Panel, ConfirmingTakesTheSuggestionOrRefusesANameOfBlanks) {
    StartGame(3.5);
    Tap("leaderboard-open");
    Field().Type("   ");
    Tap("name-confirm");
    EXPECT_TRUE(Panels()["createname"]);
    EXPECT_TRUE(RT().scene.Find("name-message")->activeInHierarchy());
    EXPECT_NE(Text("MyName"), "   ");

    // Typing replaces the three blanks, so the field holds only the new letters: 24 of the 30.
    Field().Type(std::string(30, 'x'));
    EXPECT_EQ(Field().text(), std::string(24, 'x')) << "the field stops at 24 characters";

    // Read before confirming, because a confirmation writes the chosen name over the stored
    // suggestion.
    const std::string suggestion = Text("RandomName");
    // An empty field and one of blanks differ: the empty one accepts the suggestion, the other is
    // refused with a message.
    Field().Type("");
    Tap("name-confirm");
    EXPECT_FALSE(Panels()["createname"]);
    EXPECT_EQ(Text("MyName"), suggestion);
}

TEST_F(Panel, TheSocialLoginButtonLogsInAndTheNetworksNameAndPictureAreThePlayers) {
    Pixels face;
    face.width = face.height = 4;
    face.argb.assign(16, 0xff3366cc);
    ASSERT_TRUE(Vector::WritePng(face, dir_.File("face.png")));
    services_.social.accounts["zed"] = {{"fb-7", "Zed"}, *Files::ReadAll(dir_.File("face.png"))};
    StartGame(3.5);
    Tap("leaderboard-open");
    Tap("name-facebook");
    ASSERT_TRUE(Panels()["login"]) << "the social network's login comes over the name entry";
    RT().scene.Find("login-name")->GetComponent<InputField>()->Type("zed");
    Tap("login-ok");
    Wait(0.2);
    EXPECT_FALSE(Panels()["login"]);
    EXPECT_EQ(Text("userIDfacebook"), "fb-7");
    // The network's name is taken over by the login alone; the name entry's own confirm button is
    // not pressed.
    EXPECT_EQ(Text("MyName"), "Zed");
    auto& me = KorvanePlay::Bridge::BridgeLeaderBoard::instance->myInfo;
    EXPECT_EQ(me.name, "Zed");
    ASSERT_NE(me.avatar, nullptr);
    // The picture on disk is 4 by 4, yet the avatar is expected at 128 by 128, so the size does
    // not follow the file's.
    EXPECT_EQ(me.avatar->nativeSize(), (Vec2{128, 128}));
}

TEST_F(Panel, TheDebugKeyRenamesOnlyWithDebugKeysAndNotWhileTyping) {
    Named("Me");
    StartGame(3.5);
    auto pressA = [&] {
        InputEvent e{InputEvent::Type::Key, {}};
        e.key = Key::A;
        rt().Queue(e);
        session().Frame();
    };
    pressA();
    EXPECT_EQ(Text("MyName"), "Me");
    // The switch is shared by the whole process and not part of the session, so it must be off
    // again before the test ends. An ASSERT between here and there could leave it on for later
    // tests.
    BridgeController::debugKeys() = true;
    rt().ui.Focus(&Field());
    Tap("name-input");
    pressA();
    EXPECT_EQ(Text("MyName"), "Me") << "typing an a into a field";
    // Both the edit and the focus have to end, or the next key press could still count as typing.
    Field().EndEdit();
    rt().ui.Focus(nullptr);
    pressA();
    BridgeController::debugKeys() = false;
    // The debug name has one to three digits, which sets it apart from the six of a first run's
    // suggestion.
    EXPECT_TRUE(std::regex_match(Text("MyName"), std::regex("Player[0-9]{1,3}"))) << Text("MyName");
}

}  // namespace
