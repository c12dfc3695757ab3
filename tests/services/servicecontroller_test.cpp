// The service object on the scripted services: reading the settings record, when records apply
// and which one wins, the start-up order, and the single instance.
#include <gtest/gtest.h>

#include "app/dump.h"
#include "layout/services_layout.h"
#include "platform/geolocation.h"
#include "platform/log.h"
#include "services/bridgecontroller.h"
#include "services/crosspromotioncontroller.h"
#include "services/filedata.h"
#include "services/ironcontroller.h"
#include "services/servicecontroller.h"
#include "support/fixture.h"

using KorvanePlay::CrossPromotion::CrossPromotionController;
using KorvanePlayMobileAds::FileData;
using KorvanePlayMobileAds::IronController;
using KorvanePlayMobileAds::ServiceController;
using json = nlohmann::ordered_json;

// Checks how a settings record is read and which record ends up in force. The FileData tests hand
// text straight to the parser. The ServiceStartup tests launch a game on scripted services and
// step it frame by frame, because the platform check, the fetch, the parsing and the applying
// follow one another over several frames. What applied is read from the "remote" part of the state
// dump, so the frame counts are themselves part of what is checked.
TEST(FileDataTest, EveryKeyIsOptionalAndUnusableValuesAreLeftOut) {
    struct Case {
        const char* text;
        bool record;  // a record comes out
        bool error;   // an error is reported
        // An empty optional means the key was absent or refused, which is not the same as 0: a gap
        // of 0 has to come through as 0.
        std::optional<int> gap, threshold;
        // A plain number, so absent and refused look alike: "firstTime": true reads as 0, not 1.
        int firstTime;
    } cases[] = {
        {"", false, false, {}, {}, 0},
        {"  \n", false, false, {}, {}, 0},
        {"{", false, true, {}, {}, 0},
        {"[1, 2]", false, true, {}, {}, 0},
        {"{}", true, false, {}, {}, 0},
        {R"({"timeIntersitialDefault": 90, "levelconditional": 25, "firstTime": 1})", true, false, 90, 25, 1},
        {R"({"timeIntersitialDefault": 0, "levelconditional": 4})", true, false, 0, 4, 0},
        {R"({"timeIntersitialDefault": 45.0, "unknown": {"deep": [1]}})", true, false, 45, {}, 0},
        // Wrong types and values no one can mean keep the value in force.
        {R"({"timeIntersitialDefault": "90", "levelconditional": "25", "firstTime": true})",
         true,
         false,
         {},
         {},
         0},
        {R"({"timeIntersitialDefault": -5, "levelconditional": 0})", true, false, {}, {}, 0},
        {R"({"levelconditional": 3})", true, false, {}, {}, 0},  // would retire the whole pool
        {R"({"timeIntersitialDefault": 12.5, "levelconditional": 1e12})", true, false, {}, {}, 0},
        {R"({"timeIntersitialDefault": null, "levelconditional": null})", true, false, {}, {}, 0},
    };
    // Record and error are checked apart because blank text gives neither, while "{" gives an
    // error and no record.
    for (const auto& c : cases) {
        std::string error;
        auto d = FileData::Parse(c.text, &error);
        ASSERT_EQ(d.has_value(), c.record) << c.text;
        EXPECT_EQ(!error.empty(), c.error) << c.text;
        // Rows without a record end here, since d is empty and must not be dereferenced.
        if (!d) continue;
        EXPECT_EQ(d->timeIntersitialDefault, c.gap) << c.text;
        EXPECT_EQ(d->levelconditional, c.threshold) << c.text;
        EXPECT_EQ(d->firstTime, c.firstTime) << c.text;
    }
    std::string error;
    auto full = FileData::Parse(
        R"({"LevelAllowADS": 3, "enableCrossPromotion": 1, "iconUrl": "http://x/i.png", "bannerUrl": "b",
            "videoUrl": "v", "videoUrlEndGame": "ve", "menuShowIcon": 1, "endgameShowIcon": 2,
            "settingShowBanner": 3, "endgameShowBanner": 4, "startShowVideo": 5, "endgameShowVideo": 6,
            "androidApp": "com.x", "iosApp": "id1", "countries": [{"code": "FR", "banner": "b1"}, 7, {"inter": 3}]})",
        &error);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->LevelAllowADS, 3);
    EXPECT_EQ(full->iconUrl, "http://x/i.png");
    EXPECT_EQ(full->endgameShowVideo, 6);
    EXPECT_EQ(full->iosApp, "id1");
    // Three entries go in and two come out: the bare 7 goes, so {"inter": 3} moves up to index 1.
    // The size is asserted because the lines below index into the list.
    ASSERT_EQ(full->countries.size(), 2u) << "entries that are not objects are skipped";
    EXPECT_EQ(full->countries[0].code, "FR");
    EXPECT_EQ(full->countries[0].banner, "b1");
    EXPECT_EQ(full->countries[1].inter, "") << "a number where a string belongs is left out";
}

