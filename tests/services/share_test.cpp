// Sharing a screenshot: the picture written to the cache folder and shown on the share panel, the
// panel's copy, save and post buttons, and sharing with no screen to read.
#include <gtest/gtest.h>

#include "app/dump.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/sdl/sdl_renderer.h"
#include "services/bridgecontroller.h"
#include "services/sharepanel.h"
#include "support/fixture.h"

using KorvanePlay::Bridge::BridgeController;
using KorvanePlayMobileAds::SharePanel;
using json = nlohmann::ordered_json;

namespace {
const std::string kStore = "https://play.google.com/store/apps/details?id=com.korvaneplay.tumbloo";
}

class Sharing : public GameFixture {
  protected:
    void SetUp() override {
        std::string error;
        renderer_ = SdlRenderer::CreateSoftware(&error);
        ASSERT_TRUE(renderer_) << error;
        services_.share.picturesDir = dir_.File("Pictures");
        services_.social.accounts["ann"] = {{"1001", "Ann"}, {}};
        MarkTutorialDone();
        StartGame(3.5);
        rt().SetCaptureRenderer(renderer_.get());
    }
    // Taps the share button and lets the picture be written and the panel come up.
    void Share() {
        Tap("share");
        for (int i = 0; i < 3; ++i)
            session().Frame();
    }
    std::string Shot() { return Files::Join(rt().cacheDir(), "shared img.png"); }
    json Shared() { return Dump::State()["shared"]; }
    std::string Status() { return SharePanel::instance->status->text; }
    std::unique_ptr<SdlRenderer> renderer_;
};

// In a window of any shape the panel shows the screenshot in the window's proportions, not pressed
// into the place a 9:16 screen fills, inside that place and framed all round.
TEST_F(Sharing, ThePictureKeepsTheWindowsProportionsInsideItsPlace) {
    Object* shot = rt().scene.Find("share-picture");
    Object* frame = rt().scene.Find("share-frame");
    const Rect place = shot->WorldRect();
    const Vec2 margin{frame->size().x - shot->size().x, frame->size().y - shot->size().y};
    const std::pair<int, int> sizes[] = {{1024, 768}, {540, 960}, {320, 480}, {480, 1040}, {800, 900}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        rt().screenW = w;
        rt().screenH = h;
        Share();
        ASSERT_TRUE(Dump::State()["panels"]["share"]);
        const Rect r = shot->WorldRect();
        EXPECT_NEAR(r.size.x / r.size.y, float(w) / float(h), 0.01f);
        EXPECT_LE(r.size.x, place.size.x + 0.01f);
        EXPECT_LE(r.size.y, place.size.y + 0.01f);
        EXPECT_TRUE(std::abs(r.size.x - place.size.x) < 0.01f || std::abs(r.size.y - place.size.y) < 0.01f)
            << "as large as the place allows";
        EXPECT_NEAR(frame->size().x, r.size.x + margin.x, 0.01f);
        EXPECT_NEAR(frame->size().y, r.size.y + margin.y, 0.01f);
        Tap("share-close");
        Wait(0.5);
    }
}

TEST_F(Sharing, TheScreenIsWrittenAsAPictureAndShownOnThePanel) {
    EXPECT_TRUE(Shared().is_null());
    Share();
    ASSERT_TRUE(Dump::State()["panels"]["share"]);
    EXPECT_EQ(Shared(), (json{{"file", Shot()},
                              {"text", "Tumbloo"},
                              {"subject", kStore},
                              {"copied", false},
                              {"saved", nullptr},
                              {"posted", nullptr}}));
    auto first = Files::ReadAll(Shot());
    ASSERT_TRUE(first);
    std::string error;
    auto pixels = Picture::DecodePng(*first, &error);
    ASSERT_TRUE(pixels) << error;
    EXPECT_EQ(pixels->width, 540);
    EXPECT_EQ(pixels->height, 960);
    // The board is in the picture: not one flat colour.
    EXPECT_NE(std::count(pixels->argb.begin(), pixels->argb.end(), pixels->argb[0]),
              static_cast<long>(pixels->argb.size()));
    ASSERT_NE(SharePanel::instance->picture->sprite, nullptr);
    EXPECT_EQ(SharePanel::instance->picture->sprite->nativeSize(), (Vec2{540, 960}));

    Tap("share-close");
    EXPECT_FALSE(Dump::State()["panels"]["share"]);

    // A second share, of a board with a ball lifted, replaces the same file.
    Tap("column-0");
    Wait(0.5);
    Share();
    auto second = Files::ReadAll(Shot());
    ASSERT_TRUE(second);
    EXPECT_TRUE(*second != *first) << "the picture of the new board";
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(rt().cacheDir()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(Sharing, CopySaveAndPostDoWhatTheySay) {
    Share();
    Tap("share-copy");
    EXPECT_EQ(services_.share.copied, std::vector<std::string>{kStore});
    EXPECT_EQ(Status(), "Link copied");

    // Named by the clock: two saves in the same second.
    Clock::TimePoint at;
    ASSERT_TRUE(Clock::Parse("2027-03-01 09:30:00", &at));
    ASSERT_TRUE(session().SetWallClock(at));
    Tap("share-save");
    EXPECT_EQ(Status(), "Saving...");
    session().Frame();
    std::string saved = Shared()["saved"];
    EXPECT_EQ(saved, dir_.File("Pictures/Tumbloo 2027-03-01 09.30.00.png"));
    EXPECT_EQ(Files::ReadAll(saved), Files::ReadAll(Shot()));
    Tap("share-save");
    session().Frame();
    std::string again = Shared()["saved"];
    EXPECT_NE(again, saved) << "a second save never replaces the first";
    EXPECT_NE(again.find(" (2).png"), std::string::npos) << again;

    // Not logged in: the post asks for the login first.
    Tap("share-post");
    EXPECT_TRUE(Dump::State()["panels"]["login"]);
    EXPECT_EQ(Status(), "Log in, then post");
    EXPECT_TRUE(services_.social.shared.empty());
    Tap("login-cancel");
    services_.social.Login("ann", "", [](const SocialResult&) {});
    session().Frame();
    Tap("share-post");
    session().Frame();
    EXPECT_EQ(services_.social.shared, std::vector<std::string>{kStore});
    EXPECT_EQ(Status(), "Posted");
    EXPECT_EQ(Shared()["posted"], "1");
    EXPECT_EQ(Shared()["copied"], true);
}

TEST_F(Sharing, WithNoScreenToReadTheLinkIsSharedAlone) {
    rt().SetCaptureRenderer(nullptr);
    BridgeController::instance->ShareGame(nullptr);
    for (int i = 0; i < 3; ++i)
        session().Frame();
    ASSERT_TRUE(Dump::State()["panels"]["share"]);
    EXPECT_EQ(Shared()["file"], "");
    EXPECT_EQ(Shared()["subject"], kStore);
    EXPECT_FALSE(Files::Exists(Shot()));
    EXPECT_EQ(SharePanel::instance->picture->sprite, nullptr);
    EXPECT_EQ(Status(), "The screen could not be read: share the link");
    Tap("share-save");
    EXPECT_EQ(Status(), "No picture to save");
    Tap("share-copy");
    EXPECT_EQ(services_.share.copied, std::vector<std::string>{kStore});
}
