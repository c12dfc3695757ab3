// Pictures of the services' panels for docs/screens: TUMBLOO_SCREENS_DIR=DIR writes share.png,
// rate.png and login.png there (scripts/make-screens does).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_renderer.h"
#include "services/bridgecontroller.h"
#include "services/facebookcontroller.h"
#include "support/fixture.h"

// Plays a scripted game through the share, rating and login panels and saves pictures of them
// drawn by a software renderer. It skips unless the environment names an output directory, so an
// ordinary test run writes nothing. Each panel is opened and given time to settle with Wait before
// shot builds the frame and saves it, so the order of taps and waits decides what every picture
// shows.
TEST_F(GameFixture, ServicesScreens) {
    const char* dir = std::getenv("TUMBLOO_SCREENS_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "set TUMBLOO_SCREENS_DIR to write the services' screens";
    std::filesystem::create_directories(dir);
    std::string error;
    auto renderer = SdlRenderer::CreateSoftware(&error);
    ASSERT_TRUE(renderer) << error;
    Make(11);
    MarkTutorialDone();
    rt().store().SetString("style", "cho");
    StartGame(4.0);
    rt().SetCaptureRenderer(renderer.get());
    auto shot = [&](const std::string& name) {
        std::string path = std::string(dir) + "/" + name;
        // A fatal assertion returns from this lambda only: after a failed save the test still goes
        // on to the next pictures.
        ASSERT_TRUE(renderer->SavePng(rt().BuildFrame(), path, &error)) << error;
        EXPECT_GT(std::filesystem::file_size(path), 10000u);
    };
    Tap("column-4");
    Wait(0.3);
    Tap("column-3");
    Wait(1.5);
    Tap("share");
    Wait(0.2);
    Tap("share-copy");
    Wait(0.1);
    shot("share.png");
    Tap("share-close");
    KorvanePlay::Bridge::BridgeController::instance->RateGame(nullptr);
    Wait(0.1);
    rt().scene.Find("rate-slider")->GetComponent<Slider>()->SetFraction(0.85f);
    Wait(0.2);
    shot("rate.png");
    // The rating panel is still open, so moving its slider lower gives a second picture without
    // another RateGame call.
    rt().scene.Find("rate-slider")->GetComponent<Slider>()->SetFraction(0.45f);
    Wait(0.2);
    shot("rate-feedback.png");
    Tap("rate-nothanks");

    // The login screen after a wrong password, the next one being typed.
    services_.social.accounts["Ann"] = {{"1001", "Ann"}, {}};
    services_.social.passwords["Ann"] = "the right one";
    KorvanePlayMobileAds::FacebookController::instance->SignInFacebook();
    Wait(0.1);
    rt().scene.Find("login-name")->GetComponent<InputField>()->Type("Ann");
    rt().scene.Find("login-password")->GetComponent<InputField>()->Type("a wrong one");
    Tap("login-ok");
    Wait(0.2);
    rt().scene.Find("login-password")->GetComponent<InputField>()->Type("the right");
    Wait(0.1);
    shot("login.png");
}