// The built-in text goes through the same parser as a fetched record, so a syntax slip or a
// refused value in it fails here.
TEST(FileDataTest, TheBuiltInSettingsLetAPlayerPlay) {
    std::string error;
    auto d = FileData::Parse(ServiceController::BuiltInJsonData(), &error);
    ASSERT_TRUE(d) << error;
    ASSERT_TRUE(d->timeIntersitialDefault);
    EXPECT_GE(*d->timeIntersitialDefault, 180);
    EXPECT_EQ(d->firstTime, 0) << "the first interstitial of a run waits its interval too";
    EXPECT_EQ(d->levelconditional, 17);
    EXPECT_EQ(d->enableCrossPromotion, 0);
}

class ServiceStartup : public GameFixture {
  protected:
    // Counts frames instead of time, so a test can stop between an answer arriving and its being
    // applied.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            session().Frame();
    }
    json Remote() { return Dump::State()["remote"]; }
    // Dereferences the instance unchecked, so the service must exist already; the tests call
    // StartGame first.
    ServiceController& Service() { return *ServiceController::instance; }
};

// Follows one record through its stages: the fetch goes out on frame 2, the answer is parsed on
// frame 3 and raises isloadDataComplete, and frame 4 applies it and lowers the flag.
TEST_F(ServiceStartup, TheRemoteRecordAppliesTheFrameAfterTheFetchAndOnce) {
    // Each value the dump shows differs from the built-in one (25 against 17, 70 against 180, 1
    // against 0), so built-in settings cannot pass for these.
    services_.config.values["mobile_ads_android"] =
        R"({"levelconditional": 25, "timeIntersitialDefault": 70, "firstTime": 1, "LevelAllowADS": 4})";
    MarkTutorialDone();
    StartGame();  // frame 1: the geolocation asked, the platform check begun
    EXPECT_TRUE(services_.config.fetched.empty()) << "the fetch waits for the platform check";
    Frames(1);  // the check reports: app-open, the fetch
    ASSERT_EQ(services_.config.fetched, std::vector<std::string>{"mobile_ads_android"});
    ASSERT_FALSE(services_.analytics.events.empty());
    EXPECT_EQ(services_.analytics.events[0].name, "app_open");
    Frames(1);  // the fetch answers: parsed, not yet applied
    EXPECT_TRUE(Service().isloadDataComplete);
    EXPECT_FALSE(Remote()["applied"]);
    Frames(1);
    EXPECT_FALSE(Service().isloadDataComplete);
    EXPECT_EQ(Remote(), json::parse(R"({"applied": true, "source": "remote", "levelconditional": 25,
                                        "timeIntersitialDefault": 70.0, "firstTime": 1})"));
    // The dumped object has no such key, so this value is read from the service itself.
    EXPECT_EQ(Service().levelAllowADS, 4);
    // The same record again before a frame passes: the last one parsed applies, once.
    IronController::TimeShowAdDefault(1);
    services_.config.values["mobile_ads_android"] = R"({"timeIntersitialDefault": 80})";
    // Poll delivers the answer without running a frame, so GetData is called while the parsed
    // record still waits to be applied.
    Service().FetchDataAsync();
    services_.Poll();
    Service().GetData();
    Frames(1);
    EXPECT_EQ(IronController::TimeShowAdDefault(), 80.0f);
    // A marker set by hand: applying the record a second time would put 80 back during the next
    // two frames.
    IronController::TimeShowAdDefault(1);
    Frames(2);
    EXPECT_EQ(IronController::TimeShowAdDefault(), 1.0f) << "applied once only";
}

