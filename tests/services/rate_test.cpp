// The rate prompt: stars from the slider, what the main button does for each rating, the feedback
// e-mail, the no-thanks and don't-show-again buttons, and the facade's once-per-installation rule.
#include <gtest/gtest.h>

#include "app/dump.h"
#include "services/bridgecontroller.h"
#include "services/ratecontroller.h"
#include "support/fixture.h"

using KorvanePlay::Bridge::BridgeController;
using KorvanePlayMobileAds::RateController;
using json = nlohmann::ordered_json;

namespace {
// The address expected for a rating of four or five stars.
const std::string kStore = "https://play.google.com/store/apps/details?id=com.korvaneplay.tumbloo";
}

class RatePrompt : public GameFixture {
  protected:
    void SetUp() override {
        MarkTutorialDone();
        StartGame(0.5);
    }
    RateController& Rate() { return *RateController::instance; }
    // As the script line `slide rate-slider V` does.
    void Slide(float v) {
        // Find is not checked, so the slider must exist in the scene. The frame that follows lets
        // the prompt react before a test reads it.
        rt().scene.Find("rate-slider")->GetComponent<Slider>()->SetFraction(v);
        session().Frame();
    }
    // Looks at the parents too, so a button inside a closed panel counts as not shown, and so does
    // a name that is not found.
    bool Shown(const std::string& name) {
        Object* o = rt().scene.Find(name);
        return o && o->activeInHierarchy();
    }
    // Counts by each star's own flag, whatever the state of the panel around it; a bool adds 0 or
    // 1.
    int StarsShown() {
        int n = 0;
        for (Object* s : Rate().startList)
            n += s->activeSelf();
        return n;
    }
    json State() { return Dump::State(); }
};

TEST_F(RatePrompt, TheSliderGivesStarsAndTheirWords) {
    // A null action is accepted, and the prompt opens all the same.
    BridgeController::instance->RateGame(nullptr);
    session().Frame();
    ASSERT_TRUE(State()["panels"]["rate"]);
    EXPECT_EQ(Rate().titlegame->text, "Rate Tumbloo");
    EXPECT_EQ(Rate().question->text, "How would you rate Tumbloo?");
    // The values lie on both sides of each limit: 0.8 gives five stars and 0.79 four, and so on
    // down to 0.02 for one and 0.01 for none. The last case goes back up from 0 to 0.5, so stars
    // that were switched off must come on again.
    struct Case {
        float value;
        int stars;
    } cases[] = {{1.0f, 5}, {0.8f, 5},  {0.79f, 4}, {0.6f, 4},  {0.59f, 3}, {0.4f, 3}, {0.39f, 2},
                 {0.2f, 2}, {0.19f, 1}, {0.02f, 1}, {0.01f, 0}, {0.0f, 0},  {0.5f, 3}};
    for (const auto& c : cases) {
        Slide(c.value);
        EXPECT_EQ(State()["rate"], (json{{"stars", c.stars}, {"panel", true}})) << c.value;
        EXPECT_EQ(StarsShown(), c.stars) << c.value;
        // Four stars are the limit for the friendly wording. Three or fewer, none included, ask
        // for feedback.
        bool good = c.stars >= 4;
        EXPECT_EQ(Rate().yesRate->text, good ? "RATE NOW!" : "SEND FEEDBACK") << c.value;
        EXPECT_EQ(Rate().question->text, good
                                             ? "Awesome! Let's do it!"
                                             : "That's bad. Would you like to give us some feedback instead?")
            << c.value;
    }
}

TEST_F(RatePrompt, TheMainButtonRatesWritesToUsOrOnlyCloses) {
    const std::string mail =
        "mailto:feedback@korvaneplay.example?subject=Tumbloo&body=Hello%20guy%21%0D%0APlease%20comment%20so%"
        "20we%20"
        "can%20improve%20the%20game%20better.%0D%0AThank%20you%21";
    // By the slider's limits these are 0, 1, 2, 3, 4 and 5 stars: none or one only closes the
    // prompt, two or three open the mail, four or five the store.
    struct Case {
        float value;
        const char* opens;  // null: nothing
    } cases[] = {{0.0f, nullptr}, {0.1f, nullptr}, {0.3f, "mail"},
                 {0.5f, "mail"},  {0.7f, "store"}, {0.9f, "store"}};
    for (const auto& c : cases) {
        // The tap at the end of each round closes the panel, so it has to be opened again.
        Rate().EnablePanelRate(true);
        Slide(c.value);
        // Cleared so that the check sees this round's address alone. The dump keeps its own list,
        // which is why the last check still finds all four.
        services_.urls.opened.clear();
        Tap("rate-now");
        EXPECT_FALSE(State()["panels"]["rate"]) << c.value;
        std::vector<std::string> expect;
        if (c.opens) expect.push_back(std::string(c.opens) == "mail" ? mail : kStore);
        EXPECT_EQ(services_.urls.opened, expect) << c.value;
    }
    // The dump lists every address opened, in order.
    EXPECT_EQ(State()["opened"], json::array({mail, mail, kStore, kStore}));
}

