// Social login against a real tumbloo-server: the login screen, the first account's id kept, the
// name and the picture for the leaderboard, other players' pictures, and the login kept for the
// next launch; a wrong password, cancelling and being offline.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "online_fixture.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "services/facebookcontroller.h"
#include "services/loginpanel.h"

using KorvanePlayMobileAds::FacebookController;

namespace {
// What the leaderboard would hear.
class Listener : public Component {
  public:
    std::vector<std::string> names;
    std::vector<SpriteRef> pictures;
};

// A small PNG of one colour.
std::string Png(uint32_t argb, int side) {
    Pixels p;
    p.width = p.height = side;
    p.argb.assign(size_t(side) * side, argb);
    return *Picture::EncodePng(p);
}
}  // namespace

class SocialLoginOnline : public OnlineGame {
  protected:
    void SetUp() override {
        for (auto [name, colour] :
             {std::pair<const char*, uint32_t>{"Ann", 0xffff0000u}, {"Bob", 0xff0000ffu}}) {
            std::string file = ServerDir() + "/" + name + ".png", password = ServerDir() + "/" + name + ".pw";
            std::ofstream(file, std::ios::binary) << Png(colour, 200);
            std::ofstream(password) << Password(name) << "\n";
            std::string out;
            ASSERT_EQ(ServerTest::RunServerCommand({"users", "add", name, file, "--password-file", password,
                                                    "--data-dir", ServerDir()},
                                                   &out),
                      0)
                << out;
        }
        StartServer();
        Launch();
    }
    // A launch of the game; the listener hears the facade's announcements.
    void Launch() {
        Make();
        rt().store().SetString("tut", "tut");
        StartGame();
        FacebookController& fb = *FacebookController::instance;
        Object& o = NewObject("listener");
        listener_ = &o.AddComponent<Listener>();
        fb.nameReceived.Connect(*listener_, [this](const std::string& n) { listener_->names.push_back(n); });
        fb.pictureReceived.Connect(*listener_, [this](SpriteRef s) { listener_->pictures.push_back(s); });
    }
    static std::string Password(const std::string& account) { return account + "'s own password"; }
    // The login screen as the player uses it: `account` and its password typed and OK, or cancel
    // when empty.
    void LogIn(const std::string& account) {
        FacebookController::instance->SignInFacebook();
        session_->Frame();
        ASSERT_TRUE(State()["panels"]["login"]);
        EXPECT_TRUE(rt().gameTimeHeld()) << "game time stands still under the login screen";
        if (account.empty()) {
            Tap("login-cancel");
        } else {
            Type(account, Password(account));
        }
        EXPECT_FALSE(State()["panels"]["login"]);
        EXPECT_FALSE(rt().gameTimeHeld());
        Settle();
    }
    // Types into the open login screen, as the script line `type` does, and presses OK.
    void Type(const std::string& account, const std::string& password) {
        for (auto [field, text] : {std::pair{"login-name", account}, {"login-password", password}}) {
            InputEvent e{InputEvent::Type::TypeInto, {}};
            e.control = field;
            e.text = text;
            rt().Queue(e);
            session_->Frame();
        }
        Tap("login-ok");
    }
    InputField& Field(const std::string& name) { return *rt().scene.Find(name)->GetComponent<InputField>(); }
    std::string Stored() { return rt().store().GetString("userIDfacebook"); }

    Listener* listener_ = nullptr;
};

TEST_F(SocialLoginOnline, TheFirstAccountsIdStaysAndTheNameAndPictureArrive) {
    Log::ClearRecent();
    LogIn("Ann");
    std::string ann = Stored();
    ASSERT_FALSE(ann.empty());
    EXPECT_TRUE(Log::Contains("UserID  " + ann));
    EXPECT_EQ(listener_->names, std::vector<std::string>{"Ann"});
    ASSERT_EQ(listener_->pictures.size(), 1u);
    ASSERT_NE(listener_->pictures[0], nullptr);
    EXPECT_EQ(listener_->pictures[0]->nativeSize(), (Vec2{128, 128}));
    auto px = listener_->pictures[0]->Rasterize(128, 128);
    EXPECT_EQ(px->argb[64 * 128 + 64], 0xffff0000u) << "Ann's own picture, scaled";

    // Already logged in: nothing opens.
    Log::ClearRecent();
    FacebookController::instance->SignInFacebook();
    session_->Frame();
    EXPECT_FALSE(State()["panels"]["login"]);
    EXPECT_TRUE(Log::Contains("Already Logged in"));

    // Another account later: its name is the player's now, the first id stays.
    FacebookController::instance->LogoutFromFB();
    LogIn("Bob");
    EXPECT_EQ(Stored(), ann);
    EXPECT_EQ(listener_->names.back(), "Bob");
    EXPECT_EQ(FacebookController::instance->myName, "Bob");

    // The next launch is still logged in and asks for the profile at once.
    Launch();
    EXPECT_EQ(FacebookController::instance->myName, "Bob");
    ASSERT_NE(FacebookController::instance->myAvatar, nullptr);
    EXPECT_EQ(FacebookController::instance->myAvatar->Rasterize(128, 128)->argb[0], 0xff0000ffu);
}