TEST_F(ServiceStartup, AFailedGeolocationAppliesTheBuiltInRecordOnlyWhileNoRemoteOneHasCome) {
    // Failing first: the built-in record, then the remote one replaces it.
    services_.geo.failWith = "timed out";
    services_.config.values["mobile_ads_android"] =
        R"({"levelconditional": 30, "timeIntersitialDefault": 90})";
    MarkTutorialDone();
    StartGame();
    // By now the failure has been handled but the fetch has only just gone out, so the built-in
    // 180 is in force for a while.
    Frames(1);
    EXPECT_EQ(Remote()["source"], "built-in");
    EXPECT_EQ(Remote()["timeIntersitialDefault"], 180.0);
    Frames(3);
    EXPECT_EQ(Remote()["source"], "remote");
    EXPECT_EQ(Remote()["levelconditional"], 30);
    EXPECT_EQ(Remote()["timeIntersitialDefault"], 90.0);

    // Failing after the remote record (or while it waits to apply): the remote record stays.
    for (bool waiting : {false, true}) {
        // The second pass leaves a remote record parsed but not applied, the moment at which a
        // late failure could push it aside.
        if (waiting) {
            Service().FetchDataAsync();
            services_.Poll();
            ASSERT_TRUE(Service().isloadDataComplete);
        }
        // Hands the service a failed result directly, since the launch's own geolocation request
        // has already been answered.
        Service().GetNetworkInfo(GeoResult{false, "", "no route to host"});
        Frames(1);
        EXPECT_EQ(Remote()["source"], "remote") << waiting;
        EXPECT_EQ(Remote()["timeIntersitialDefault"], 90.0) << waiting;
        EXPECT_TRUE(Log::Contains("Could not download config file no route to host"));
    }
}

TEST_F(ServiceStartup, BrokenAnswersAndUnavailableServicesFallBackAsTheyShould) {
    struct Case {
        const char* what;
        const char* document;  // null: none on the server
        // Null keeps the scripted default answer, which gives FR-France.
        const char* geo;       // the geolocation's answer
        bool platform;
        const char* source;  // what applies in the end (null: nothing)
        // Stored under myCountry as code, dash and name; null means the key must not be there.
        const char* country;
    } cases[] = {
        {"damaged document", "{\"levelconditional\": ", nullptr, true, "built-in", "FR-France"},
        {"empty document", "", nullptr, true, nullptr, "FR-France"},
        {"no document", nullptr, nullptr, true, nullptr, "FR-France"},
        {"answer without the tags", nullptr, "<html>busy</html>", true, "built-in", nullptr},
        {"country code missing", nullptr, "<country_code></country_code><country_name>X</country_name>", true,
         "built-in", nullptr},
        {"entities", nullptr,
         "<country_code>CI</country_code><country_name>C&ocirc;te d&apos;Ivoire</country_name>", true,
         nullptr, "CI-C&ocirc;te d'Ivoire"},
        {"platform unavailable", "{\"levelconditional\": 30}", nullptr, false, nullptr, "FR-France"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, so the store and the scripted services are reset before each
        // launch; a country kept from the row before could otherwise pass for this one's.
        Restart();
        rt().store().DeleteAll();
        services_ = {};
        services_.platformAvailable = c.platform;
        // Leaving the key out stands for a server without the document, which is a different row
        // from a document with empty text.
        if (c.document) services_.config.values["mobile_ads_android"] = c.document;
        if (c.geo) services_.geo.body = c.geo;
        MarkTutorialDone();
        StartGame();
        // The record applies on the fourth frame and StartGame was the first, so this leaves one
        // to spare.
        Frames(4);
        EXPECT_EQ(Remote()["source"], c.source ? json(c.source) : json(nullptr));
        json store = Dump::State()["store"];
        EXPECT_EQ(store.contains("myCountry") ? store["myCountry"] : json(nullptr),
                  c.country ? json(c.country) : json(nullptr));
        EXPECT_EQ(services_.config.fetched.size(), c.platform ? 1u : 0u);
        EXPECT_EQ(services_.analytics.events.empty(), !c.platform);
    }
}

TEST_F(ServiceStartup, ASecondServiceObjectGoesAndTheFirstKeepsItsStateAndParts) {
    StartGame();
    Frames(4);
    ServiceController* first = ServiceController::instance.get();
    ASSERT_NE(first->Iron(), nullptr);
    ASSERT_NE(first->Communnity(), nullptr);
    // A marker: if the second object took over or set the first one up afresh, the text would be
    // gone.
    first->countryCode = "kept";
    // Held by a Ref because it reads as empty once the object is destroyed; the frame that follows
    // gives the destruction time to happen.
    Ref<ServiceController> again = &NewObject("ServiceController").AddComponent<ServiceController>();
    Frames(1);
    EXPECT_EQ(ServiceController::instance.get(), first);
    EXPECT_FALSE(again) << "it destroyed its own object";
    EXPECT_EQ(first->countryCode, "kept");
    // A new play screen finds the same persistent objects.
    session().StartGamePlay();
    Frames(2);
    EXPECT_EQ(ServiceController::instance.get(), first);
    EXPECT_EQ(services_.geo.asked, 1) << "the geolocation runs once per launch";
    EXPECT_EQ(services_.config.fetched.size(), 1u) << "and the fetch once";
}
