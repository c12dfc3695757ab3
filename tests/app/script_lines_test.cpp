// The script lines for panels and services: the wall clock, the network, waiting for answers, and
// sliders, text fields and drags by name.
#include <gtest/gtest.h>

#include <sstream>

#include "app/script.h"
#include "support/fixture.h"
#include "themes/settingpanel.h"

namespace {
// Each Play call builds a new runner over the same session, so what a line changes there (network
// off, app paused, clock set) still holds in the next call and in the C++ code between two calls.
class ScriptLines : public GameFixture {
  protected:
    void SetUp() override {
        MarkTutorialDone();
        StartGame(0.5);
    }
    // Runs `text` as a script; the error text when a line fails, "" when all went well.
    std::string Play(const std::string& text) {
        // A parse error returns before a runner exists, so no line of a malformed text has taken
        // effect.
        std::vector<ScriptLine> lines;
        ScriptError err;
        if (!ParseScript(text, &lines, &err)) return err.Text();
        ScriptRunner runner(session(), out);
        // The limit is counted on a made-up wall clock that moves only when the runner idles. At
        // 0.5 s for each idle call, 30 s are over after 60 calls, so a sync without an answer ends
        // without a real wait of half a minute.
        runner.syncLimitSeconds = 30;
        runner.wallSeconds = [this] { return fakeWall; };
        runner.idle = [this] { fakeWall += 0.5; };
        return runner.Run(lines, 0, &err) ? "" : err.Text();
    }
    std::ostringstream out;
    // Kept by the fixture and not set back between Play calls, so a later runner may start with it
    // above zero.
    double fakeWall = 0;
};
}  // namespace

TEST_F(ScriptLines, NowSetsTheWallClockAndWaitMovesItPausedOrNot) {
    // The first wait leads to 23:59:50, still 1 March. Only if the wait under pause counts too
    // does the clock reach 00:00:10 on 2 March, day 31 + 28 + 2 = 61.
    ASSERT_EQ(Play("now 2027-03-01T23:59:30\nwait 20\npause\nwait 20\nresume\n"), "");
    EXPECT_EQ(rt().clock().Format(rt().clock().Now()).substr(0, 16), "2027-03-02 00:00");
    EXPECT_EQ(rt().clock().DayOfYear(), 61);
}

TEST_F(ScriptLines, NetOffMakesRequestsFailAndSyncWaitsForEveryAnswer) {
    Net::Request r;
    r.url = "http://srv/config/x";
    std::vector<int> answers;
    ASSERT_EQ(Play("net off\n"), "");
    // Sent from C++ after the script that switched the network off has ended; the request still
    // meets the offline state.
    services_.Http().Send(r, [&](const Net::Response& a) { answers.push_back(a.status); });
    ASSERT_EQ(Play("sync\nnet on\n"), "");
    EXPECT_EQ(answers, std::vector<int>{0}) << "offline: answered at once with no status";

    // An answer that needs another request before it is applied: sync waits for both.
    double gameTime = rt().time.time;
    // From here the route answers with 200, so the nested request below gets its own 200 and the
    // list grows from {0} to {0, 200, 200}.
    services_.http.Route("GET", "/config/x", Net::MakeResponse(200, "{}"));
    services_.Http().Send(r, [&](const Net::Response& a) {
        answers.push_back(a.status);
        services_.Http().Send(r, [&](const Net::Response& b) { answers.push_back(b.status); });
    });
    ASSERT_EQ(Play("sync\n"), "");
    EXPECT_EQ(answers, (std::vector<int>{0, 200, 200}));
    EXPECT_EQ(rt().time.time, gameTime) << "game time stands still during sync";

    services_.http.ClearRoutes();
    services_.Http().Send(r, [](const Net::Response&) {});
    EXPECT_EQ(Play("wait 1\nsync\n"), "script:2: sync: 1 requests unanswered after 30 s");
}

