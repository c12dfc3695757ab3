// The routes beside the database: health, settings, country, social network, files, admin, limits.
#include <gtest/gtest.h>

#include <fstream>

#include "server_support.h"

namespace {

using nlohmann::json;
using ServerTest::Req;

// Sends requests straight to the server's Handle and checks the status, headers and body that come
// back. The fixture gives every test its own temporary directory, fake clock and app on a SQLite
// database in that directory, so accounts, files and limits do not carry over between tests. Tests
// seed data through the app's store, then read it back through the routes, and move time by adding
// to the clock. Tests that need other options build a second app over the same directory and
// clock. The plain tests further down try address lookup, push keys, password hashes and the login
// guard without an app.
class Routes : public ::testing::Test {
  protected:
    void SetUp() override { app_ = Make({}); }
    // Opens the same database path and hands over the same clock each time, so an app made later
    // in a test sees what app_ has stored. Bad options come out of here as std::invalid_argument,
    // which two tests below rely on.
    std::unique_ptr<Server::App> Make(Server::Options options) {
        return ServerTest::MakeApp(Server::OpenSqlite(dir_.path.string()), dir_.path.string(), &clock_,
                                   options);
    }
    // Declared before app_, and so destroyed after it: the app is given the address of the clock
    // and has its database in the directory, and both must outlive it.
    ServerTest::TempDir dir_;
    ServerTest::FakeClock clock_;
    std::unique_ptr<Server::App> app_;
};

TEST_F(Routes, HealthConfigAndUnknownRoutes) {
    EXPECT_EQ(json::parse(app_->Handle(Req("GET", "/health")).body), json({{"ok", true}}));
    // A key without a stored value gives 404, which shows that the 200 below comes from the value
    // set in between.
    EXPECT_EQ(app_->Handle(Req("GET", "/config/mobile_ads_android")).status, 404);
    app_->store().SetConfig("mobile_ads_android", R"({"levelconditional":12})");
    auto r = app_->Handle(Req("GET", "/config/mobile_ads_android"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)["levelconditional"], 12);
    // A key with dots is refused as malformed with 400, while a well-formed path that no route
    // takes gives 404 on the next line.
    EXPECT_EQ(app_->Handle(Req("GET", "/config/../etc")).status, 400);
    EXPECT_EQ(app_->Handle(Req("GET", "/nowhere")).status, 404);
    // The path exists but not for this method, so the answer is 405 and not 404.
    EXPECT_EQ(app_->Handle(Req("DELETE", "/health")).status, 405);
}

TEST_F(Routes, CountryOfTheCaller) {
    struct Case {
        const char* address;
        const char* code;
        const char* name;
    };
    // 81.2.69.142 is in the test's lookup table; every local address gets the default country.
    for (const Case& c : std::vector<Case>{{"81.2.69.142", "GB", "United Kingdom"},
                                           {"127.0.0.1", "FR", "France"},
                                           {"::1", "FR", "France"},
                                           {"10.1.2.3", "FR", "France"},
                                           {"172.20.0.1", "FR", "France"},
                                           {"192.168.1.9", "FR", "France"},
                                           {"::ffff:192.168.1.9", "FR", "France"},
                                           {"fd00::1", "FR", "France"},
                                           {"203.0.113.7", "FR", "France"}}) {  // unknown to the table
        auto request = Req("GET", "/xml");
        // The country is taken from the address on the request, so setting this field is enough to
        // play a caller from elsewhere.
        request.remoteAddr = c.address;
        auto r = app_->Handle(request);
        EXPECT_EQ(r.contentType, "application/xml");
        // The search includes both tags, so a code that turns up elsewhere in the body cannot make
        // the check pass.
        EXPECT_NE(r.body.find(std::string("<country_code>") + c.code + "</country_code>"), std::string::npos)
            << c.address << ": " << r.body;
        EXPECT_NE(r.body.find(std::string("<country_name>") + c.name + "</country_name>"), std::string::npos)
            << c.address;
    }
    Server::Options other;
    // The option holds the code, a hyphen and the name: "DE-Germany" answers with the code DE.
    // Without a hyphen, as in "Germany" below, the app is refused when it is made, not at the
    // first request.
    other.defaultCountry = "DE-Germany";
    auto r = Make(other)->Handle(Req("GET", "/xml"));
    EXPECT_NE(r.body.find("<country_code>DE</country_code>"), std::string::npos);
    other.defaultCountry = "Germany";
    EXPECT_THROW(Make(other), std::invalid_argument);
}

TEST(GeoIp, TheDebianDatabaseKnowsWellKnownAddresses) {
    // The data comes from the machine's own package, so its absence skips the test instead of
    // failing it.
    if (!std::filesystem::exists("/usr/share/GeoIP/GeoIP.dat"))
        GTEST_SKIP() << "geoip-database is not installed";
    auto geo = Server::OpenGeoIp("/usr/share/GeoIP");
    auto us = geo->Find("8.8.8.8");
    ASSERT_TRUE(us);
    EXPECT_EQ(us->code, "US");
    EXPECT_EQ(us->name, "United States");
    // Text that does not parse as an address gives an empty result, the same as an address with no
    // answer, so callers have one case to handle.
    EXPECT_FALSE(geo->Find("not an address"));
    EXPECT_FALSE(Server::OpenGeoIp("/nonexistent")->Find("8.8.8.8")) << "no database: no answer, no crash";
}

// The iterations are part of a stored hash: a few keep the tests quick, the check is the same.
std::string QuickHash(const std::string& password) {
    return Server::HashPassword(password, 1000);
}

// Builds a login as seen from a given address. The address matters because failed logins are
// counted both by account name and by where they come from.
Server::HttpRequest Login(const std::string& name, const std::string& password, const std::string& from) {
    auto r = Req("POST", "/social/login", json({{"name", name}, {"password", password}}).dump());
    r.remoteAddr = from;
    return r;
}

TEST_F(Routes, SocialNetwork) {
    // The explicit length takes exactly the eight bytes of the PNG signature. The text after it is
    // no real image data, so the test shows only that the bytes come back unchanged and are served
    // as image/png.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    std::string id = app_->store().AddSocialAccount("Ann", png);
    app_->store().SetSocialPassword(id, QuickHash("ann-secret"));
    app_->store().AddSocialAccount("Bob", "");

    auto login = app_->Handle(Login("Ann", "ann-secret", "127.0.0.1"));
    ASSERT_EQ(login.status, 200);
    // This token stands for Ann in the requests below that pass it; the same request to /social/me
    // without it gets 401.
    std::string token = json::parse(login.body)["token"];

    auto me = app_->Handle(Req("GET", "/social/me", "", token));
    EXPECT_EQ(json::parse(me.body), json({{"id", id}, {"name", "Ann"}}));
    EXPECT_EQ(app_->Handle(Req("GET", "/social/me")).status, 401);
    auto picture = app_->Handle(Req("GET", "/social/me/picture", "", token));
    EXPECT_EQ(picture.contentType, "image/png");
    EXPECT_EQ(picture.body, png);
    // A picture asked for by account id needs no token, unlike /social/me/picture above.
    EXPECT_EQ(app_->Handle(Req("GET", "/social/" + id + "/picture")).body, png);
    EXPECT_EQ(
        app_->Handle(Req("GET", "/social/" + app_->store().SocialByName("Bob")->id + "/picture")).status,
        404);
    // An unknown id answers 404 just as Bob's account without a picture does above, so the status
    // does not tell the two apart.
    EXPECT_EQ(app_->Handle(Req("GET", "/social/999/picture")).status, 404);

    // A game token is not a social token.
    auto [uid, gameToken] = ServerTest::SignIn(*app_);
    EXPECT_EQ(app_->Handle(Req("GET", "/social/me", "", gameToken)).status, 401);

    // A shared link has to be a web address: https passes here, while the javascript: link at the
    // end of the test gets 400 with the same valid token.
    auto share =
        app_->Handle(Req("POST", "/social/share", R"({"link":"https://example.org/tumbloo"})", token));
    EXPECT_EQ(share.status, 200);
    EXPECT_TRUE(json::parse(share.body)["id"].is_string());
    EXPECT_EQ(app_->Handle(Req("POST", "/social/share", R"({"link":"javascript:x"})", token)).status, 400);
}

TEST_F(Routes, SocialLoginNeedsTheAccountsPassword) {
    std::string ann = app_->store().AddSocialAccount("Ann", "");
    app_->store().SetSocialPassword(ann, QuickHash("ann-secret"));
    app_->store().AddSocialAccount("Bob", "");  // made before passwords: no login until one is set
    // The error text is compared whole, so rewording a message on the server means changing this
    // table too. It is left empty for the successful login, where it is not looked at.
    struct Case {
        std::string body;
        int status;
        std::string error;
    } cases[] = {
        {R"({"name":"Ann","password":"ann-secret"})", 200, ""},
        {R"({"name":"Ann","password":"ann-secreT"})", 401, "wrong password"},
        {R"({"name":"Ann","password":""})", 401, "wrong password"},
        {R"({"name":"Ann"})", 400, R"(the body must be {"name": "...", "password": "..."})"},
        {R"({"name":"Ann","password":7})", 400, R"(the body must be {"name": "...", "password": "..."})"},
        {R"({"nom":"Ann","password":"ann-secret"})", 400,
         R"(the body must be {"name": "...", "password": "..."})"},
        {R"({"name":"Nobody","password":"ann-secret"})", 404, "no account with that name"},
        {R"({"name":"Bob","password":""})", 401, "this account has no password yet"},
        {R"({"name":"Bob","password":"anything at all"})", 401, "this account has no password yet"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto r = Req("POST", "/social/login", c.body);
        r.remoteAddr = "10.0.0." + std::to_string(++n);
        auto answer = app_->Handle(r);
        EXPECT_EQ(answer.status, c.status) << c.body;
        auto body = json::parse(answer.body);
        if (c.status == 200) {
            EXPECT_EQ(body["id"], ann);
            // The token is used once, because a 200 with a token that opens nothing would not be a
            // login.
            EXPECT_EQ(app_->Handle(Req("GET", "/social/me", "", body["token"])).status, 200);
        } else {
            EXPECT_EQ(body["error"], c.error) << c.body;
            EXPECT_FALSE(body.contains("token")) << c.body;
        }
    }
}

// The numbers here follow from the default limits: five failures for an account, twenty for an
// address, and a window of 900 seconds. Changing those defaults means changing the loops and the
// Retry-After values together.
TEST_F(Routes, FailedSocialLoginsAreLimitedPerAccountAndPerAddress) {
    std::string ann = app_->store().AddSocialAccount("Ann", "");
    std::string bob = app_->store().AddSocialAccount("Bob", "");
    app_->store().SetSocialPassword(ann, QuickHash("ann-secret"));
    app_->store().SetSocialPassword(bob, QuickHash("bob-secret"));

    // Five wrong passwords for Ann: then even the right one is not tried, from any address.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(app_->Handle(Login("Ann", "guess" + std::to_string(i), "10.0.0.1")).status, 401);
    for (const char* from : {"10.0.0.1", "10.0.0.2"}) {
        // The password is correct, so a 429 shows that the limit is checked before the password
        // can let the caller in. The second address shows that the count belongs to the account
        // and not to the caller.
        auto refused = app_->Handle(Login("Ann", "ann-secret", from));
        EXPECT_EQ(refused.status, 429) << from;
        EXPECT_EQ(refused.headers["Retry-After"], "900");
    }
    EXPECT_EQ(app_->Handle(Login("Bob", "bob-secret", "10.0.0.1")).status, 200)
        << "Bob's account is not Ann's";
    // The window runs from the failures and is not extended by the refused logins above: 900
    // seconds less 600 leaves 300. Five minutes more bring it to zero.
    clock_.now += std::chrono::minutes(10);
    EXPECT_EQ(app_->Handle(Login("Ann", "ann-secret", "10.0.0.2")).headers["Retry-After"], "300");
    clock_.now += std::chrono::minutes(5);
    EXPECT_EQ(app_->Handle(Login("Ann", "ann-secret", "10.0.0.2")).status, 200) << "the window has passed";
    // A login that got through starts the account's count again.
    for (int round = 0; round < 2; ++round) {
        // Four failures stay one below the limit, so the right password still gets through as the
        // fifth try. Without a reset on success the second round would bring the total to eight,
        // and its login would be refused.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(app_->Handle(Login("Ann", "guess", "10.0.0." + std::to_string(3 + round))).status, 401);
        EXPECT_EQ(app_->Handle(Login("Ann", "ann-secret", "10.0.0.5")).status, 200) << round;
    }

    // One address trying many names is stopped as well; the other addresses are not.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(app_->Handle(Login("Nobody" + std::to_string(i), "guess", "10.0.0.9")).status, 404);
    // Each of the twenty names was tried once, so no account is near its limit and only the
    // address count can cause this 429. Unknown names therefore count too, although they answer
    // 404.
    EXPECT_EQ(app_->Handle(Login("Bob", "bob-secret", "10.0.0.9")).status, 429);
    EXPECT_EQ(app_->Handle(Login("Bob", "bob-secret", "10.0.0.10")).status, 200);
}

TEST_F(Routes, FilesWithLengthsRangesAndNoWayOut) {
    std::filesystem::create_directories(dir_.path / "files" / "videos");
    std::ofstream(dir_.path / "files" / "videos" / "promo.mp4") << "0123456789";
    // This file lies beside files/ and not in it. The paths further down try to reach it with dot
    // segments and through the symbolic link made next.
    std::ofstream(dir_.path / "secret.txt") << "private";
    std::filesystem::create_symlink(dir_.path / "secret.txt", dir_.path / "files" / "link.txt");

    auto get = [&](const std::string& path, const std::string& range = {}) {
        auto r = Req("GET", path);
        // Request header names are written in lower case here, as in if-match elsewhere, while
        // response headers are read by their usual spelling, such as Content-Range.
        if (!range.empty()) r.headers["range"] = range;
        return app_->Handle(r);
    };
    auto whole = get("/files/videos/promo.mp4");
    ASSERT_EQ(whole.status, 200);
    // A file answer carries a file with an offset and a length, not its bytes in the body, so the
    // checks below look at those two numbers.
    ASSERT_TRUE(whole.file);
    EXPECT_EQ(whole.contentType, "video/mp4");
    EXPECT_EQ(whole.file->offset, 0u);
    EXPECT_EQ(whole.file->length, 10u);

    struct Case {
        const char* range;
        int status;
        uint64_t offset, length;
        const char* contentRange;
    };
    // The file has ten bytes, numbered 0 to 9, and both ends of a range count: 2-4 is three bytes.
    // A suffix of 3 starts at 10 - 3 = 7, an end of 100 is cut to 9, and a suffix of 50 becomes
    // the whole file, still as 206. A start at 10 is past the last byte and gives 416. A reversed
    // range, several ranges or another unit are ignored, and the whole file is sent with 200.
    for (const Case& c : std::vector<Case>{{"bytes=2-4", 206, 2, 3, "bytes 2-4/10"},
                                           {"bytes=7-", 206, 7, 3, "bytes 7-9/10"},
                                           {"bytes=-3", 206, 7, 3, "bytes 7-9/10"},
                                           {"bytes=5-100", 206, 5, 5, "bytes 5-9/10"},
                                           {"bytes=-50", 206, 0, 10, "bytes 0-9/10"},
                                           {"bytes=10-", 416, 0, 0, "bytes */10"},
                                           {"bytes=4-2", 200, 0, 10, ""},
                                           {"bytes=0-1,4-5", 200, 0, 10, ""},
                                           {"items=0-1", 200, 0, 10, ""}}) {
        auto r = get("/files/videos/promo.mp4", c.range);
        EXPECT_EQ(r.status, c.status) << c.range;
        // Reading a header that was not set gives an empty string, which is what the three ignored
        // ranges expect.
        EXPECT_EQ(r.headers["Content-Range"], c.contentRange) << c.range;
        if (r.status != 416) {
            ASSERT_TRUE(r.file) << c.range;
            EXPECT_EQ(r.file->offset, c.offset) << c.range;
            EXPECT_EQ(r.file->length, c.length) << c.range;
        }
    }
    // The list covers parent segments, a hidden name, an empty segment, a link leading outside,
    // and directories in place of files.
    for (const char* bad : {"/files/../secret.txt", "/files/videos/../../secret.txt", "/files/.hidden",
                            "/files/videos//promo.mp4", "/files/link.txt", "/files/", "/files/videos"}) {
        auto r = get(bad);
        // Either status will do, since a path can be refused as malformed or simply not found.
        // What must hold for every path is that no file is attached.
        EXPECT_TRUE(r.status == 400 || r.status == 404) << bad << " answered " << r.status;
        EXPECT_FALSE(r.file) << bad;
    }
}

TEST_F(Routes, AdminRoutesNeedTheToken) {
    // The default app has no admin token file, so there is no token that could match and the route
    // stays closed.
    EXPECT_EQ(app_->Handle(Req("PUT", "/admin/config/mobile_ads_android", "{}", "anything")).status, 403);
    // The file ends with a newline but the requests below send the token without one, so the line
    // end is not part of the token.
    std::ofstream(dir_.path / "admin-token") << "0123456789abcdef0123\n";
    Server::Options options;
    options.adminTokenFile = (dir_.path / "admin-token").string();
    auto app = Make(options);
    // This token differs from the right one only in its last character, so a comparison of a
    // prefix alone would let it pass.
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/config/k", "{}", "0123456789abcdef0124")).status, 403);
    // The body is valid JSON but not an object, and settings must be an object.
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/config/k", "[1]", "0123456789abcdef0123")).status, 400);
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/config/k", R"({"a":1})", "0123456789abcdef0123")).status, 200);
    EXPECT_EQ(app->Handle(Req("GET", "/config/k")).body, R"({"a":1})");
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/users/Zoe", "not a png", "0123456789abcdef0123")).status, 400);
    // An empty body is accepted and creates the account without a picture; a body that is not
    // empty must be a PNG.
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/users/Zoe", "", "0123456789abcdef0123")).status, 200);
    EXPECT_TRUE(app->store().SocialByName("Zoe"));
    // Its password, kept only as a salted hash; the name must be an account's.
    const std::string admin = "0123456789abcdef0123";
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/users/Zoe/password", R"({"password":"zoe-secret"})")).status,
              403);
    // The admin token is right here, so the 400 comes from the password itself: five characters
    // are too few, while the ten of zoe-secret pass below.
    EXPECT_EQ(app->Handle(Req("PUT", "/admin/users/Zoe/password", R"({"password":"short"})", admin)).status,
              400);
    EXPECT_EQ(
        app->Handle(Req("PUT", "/admin/users/Yan/password", R"({"password":"yan-secret"})", admin)).status,
        404);
    EXPECT_EQ(
        app->Handle(Req("PUT", "/admin/users/Zoe/password", R"({"password":"zoe-secret"})", admin)).status,
        200);
    std::string hash = app->store().SocialByName("Zoe")->passwordHash;
    EXPECT_EQ(hash.find("zoe-secret"), std::string::npos);
    EXPECT_TRUE(Server::PasswordMatches("zoe-secret", hash));
    // Logs in through the public route, to show that the hash stored by the admin route is the one
    // the login checks.
    EXPECT_EQ(app->Handle(Login("Zoe", "zoe-secret", "127.0.0.1")).status, 200);
    std::ofstream(dir_.path / "short-token") << "short\n";
    options.adminTokenFile = (dir_.path / "short-token").string();
    // A token that is too short stops the app from being made, so a weak admin token is noticed at
    // startup.
    EXPECT_THROW(Make(options), std::invalid_argument);
}

TEST_F(Routes, OneHundredRequestsASecondPerToken) {
    auto [uid, token] = ServerTest::SignIn(*app_);
    auto [uid2, other] = ServerTest::SignIn(*app_);
    // The clock stands still during the loop, so nothing is refilled: the full budget of 100
    // passes and request 101 gets 429. Even /health uses up the budget when it is sent with a
    // token.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(app_->Handle(Req("GET", "/health", "", token)).status, 200) << i;
    EXPECT_EQ(app_->Handle(Req("GET", "/health", "", token)).status, 429);
    EXPECT_EQ(app_->Handle(Req("GET", "/health", "", other)).status, 200) << "each token has its own budget";
    clock_.now += std::chrono::milliseconds(100);  // a tenth of a second refills ten requests
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(app_->Handle(Req("GET", "/health", "", token)).status, 200) << i;
    // The ten requests above used all that 0.1 s at 100 a second gave back, so the next one is
    // refused again.
    EXPECT_EQ(app_->Handle(Req("GET", "/health", "", token)).status, 429);
    clock_.now += std::chrono::seconds(5);
    EXPECT_EQ(app_->Handle(Req("GET", "/health", "", token)).status, 200);
}

TEST(PushKeys, SortInCreationOrderEvenWithinOneMillisecondAndWhenTheClockStepsBack) {
    auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000000));
    // The keys read the time through a reference to t, so changing t below moves their clock.
    Server::PushKeys keys([&] { return t; });
    std::vector<std::string> made;
    // The time is the same for all 500 keys, so their order and difference must come from
    // something besides the timestamp.
    for (int i = 0; i < 500; ++i)
        made.push_back(keys.Next());  // one millisecond
    t += std::chrono::milliseconds(1);
    made.push_back(keys.Next());
    // The clock goes back ten seconds, yet the next key must still sort after the one before it. A
    // key built from the plain clock reading would land in front of the others.
    t -= std::chrono::seconds(10);
    made.push_back(keys.Next());
    EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
    // is_sorted also accepts equal neighbours, so a set is needed to show that no key came up
    // twice.
    EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), made.size());
    for (const auto& k : made)
        EXPECT_EQ(k.size(), 20u);
}

}  // namespace

