// Cross-promotion: the switches a record stores, the icon and banner it downloads, and the video
// cache (one download per file, broken copies fetched again, nothing kept from a failed or cut
// download, no name that could reach another file).
#include <gtest/gtest.h>

#include <filesystem>

#include "online_fixture.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "services/crosspromotioncontroller.h"
#include "services/servicecontroller.h"

using KorvanePlay::CrossPromotion::CrossPromotionController;
using KorvanePlayMobileAds::FileData;
using KorvanePlayMobileAds::ServiceController;
using json = nlohmann::json;

namespace {
// Makes a picture of one opaque colour and returns it as PNG bytes. The encoder's answer is
// dereferenced unchecked, so both sizes must be above zero: an empty picture is refused.
std::string Png(int w, int h) {
    Pixels p;
    p.width = w;
    p.height = h;
    // The cast comes before the product, so the pixel count is computed as size_t and not as int.
    p.argb.assign(size_t(w) * h, 0xff336699u);
    return *Picture::EncodePng(p);
}
// Reads the instance pointer anew at each call, so a test that builds a second session does not go
// on using a reference taken from the first.
CrossPromotionController& Cross() {
    return *CrossPromotionController::instance;
}
}  // namespace

class CrossPromotion : public GameFixture {
  protected:
    void SetUp() override {
        StartGame();
        // Sides of unequal length, so a width and height swapped on the way would show in the size
        // checks.
        services_.http.Route("GET", "/icon.png", Net::MakeResponse(200, Png(96, 64)));
    }
    // Takes the path of a received record: parse the document, hand the record to the service
    // controller, then run frames. A document that does not parse ends this helper only, because
    // ASSERT returns from the function it stands in.
    void Apply(const std::string& document) {
        std::string error;
        auto record = FileData::Parse(document, &error);
        ASSERT_TRUE(record) << error;
        ServiceController::instance->SetUpAds(*record);
        // The requests a record starts are answered over the following frames, and callers check
        // the result as soon as this returns.
        for (int i = 0; i < 3; ++i)
            session().Frame();
    }
};

TEST_F(CrossPromotion, ARecordStoresTheSwitchesAndTheMasterSwitchIsOnOnlyForOne) {
    // The master switch compares with 1 and does not test for non-zero: 2 and -1 leave it off just
    // as 0 does.
    struct Case {
        int enable;
        bool on;
    } cases[] = {{1, true}, {2, false}, {0, false}, {-1, false}};
    for (const auto& c : cases) {
        // The six switches carry the different values 1 to 6, so two of them stored under each
        // other's key would show in the map below.
        Apply(R"({"startShowVideo": 1, "endgameShowVideo": 2, "menuShowIcon": 3, "endgameShowIcon": 4,
                  "settingShowBanner": 5, "endgameShowBanner": 6, "androidApp": "com.korvane.other",
                  "iosApp": "id42", "videoUrl": "http://h/a.mp4", "videoUrlEndGame": "http://h/b.mp4",
                  "enableCrossPromotion": )" +
              std::to_string(c.enable) + "}");
        EXPECT_EQ(Cross().EnableCrossPromotion, c.on) << c.enable;
    }
    auto store = rt().store().All();
    std::map<std::string, int> switches;
    // Collects the stored keys that begin with "Enable". std::get throws if one of them holds
    // something other than an int.
    for (auto& e : store)
        if (e.key.rfind("Enable", 0) == 0) switches[e.key] = std::get<int>(e.value);
    // Comparing whole maps also fails on an extra key, so this shows that the master switch is not
    // stored under a name beginning with "Enable".
    EXPECT_EQ(switches, (std::map<std::string, int>{{"EnableBannerOnEndGame", 6},
                                                    {"EnableBannerOnSetting", 5},
                                                    {"EnableIconOnEndgame", 4},
                                                    {"EnableIconOnMenu", 3},
                                                    {"EnableVideoOnEndgame", 2},
                                                    {"EnableVideoOnStart", 1}}));
    EXPECT_EQ(Cross().GetVideoURL(), "http://h/a.mp4");
    EXPECT_EQ(Cross().GetVideoURLEndGame(), "http://h/b.mp4");
    EXPECT_EQ(Cross().AndroidAppPackage, "com.korvane.other");
    EXPECT_EQ(Cross().IOSAppID, "id42");
    // Naming a package in the record does not make it count as installed.
    EXPECT_FALSE(Cross().CheckAppInstallation("com.korvane.other"));
}