// A plus sign in the text becomes %2B and a space %20, so the two stay distinct. Letters outside
// ASCII are escaped byte by byte: the two UTF-8 bytes of the accented letter give %C3%A9.
TEST_F(RatePrompt, TheProductNameIsEscapedWithSpacesAsPercent20) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"Tumbloo", "Tumbloo"},     {"Tumbloo Two", "Tumbloo%20Two"},       {"a+b c", "a%2Bb%20c"},
        {"x&y=z?", "x%26y%3Dz%3F"}, {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RateController::MyEscapeURL(c.text), c.escaped) << c.text;
    // Changed after the start of the game, so this also shows that the address is built from the
    // current name at the time of the call.
    Rate().gamename = "Tumbloo Two";
    // rfind with position 0 can match only at the start, so a result of 0 means the address begins
    // with this text.
    EXPECT_EQ(Rate().MailAddress().rfind(
                  "mailto:feedback@korvaneplay.example?subject=Tumbloo%20Two&body=Hello%20", 0),
              0u);
}

TEST_F(RatePrompt, NoThanksOffersDontShowAgainNextTimeInTheRunAndTheSliderTakesItBack) {
    Rate().EnablePanelRate(true);
    Slide(0.9f);
    EXPECT_TRUE(Shown("rate-nothanks"));
    EXPECT_FALSE(Shown("rate-dontagain"));
    Tap("rate-nothanks");
    EXPECT_FALSE(State()["panels"]["rate"]);
    // Closing with no-thanks also clears the rating and puts the slider back to zero, so the next
    // opening starts without stars.
    EXPECT_EQ(State()["rate"]["stars"], 0);
    EXPECT_EQ(Rate().mainSlider->value(), 0.0f);
    EXPECT_EQ(rt().store().GetInt("Rate"), 0) << "no thanks stores nothing";

    Rate().EnablePanelRate(true);
    // The swap of the two buttons is checked after the panel has been opened again and a frame has
    // run.
    session().Frame();
    EXPECT_TRUE(Shown("rate-dontagain"));
    EXPECT_FALSE(Shown("rate-nothanks"));
    Slide(0.3f);  // moving the slider brings no-thanks back
    EXPECT_TRUE(Shown("rate-nothanks"));
    EXPECT_FALSE(Shown("rate-dontagain"));
    Tap("rate-nothanks");  // the second no-thanks of the run swaps nothing
    Rate().EnablePanelRate(true);
    session().Frame();
    EXPECT_TRUE(Shown("rate-nothanks"));
    EXPECT_FALSE(Shown("rate-dontagain"));

    // A new run offers don't-show-again after its first no-thanks again; it stores the mark.
    Restart();
    StartGame(0.5);
    Rate().EnablePanelRate(true);
    Tap("rate-nothanks");
    Rate().EnablePanelRate(true);
    session().Frame();
    Tap("rate-dontagain");
    EXPECT_FALSE(State()["panels"]["rate"]);
    // This is the same mark the facade stores when it opens the prompt; no-thanks left it at 0.
    EXPECT_EQ(rt().store().GetInt("Rate"), 1);
}

TEST_F(RatePrompt, TheFacadeOpensThePromptOncePerInstallationAndRunsItsActionFirst) {
    std::vector<std::string> order;
    // The action looks at the panel while it runs, so "before" in the list proves that the prompt
    // was still closed at that moment.
    BridgeController::instance->RateGame(
        [&] { order.push_back(State()["panels"]["rate"] ? "after" : "before"); });
    EXPECT_EQ(order, std::vector<std::string>{"before"});
    EXPECT_TRUE(State()["panels"]["rate"]);
    EXPECT_EQ(rt().store().GetInt("Rate"), 1) << "stored as it opens, whatever the player does in it";
    Tap("rate-nothanks");
    // The mark is now 1, so the prompt stays closed, but the action passed in must run even so.
    BridgeController::instance->RateGame([&] { order.push_back("again"); });
    session().Frame();
    EXPECT_EQ(order.back(), "again");
    EXPECT_FALSE(State()["panels"]["rate"]);
    // Neither opening the prompt nor no-thanks may lead to the store or the mail.
    EXPECT_TRUE(services_.urls.opened.empty());
}