TEST_F(ScriptLines, SlideTypeAndDragReachTheNamedControls) {
    Object& canvas = *rt().scene.Find("Canvas");
    Object& s = NewObject("volume", &canvas);
    s.SetSize({400, 60});
    auto& slider = s.AddComponent<Slider>();
    // With this maximum the script's 0.25, a share of the range, must arrive as 2.5, and in a
    // single change.
    slider.maxValue = 10;
    std::vector<float> seen;
    slider.onValueChanged.push_back([&](float v) { seen.push_back(v); });
    Object& f = NewObject("name-field", &canvas);
    f.SetSize({600, 100});
    // Offsets of 0, -300 and 400 with heights of 60, 100 and 300 leave gaps, so none of the three
    // controls covers another.
    f.SetLocalPosition({0, -300, 0});
    auto& field = f.AddComponent<InputField>();
    field.characterLimit = 5;
    std::string ended;
    field.onEndEdit.push_back([&](const std::string& t) { ended = t; });
    // A drag target that records how far the pointer travelled.
    struct Dragged : Component {
        float from = 0, to = 0;
        bool WantsPointer() const override { return true; }
        void OnPointerDown(PointerEvent& e) override { from = to = e.position.x; }
        void OnDrag(PointerEvent& e) override { to = e.position.x; }
    };
    Object& d = NewObject("list", &canvas);
    d.SetSize({300, 300});
    d.SetLocalPosition({0, 400, 0});
    // The image gives the pointer something to hit; the recording component has no picture of its
    // own.
    d.AddComponent<Image>().raycastTarget = true;
    auto& dragged = d.AddComponent<Dragged>();

    ASSERT_EQ(Play("slide volume 0.25\ntype name-field Zoë Ann\ndrag list -60\n"), "");
    EXPECT_EQ(seen, std::vector<float>{2.5f});
    EXPECT_EQ(field.text(), "Zoë A") << "five characters, counted as characters, not bytes";
    EXPECT_EQ(ended, "Zoë A");
    // The script's distance is divided by the view's scale to get canvas units: at a scale of 0.5,
    // -60 pixels would be -120 units.
    EXPECT_NEAR(dragged.to - dragged.from, -60 / rt().view().scale, 0.5f) << "DX is in window pixels";

    // The first two names exist but carry the wrong kind of control, so the lookup must go by
    // component as well as by name.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"slide name-field 0.5", "script:1: no slider named 'name-field'"},
        {"type volume hi", "script:1: no text field named 'volume'"},
        {"drag nowhere 10", "script:1: no control named 'nowhere'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Play(c.line), c.error);
    slider.interactable = false;
    EXPECT_EQ(Play("slide volume 1"), "script:1: slider 'volume' is not usable now");
}

TEST_F(ScriptLines, EscapeOpensAndClosesThePauseMenu) {
    // Reads the panel's flag anew at each call, so one lambda serves before and after each script.
    auto open = [] { return SettingPanel::instance->_active; };
    Wait(3);
    ASSERT_EQ(Play("key escape\nwait 1\n"), "");
    EXPECT_TRUE(open());
    ASSERT_EQ(Play("key escape\nwait 1\n"), "");
    EXPECT_FALSE(open());
    ASSERT_EQ(Play("key escape\nwait 1\ntap setting-close\nwait 1\n"), "");
    EXPECT_FALSE(open()) << "the resume control closes what Escape opened";
}

TEST_F(ScriptLines, TheDumpSaysWhenTheAppIsInTheBackground) {
    auto paused = [&] {
        // A stream of its own, so that the text parsed below is this one dump and nothing that
        // earlier Play calls wrote.
        std::ostringstream o;
        std::vector<ScriptLine> lines;
        ScriptError err;
        ParseScript("dump\n", &lines, &err);
        ScriptRunner(session(), o).Run(lines, 0, &err);
        return nlohmann::json::parse(o.str())["paused"].get<bool>();
    };
    EXPECT_FALSE(paused());
    ASSERT_EQ(Play("pause\n"), "");
    EXPECT_TRUE(paused());
    ASSERT_EQ(Play("resume\n"), "");
    EXPECT_FALSE(paused());
}