TEST_F(CrossPromotion, TheIconAndBannerAreDownloadedAndEmptyAddressesAskForNothing) {
    services_.http.Route("GET", "/broken.png", Net::MakeResponse(200, "<html>not a picture</html>"));
    services_.http.Route("GET", "/missing.png", Net::MakeResponse(404, "no such file"));
    // One address is filled and one is empty, so the count of exactly one request below belongs to
    // the icon.
    Apply(R"({"iconUrl": "http://h/icon.png", "bannerUrl": ""})");
    ASSERT_NE(Cross().appIcon, nullptr);
    EXPECT_EQ(Cross().appIcon->nativeSize(), (Vec2{96, 64}));
    EXPECT_EQ(Cross().appBanner, nullptr) << "an empty address downloads nothing";
    ASSERT_EQ(services_.http.Requests().size(), 1u);
    // The size limit travels with the request, so the download itself can be held to it.
    EXPECT_EQ(services_.http.Requests()[0].maxBytes, CrossPromotionController::kImageLimits.maxBytes);

    // A failed or broken picture still answers: a clear 1 x 1 picture.
    Apply(R"({"iconUrl": "http://h/missing.png", "bannerUrl": "http://h/broken.png"})");
    // The 96 x 64 icon of the first record has been replaced, so a failed download does not leave
    // the earlier picture in place.
    ASSERT_NE(Cross().appIcon, nullptr);
    EXPECT_EQ(Cross().appIcon->nativeSize(), (Vec2{1, 1}));
    ASSERT_NE(Cross().appBanner, nullptr);
    EXPECT_EQ(Cross().appBanner->nativeSize(), (Vec2{1, 1}));

    // Only web addresses are fetched.
    size_t before = services_.http.Requests().size();
    // Counts the requests before the call: a refused address must still answer, with an empty
    // text, while the count stays the same.
    std::vector<std::string> texts;
    Cross().GetText("file:///etc/passwd", [&](const std::string& t) { texts.push_back(t); });
    session().Frame();
    EXPECT_EQ(services_.http.Requests().size(), before);
    EXPECT_EQ(texts, std::vector<std::string>{""});
    services_.http.Route("GET", "/note.txt", Net::MakeResponse(200, "hello"));
    Cross().GetText("https://h/note.txt", [&](const std::string& t) { texts.push_back(t); });
    session().Frame();
    EXPECT_EQ(texts.back(), "hello");
}

TEST_F(CrossPromotion, AVideoIsKeptOnlyWhenItCameWhole) {
    // A 200 whose body has the announced length is kept. Refused are 3 bytes where 5 were
    // announced, a 404, a partial answer (206) although it announces no length, and a status of 0
    // that carries an error message.
    struct Case {
        const char* url;
        Net::Response answer;
        bool kept;
    } cases[] = {
        {"http://h/whole.mp4", Net::MakeResponse(200, "VIDEO", {{"content-length", "5"}}), true},
        {"http://h/cut.mp4", Net::MakeResponse(200, "VID", {{"content-length", "5"}}), false},
        {"http://h/missing.mp4", Net::MakeResponse(404, "no such file"), false},
        {"http://h/range.mp4", Net::MakeResponse(206, "VI"), false},
        {"http://h/nothing.mp4", Net::Response{0, "answer longer than 67108864 bytes", {}, ""}, false},
    };
    for (const auto& c : cases) {
        services_.http.Route("GET", c.url + 8, c.answer);
        // A list and not a single string, so an answer that never comes or comes twice fails the
        // comparison too.
        std::vector<std::string> paths;
        Cross().GetVideo(c.url, [&](const std::string& p) { paths.push_back(p); });
        for (int i = 0; i < 3; ++i)
            session().Frame();
        EXPECT_EQ(services_.http.LastRequest()->maxBytes, CrossPromotionController::kVideoLimits.maxBytes);
        std::string name = std::string(c.url).substr(9);
        std::string path = Files::Join(CrossPromotionController::CacheDir(), name);
        // A failure is reported as one empty path, and the next check makes sure no file was left
        // under the final name.
        EXPECT_EQ(paths, std::vector<std::string>{c.kept ? path : ""}) << c.url;
        EXPECT_EQ(Files::Exists(path), c.kept) << c.url;
    }
}

// Runs the video cache against a real server with real files. The set-up order matters: the files
// come first, then the server, then the session that needs the server's port, and the game starts
// last.
class PromotionVideos : public OnlineGame {
  protected:
    void SetUp() override {
        // ServerDir() creates the folder here, and StartServer keeps it because no server has run
        // on it yet. A second StartServer would switch to a fresh folder without these files.
        std::filesystem::create_directories(ServerDir() + "/files");
        std::ofstream(ServerDir() + "/files/clip.mp4", std::ios::binary) << std::string(300000, 'v');
        std::ofstream(ServerDir() + "/files/identity.json", std::ios::binary) << "{\"token\": \"theirs\"}";
        std::ofstream(ServerDir() + "/files/banner.png", std::ios::binary) << Png(320, 100);
        StartServer();
        // Must follow StartServer: the session takes its server address when it is made, and
        // without a server that address points to port 9.
        Make();
        rt().store().SetString("tut", "tut");
        StartGame();
    }
    // GetVideo's answers, and whether they came before any frame passed.
    std::vector<std::string> Video(const std::string& url, bool* atOnce = nullptr) {
        std::vector<std::string> paths;
        Cross().GetVideo(url, [&](const std::string& p) { paths.push_back(p); });
        // Taken before Settle runs any frame, so true means the callback ran inside GetVideo
        // itself.
        if (atOnce) *atOnce = !paths.empty();
        // The callback writes to a local vector through a reference, so the wait for outstanding
        // answers has to come before the return.
        Settle();
        return paths;
    }
    // Shares its name with the Files used for disk work. Both work in these tests because a name
    // followed by :: is looked up without regard to functions.
    std::string Files(const std::string& name) { return ServerUrl() + "/files/" + name; }
};

TEST_F(PromotionVideos, OneDownloadPerVideoAndABrokenCopyIsFetchedAgain) {
    std::string path = Files::Join(CrossPromotionController::CacheDir(), "clip.mp4");
    // Starts as true so that the EXPECT_FALSE below proves the helper has set it.
    bool atOnce = true;
    EXPECT_EQ(Video(Files("clip.mp4"), &atOnce), std::vector<std::string>{path});
    EXPECT_FALSE(atOnce) << "the first call downloads";
    EXPECT_EQ(Files::ReadAll(path), std::string(300000, 'v'));
    // The path and content would look the same after a second download; an unchanged write time
    // shows the file was not written again.
    auto written = std::filesystem::last_write_time(path);
    EXPECT_EQ(Video(Files("clip.mp4"), &atOnce), std::vector<std::string>{path});
    EXPECT_TRUE(atOnce) << "a whole copy answers at once";
    EXPECT_EQ(std::filesystem::last_write_time(path), written);

    // A copy cut short (a full disk, a hand in the folder) is not trusted.
    std::filesystem::resize_file(path, 1000);
    // 1000 bytes remain of 300000, so the copy no longer counts as whole and the call has to
    // download.
    EXPECT_EQ(Video(Files("clip.mp4"), &atOnce), std::vector<std::string>{path});
    EXPECT_FALSE(atOnce);
    EXPECT_EQ(std::filesystem::file_size(path), 300000u);
    // A damaged index: every copy is fetched again.
    std::ofstream(Files::Join(CrossPromotionController::CacheDir(), "index.json")) << "{broken";
    // The video file itself is still complete here. Without a readable index that is not enough,
    // and it is downloaded again.
    Video(Files("clip.mp4"), &atOnce);
    EXPECT_FALSE(atOnce);
    for (auto& e : std::filesystem::directory_iterator(CrossPromotionController::CacheDir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
            << "nothing half-written stays";
}

TEST_F(PromotionVideos, ANameFromADocumentNeverReachesThePlayersFiles) {
    // Both files have the same name but different tokens, so the contents tell which one was
    // written where.
    std::string mine = Paths::DataFile("identity.json");
    ASSERT_TRUE(Files::WriteAtomic(mine, "{\"token\": \"mine\"}"));
    // Kept beside the other videos, not over the player's own file of that name.
    std::string path = Files::Join(CrossPromotionController::CacheDir(), "identity.json");
    EXPECT_EQ(Video(Files("identity.json")), std::vector<std::string>{path});
    EXPECT_EQ(Files::ReadAll(path), "{\"token\": \"theirs\"}");
    EXPECT_EQ(Files::ReadAll(mine), "{\"token\": \"mine\"}");
    // Names that must not become cache files, among them the parent folder, a hidden name, the
    // cache's own index, an escaped slash and no name at all. They answer once, with an empty
    // path.
    for (const char* url :
         {"../settings.db", "/files/..", "/files/.hidden", "/files/index.json", "/files/a%2Fb", "/files/"}) {
        EXPECT_EQ(Video(ServerUrl() + url), std::vector<std::string>{""}) << url;
    }
    EXPECT_TRUE(Video("").empty()) << "an empty address never answers";
}

TEST_F(PromotionVideos, TheRemoteRecordsBannerIsDownloaded) {
    // The session made in SetUp started before this document existed, so a new one is made to
    // fetch the record at its start.
    SetSettings(json{{"bannerUrl", Files("banner.png")}, {"enableCrossPromotion", 1}}.dump());
    Make();
    StartGame();
    // The banner's address is known only once the record has arrived, so its download starts later
    // than the first requests; this allows further frames for it.
    Settle();
    ASSERT_NE(Cross().appBanner, nullptr);
    // The real size matters here, since a failed download would also give a picture, of 1 x 1.
    EXPECT_EQ(Cross().appBanner->nativeSize(), (Vec2{320, 100}));
    EXPECT_TRUE(Cross().EnableCrossPromotion);
}