TEST(Passwords, AHashIsSaltedAndMatchesOnlyItsPassword) {
    std::string hash = Server::HashPassword("correct horse", 1000);
    EXPECT_NE(Server::HashPassword("correct horse", 1000), hash) << "salted: the same password hashes apart";
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    // rfind with position 0 tests for a prefix. The method and the iteration count stand in front
    // of the salt and the hash, so a stored password is checked with the count it was made with,
    // even after the default changes.
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$1000$", 0), 0u) << hash;
    EXPECT_EQ(Server::HashPassword("x").rfind(
                  "pbkdf2-sha256$" + std::to_string(Server::kPasswordIterations) + "$", 0),
              0u);
    std::string other = hash;
    // Swaps the last character for one that is certain to differ, 1 in place of 0 and 0 in place
    // of anything else. The text keeps its shape, so only the comparison of the hash can refuse
    // it.
    other[other.size() - 1] = other.back() == '0' ? '1' : '0';
    // The later rows hold stored values that are no proper hash: empty, plain text, no count, a
    // count of zero, a count with a letter behind it, and a missing field. Each must give false
    // without throwing, and plain text must not match itself.
    struct Case {
        std::string password, stored;
        bool matches;
    } cases[] = {
        {"correct horse", hash, true},
        {"correct horsE", hash, false},
        {"", hash, false},
        {"correct horse", other, false},
        {"correct horse", "", false},
        {"correct horse", "correct horse", false},
        {"correct horse", "pbkdf2-sha256$$00$00", false},
        {"correct horse", "pbkdf2-sha256$0$00$00", false},
        {"correct horse", "pbkdf2-sha256$1000x$00$00", false},
        {"correct horse", "pbkdf2-sha256$1000$00", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Server::PasswordMatches(c.password, c.stored), c.matches)
            << c.password << " / " << c.stored;
}

TEST(LoginGuard, AnAttemptCountsFromItsStartSoAttemptsAtOnceCannotPassTheLimit) {
    ServerTest::FakeClock clock;
    // Three attempts for an account, four for an address, in a window of 60 seconds. Attempt
    // returns the seconds to wait; zero means go ahead, and that attempt is already counted.
    Server::LoginGuard guard({3, 4, std::chrono::seconds(60)}, clock.Fn());
    // Three attempts on one account under way at once, none answered yet: the fourth waits.
    for (const char* from : {"a1", "a2", "a3"})
        EXPECT_EQ(guard.Attempt("ann", from).count(), 0) << from;
    EXPECT_EQ(guard.Attempt("ann", "a4").count(), 60);
    clock.now += std::chrono::seconds(45);
    // 60 - 45 leaves 15 seconds, so the refused attempt above did not start the window again.
    EXPECT_EQ(guard.Attempt("ann", "a4").count(), 15);
    guard.Succeeded("ann", "a3");
    EXPECT_EQ(guard.Attempt("ann", "a4").count(), 0) << "one got in: the account's count starts again";
    // An address: four attempts on four names, then none; the one that got in gives its place back.
    for (const char* name : {"b1", "b2", "b3", "b4"})
        EXPECT_EQ(guard.Attempt(name, "x").count(), 0) << name;
    // Each of the names has been used at most once, so only the count of address x, now at four,
    // can hold b5 back.
    EXPECT_GT(guard.Attempt("b5", "x").count(), 0);
    guard.Succeeded("b4", "x");
    EXPECT_EQ(guard.Attempt("b5", "x").count(), 0);
}