TEST_F(SocialLoginOnline, AWrongPasswordLogsNothingInAndTheScreenSaysSo) {
    recordReplays_ = true;
    Launch();
    FacebookController::instance->SignInFacebook();
    session_->Frame();
    Type("Ann", "Bob's own password");
    EXPECT_FALSE(State()["panels"]["login"]);
    Settle();
    ASSERT_TRUE(State()["panels"]["login"]) << "the screen comes back";
    EXPECT_EQ(KorvanePlayMobileAds::LoginPanel::instance->message->text, "Wrong password");
    EXPECT_EQ(Field("login-name").text(), "Ann") << "the name stays";
    EXPECT_EQ(Field("login-password").text(), "");
    EXPECT_TRUE(rt().gameTimeHeld());
    EXPECT_FALSE(rt().store().HasKey("userIDfacebook"));
    EXPECT_TRUE(listener_->names.empty());

    // Typed again, rightly: in. The field shows stars, never the password.
    Type("Ann", "Ann's own passwor");
    Settle();
    Field("login-password").SetText("Ann's own password");
    EXPECT_EQ(rt().scene.Find("login-password-text")->GetComponent<Text>()->text, std::string(18, '*'));
    Tap("login-ok");
    Settle();
    EXPECT_FALSE(State()["panels"]["login"]);
    EXPECT_FALSE(rt().gameTimeHeld());
    EXPECT_EQ(listener_->names, std::vector<std::string>{"Ann"});

    // Nothing the game wrote holds a password typed (the replay logs have stars of its length).
    std::string all;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dataDir_->path()))
        if (f.is_regular_file()) {
            std::ifstream in(f.path(), std::ios::binary);
            all += (std::ostringstream() << in.rdbuf()).str();
        }
    EXPECT_NE(all.find(R"("login-password","*****************")"), std::string::npos)
        << "the typing is logged";
    for (const char* typed : {"Bob's own password", "Ann's own passwor"})
        EXPECT_EQ(all.find(typed), std::string::npos) << typed;
}

TEST_F(SocialLoginOnline, CancelledUnknownAndOfflineLoginsStoreNothing) {
    Log::ClearRecent();
    LogIn("");
    EXPECT_TRUE(Log::Contains("User cancer login!"));
    LogIn("Nobody");
    EXPECT_TRUE(Log::Contains("no account with that name"));
    EXPECT_FALSE(rt().store().HasKey("userIDfacebook"));
    EXPECT_TRUE(listener_->names.empty());

    // An empty name keeps the screen up with a word; cancel then.
    FacebookController::instance->SignInFacebook();
    session_->Frame();
    Field("login-name").Type("   ");
    Tap("login-ok");
    EXPECT_TRUE(State()["panels"]["login"]);
    EXPECT_EQ(KorvanePlayMobileAds::LoginPanel::instance->message->text, "Type the name of your account");
    Tap("login-cancel");

    local_->SetOnline(false);
    FacebookController::instance->SignInFacebook();
    session_->Frame();
    EXPECT_FALSE(State()["panels"]["login"]) << "no network: no login";
    EXPECT_FALSE(rt().gameTimeHeld());
}

TEST_F(SocialLoginOnline, OtherPlayersPicturesComeAsSpritesOrNothing) {
    LogIn("Ann");
    std::string ann = Stored();
    FacebookController::instance->LogoutFromFB();
    struct Case {
        std::string id;
        bool answers, picture;
    } cases[] = {
        {ann, true, true}, {"999999", true, false}, {"", false, false}, {"../db/LeaderBoard", true, false}};
    for (const auto& c : cases) {
        int calls = 0;
        SpriteRef got;
        FacebookController::instance->GetSpriteAvatarFB(c.id, [&](SpriteRef s) {
            ++calls;
            got = s;
        });
        Settle();
        EXPECT_EQ(calls, c.answers ? 1 : 0) << c.id;
        EXPECT_EQ(got != nullptr, c.picture) << c.id;
        if (got) {
            EXPECT_EQ(got->nativeSize(), (Vec2{128, 128}));
        }
    }
}
