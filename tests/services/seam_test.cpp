// The services seam: installing and restoring it, the HTTP-backed remote settings, database and
// social login against tumbloo-server's routes, the compare-and-set loop, a leaderboard best, and the
// opener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/ads.h"
#include "platform/database.h"
#include "platform/files.h"
#include "platform/localservices.h"
#include "platform/log.h"
#include "platform/net/scriptedclient.h"
#include "platform/opener.h"
#include "platform/remoteconfig.h"
#include "platform/runtime.h"
#include "platform/scriptedservices.h"
#include "platform/secretfile.h"
#include "platform/social.h"
#include "support/fixture.h"
#include "tumbloo_types/replaylog.h"

using json = nlohmann::json;

namespace {
// Exercises the service classes behind the platform seam, mostly against a scripted HTTP client. A
// call on the object under test records a request, Queue supplies an answer, and Poll delivers it
// and runs the callback, so results are read only after a Poll unless the call answers at once.
// The database and the social login keep their identity in a SecretFile, which is how one object's
// sign-in is found by the next. The opener tests start a real script instead, and wait for it
// before reading what it wrote.
const std::string kBase = "http://srv:8787";

Net::Response Answer(int status, std::string body, std::map<std::string, std::string> headers = {}) {
    return Net::MakeResponse(status, std::move(body), std::move(headers));
}
// An absent header reads as an empty string, so comparing with "" is how the tests check that a
// header was not sent.
std::string Header(const Net::Request& r, const std::string& name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? "" : it->second;
}
}  // namespace

// The newest install still standing is the current one. Here a is installed, then b; taking a away
// first must leave b current, and taking b away must then skip a.
TEST(ScopedServicesTest, EachInstallTakesOnlyItselfAwayEvenOutOfOrder) {
    Services& none = Services::Current();
    ScriptedServices a, b;
    // Held by pointer so that it can end inside the inner block; a plain local would outlive
    // second and the order could not be reversed.
    auto first = std::make_unique<ScopedServices>(a);
    EXPECT_EQ(&Services::Current(), &a);
    {
        ScopedServices second(b);
        EXPECT_EQ(&Services::Current(), &b);
        first.reset();  // a session ended before the newer one
        EXPECT_EQ(&Services::Current(), &b);
    }
    // Had second simply put back what was current when it was installed, this would be a, whose
    // install has already ended.
    EXPECT_EQ(&Services::Current(), &none);
}

// Each status maps to one result: 200 is Ok, 404 is Missing, and both 503 and 0, where no HTTP
// answer came, are Failed. In the last row the slashes are escaped as %2F, so the key stays a
// single path segment under /config/.
TEST(RemoteConfigTest, ServerAnswersBecomeDocumentsMissingKeysOrFailures) {
    struct Case {
        const char* key;
        int status;
        ConfigResult::Status expect;
        const char* url;
    } cases[] = {
        {"mobile_ads_android", 200, ConfigResult::Status::Ok, "/config/mobile_ads_android"},
        {"mobile_ads_android", 404, ConfigResult::Status::Missing, "/config/mobile_ads_android"},
        {"mobile_ads_android", 503, ConfigResult::Status::Failed, "/config/mobile_ads_android"},
        {"mobile_ads_android", 0, ConfigResult::Status::Failed, "/config/mobile_ads_android"},
        // A key from a document cannot walk to another route.
        {"../db/LeaderBoard", 404, ConfigResult::Status::Missing, "/config/..%2Fdb%2FLeaderBoard"},
    };
    for (const auto& c : cases) {
        Net::ScriptedClient http;
        ServerRemoteConfig config(http, kBase);
        std::optional<ConfigResult> got;
        config.Fetch(c.key, [&](const ConfigResult& r) { got = r; });
        ASSERT_EQ(http.Requests().size(), 1u);
        EXPECT_EQ(http.Requests()[0].url, kBase + c.url);
        // Every case gets the same well-formed body, so the empty value expected below shows that
        // the status decides and the body of a refusal is dropped.
        http.Queue(Answer(c.status, "{\"levelconditional\": 18}"));
        http.Poll();
        ASSERT_TRUE(got) << c.status;
        EXPECT_EQ(got->status, c.expect) << c.status;
        EXPECT_EQ(got->value, c.expect == ConfigResult::Status::Ok ? "{\"levelconditional\": 18}" : "");
        // Missing carries an error text too; only Ok leaves it empty.
        EXPECT_EQ(got->error.empty(), c.expect == ConfigResult::Status::Ok) << c.status;
    }
}

// ---- the database over the server ----

class ServerDatabaseTest : public ::testing::Test {
  protected:
    // The order of these members matters: secrets takes its path from dir, and db holds on to http
    // and secrets, so each must be built before its user and destroyed after it.
    TempDir dir;
    Net::ScriptedClient http;
    SecretFile secrets{dir.File("identity.json")};
    ServerDatabase db{http, kBase, secrets};
};

// Two writes made before any identity exists share one sign-in. They are held until it is answered
// and then go out in the order they were made, which gives requests 0 (sign-in), 1 (PUT) and 2
// (push).
TEST_F(ServerDatabaseTest, WritesSignInOnceAndCarryTheTokenAndTheTag) {
    std::vector<int> statuses;
    auto record = [&](const DbResult& r) { statuses.push_back(r.status); };
    db.Put("LeaderBoard", json::array(), "\"4\"", record);
    db.Push("Scores", json{{"s", 5}}, record);
    ASSERT_EQ(http.Requests().size(), 1u) << "both writes wait for one sign-in";
    EXPECT_EQ(http.Requests()[0].method, "POST");
    EXPECT_EQ(http.Requests()[0].url, kBase + "/auth/anonymous");
    http.Queue(Answer(200, R"({"uid":"-Kuid1","token":"t0ken"})"));
    // Delivering the sign-in answer also sends both held writes, so the count goes from 1 to 3
    // within this one Poll.
    http.Poll();
    EXPECT_EQ(db.Uid(), "-Kuid1");
    ASSERT_EQ(http.Requests().size(), 3u);
    const Net::Request& put = http.Requests()[1];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.url, kBase + "/db/LeaderBoard");
    EXPECT_EQ(Header(put, "Authorization"), "Bearer t0ken");
    EXPECT_EQ(Header(put, "If-Match"), "\"4\"");
    EXPECT_EQ(http.Requests()[2].url, kBase + "/db/Scores");
    // Push takes no tag, as it adds an entry and has no earlier value to compare with.
    EXPECT_EQ(Header(http.Requests()[2], "If-Match"), "");
    // Queued answers go to the waiting requests oldest first: this one to the PUT, the next to the
    // push. One Poll delivers both.
    http.Queue(Answer(200, "[]", {{"etag", "\"5\""}}));
    http.Queue(Answer(200, R"({"key":"-Kpush"})"));
    http.Poll();
    EXPECT_EQ(statuses, (std::vector<int>{200, 200}));

    // The identity is kept for the next run, readable by the player alone.
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("identity.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Net::ScriptedClient http2;
    // A new database with its own client but the same SecretFile finds the stored uid and token,
    // so its first request is already the write.
    ServerDatabase again(http2, kBase, secrets);
    again.Put("LeaderBoard", json::array(), "", record);
    ASSERT_EQ(http2.Requests().size(), 1u);
    EXPECT_EQ(http2.Requests()[0].method, "PUT") << "no second sign-in";
}

// An identity file that is there but cannot be read (another user's, a read error) may hold the
// player's identity: it is never written over, and the run signs in once for itself.
TEST(ServerDatabaseIdentity, AFileItCannotReadIsLeftAsItIsAndTheRunSignsInOnce) {
    TempDir dir;
    const std::string file = dir.File("identity.json");
    Log::ClearRecent();
    ASSERT_TRUE(Files::EnsureDir(file));  // opens, but every read fails
    Net::ScriptedClient http;
    SecretFile secrets(file);
    ServerDatabase db(http, kBase, secrets);
    std::vector<int> statuses;
    auto record = [&](const DbResult& r) { statuses.push_back(r.status); };
    db.Push("Scores", json{{"s", 5}}, record);
    // Only the sign-in is answered. The first push is sent by the Poll that follows, and the
    // second goes out at once with the token already held, which makes three requests.
    http.Queue(Answer(200, R"({"uid":"-Kuid1","token":"t0ken"})"));
    http.Poll();
    db.Push("Scores", json{{"s", 6}}, record);
    ASSERT_EQ(http.Requests().size(), 3u);
    EXPECT_EQ(http.Requests()[0].url, kBase + "/auth/anonymous");
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(http.Requests()[i].url, kBase + "/db/Scores") << "one sign-in for the run";
        EXPECT_EQ(Header(http.Requests()[i], "Authorization"), "Bearer t0ken");
    }
    EXPECT_EQ(db.Uid(), "-Kuid1");
    EXPECT_TRUE(Log::Contains("cannot read the sign-in"));
    EXPECT_FALSE(Log::Contains("t0ken")) << "the token is never logged";
    EXPECT_TRUE(std::filesystem::is_directory(file)) << "left as it is";
}

// The same rule as above for a file that exists but is closed to this user: the run signs in for
// itself, and the stored identity, social login included, must come through unchanged.
TEST(ServerDatabaseIdentity, AnotherUsersIdentityFileIsNotReplaced) {
    TempDir dir;
    const std::string file = dir.File("identity.json");
    ASSERT_TRUE(Files::WriteAtomic(file, R"({"uid":"-Kold","token":"old","social":"soc"})"));
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // A superuser can read the file whatever its mode is, so the condition under test cannot be
    // set up and the test is skipped.
    if (::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
    Net::ScriptedClient http;
    SecretFile secrets(file);
    ServerDatabase db(http, kBase, secrets);
    db.Push("Scores", json{{"s", 5}}, [](const DbResult&) {});
    http.Queue(Answer(200, R"({"uid":"-Kuid1","token":"t0ken"})"));
    http.Poll();
    // The mode has to be opened again before the check; otherwise ReadAll fails, the fallback {}
    // is compared and the test fails for the wrong reason.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(json::parse(Files::ReadAll(file).value_or("{}")),
              json::parse(R"({"uid":"-Kold","token":"old","social":"soc"})"));
}

// The first half turns server answers into results; the second follows an identity the server no
// longer knows. A 401 clears the stored identity, and the next write signs in again.
TEST_F(ServerDatabaseTest, AnswersBecomeResultsAndAForgottenIdentityIsMadeAgain) {
    struct Case {
        Net::Response answer;
        int status;
        json value;
        // On a 200 the tag is taken from the etag header, on a 412 from the body, next to the
        // value that won. An answer with neither leaves it empty.
        std::string etag;
    } cases[] = {
        {Answer(200, R"([{"ID":"a","s":3}])", {{"etag", "\"7\""}}), 200, json::parse(R"([{"ID":"a","s":3}])"),
         "\"7\""},
        {Answer(200, "null", {{"etag", "\"0\""}}), 200, nullptr, "\"0\""},
        {Answer(200, "<html>", {}), 0, nullptr, ""},  // not JSON: no answer to rely on
        {Answer(412, R"({"error":"changed","value":[1],"etag":"\"9\""})"), 412, json::array({1}), "\"9\""},
        {Answer(403, R"({"error":"an entry may change only its own ID"})"), 403, nullptr, ""},
    };
    for (const auto& c : cases) {
        std::optional<DbResult> got;
        // A read needs no identity: none is stored yet, and the one queued answer reaches the GET
        // itself and not a sign-in.
        db.Get("LeaderBoard", [&](const DbResult& r) { got = r; });
        http.Queue(c.answer);
        http.Poll();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, c.status) << c.answer.body;
        EXPECT_EQ(got->value, c.value) << c.answer.body;
        EXPECT_EQ(got->etag, c.etag) << c.answer.body;
        // Any result that is not ok has an error text, including the 412, although that one also
        // brings a usable value and tag.
        EXPECT_EQ(got->error.empty(), got->ok()) << c.answer.body;
    }

    // Planting the identity after db was built is enough for the next write to go out with it,
    // without a sign-in.
    secrets.Set("uid", "-Kold");
    secrets.Set("token", "stale");
    std::optional<DbResult> got;
    db.Put("LeaderBoard", json::array(), "", [&](const DbResult& r) { got = r; });
    db.Push("Scores", json{{"s", 5}}, [](const DbResult&) {});  // sent with the same token
    // One answer for two waiting writes: it goes to the older, the Put. The Push stays unanswered
    // until the second 401 below.
    http.Queue(Answer(401, R"({"error":"writing needs a token"})"));
    http.Poll();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 401);
    EXPECT_EQ(db.Uid(), "");
    db.Put("LeaderBoard", json::array(), "", [](const DbResult&) {});
    EXPECT_EQ(http.LastRequest()->url, kBase + "/auth/anonymous");
    // The new identity comes before the refusal of the other write sent with the forgotten token:
    // that refusal is of the old one.
    http.Route("POST", "/auth/anonymous", Answer(200, R"({"uid":"-Knew","token":"fresh"})"));
    http.Poll();
    EXPECT_EQ(db.Uid(), "-Knew");
    // The oldest request still waiting is the Push that carried the stale token. Clearing the
    // identity on every 401, without regard to the token it was sent with, would throw away -Knew
    // here.
    http.Queue(Answer(401, R"({"error":"writing needs a token"})"));
    http.Poll();
    EXPECT_EQ(db.Uid(), "-Knew");
    db.Put("LeaderBoard", json::array(), "", [](const DbResult&) {});
    EXPECT_EQ(Header(*http.LastRequest(), "Authorization"), "Bearer fresh");
}

// The server plays a game's whole log before it answers (a long game takes seconds): a game that
// gave up sooner would send the same log again and again, and its best would never reach the list.
TEST_F(ServerDatabaseTest, AGameLogIsGivenTheTimeTheServerMayTakeToPlayIt) {
    secrets.Set("uid", "-Kme");
    secrets.Set("token", "tok");
    db.Verify("the log", [](const DbResult&) {});
    const Net::Request sent = *http.LastRequest();
    EXPECT_EQ(sent.url, kBase + "/verify");
    // The comparison is strict, so the client is still listening when the server has used all of
    // its time.
    EXPECT_GT(sent.timeoutSeconds, ReplayLog::kVerifySeconds);
}

// Traced: the GET gives [a] with tag "1"; the PUT with If-Match "1" is answered 412 with [b] and
// tag "2"; the PUT with If-Match "2" is accepted. That makes two attempts and three requests.
TEST_F(ServerDatabaseTest, ATransactionRetriesOnTheValueAConflictAnswers) {
    secrets.Set("uid", "-Kme");
    secrets.Set("token", "tok");
    std::vector<json> seen;
    std::optional<DbTransaction> result;
    // The first callback runs once per attempt on the value that attempt starts from, so it must
    // not assume it runs only once. Returning true asks for the edited list to be written.
    db.Transaction(
        "LeaderBoard",
        [&](json& list) {
            seen.push_back(list);
            // push_back on an object would throw, so anything that is not an array starts again as
            // an empty list.
            if (!list.is_array()) list = json::array();
            list.push_back(json{{"ID", "-Kme"}, {"s", 40}});
            return true;
        },
        [&](const DbTransaction& t) { result = t; });
    http.Queue(Answer(200, R"([{"ID":"a","s":1}])", {{"etag", "\"1\""}}));
    http.Poll();
    http.Queue(Answer(412, R"({"error":"changed","value":[{"ID":"b","s":2}],"etag":"\"2\""})"));
    http.Poll();
    http.Queue(Answer(200, "[]", {{"etag", "\"3\""}}));
    http.Poll();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, DbTransaction::Outcome::Committed);
    EXPECT_EQ(result->attempts, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], json::parse(R"([{"ID":"b","s":2}])")) << "the second run starts from the newer list";
    const auto& reqs = http.Requests();
    ASSERT_EQ(reqs.size(), 3u) << "no extra read after the conflict";
    EXPECT_EQ(Header(reqs[1], "If-Match"), "\"1\"");
    EXPECT_EQ(Header(reqs[2], "If-Match"), "\"2\"");
    // Entry a is gone from the body: the retry edits the list from the conflict answer and not the
    // first list read, so the other client's change is kept.
    EXPECT_EQ(json::parse(reqs[2].body), json::parse(R"([{"ID":"b","s":2},{"ID":"-Kme","s":40}])"));
}

// The server's own step is tried first. A step of unchanged or refused is an Aborted outcome with
// no error, since nothing was written, while an unknown step, a wrong shape, excessive nesting,
// 403 and 503 are Failed.
TEST_F(ServerDatabaseTest, ABestIsAddedByTheServerAndByTheLoopWhenTheServerHasNoSuchRoute) {
    secrets.Set("uid", "-Kme");
    secrets.Set("token", "tok");
    const Leaderboard::Entry me{"-Kme", "Ann", "FR-France", "", 40};
    const json list = json::parse(R"([{"ID":"a","s":1}])");
    // A list with an entry nested a million deep (2 MB, under the answer limit): the store writes the
    // list out for its cache.
    const std::string deep =
        R"({"step":"write","value":[)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "]}";
    struct Case {
        Net::Response answer;
        DbTransaction::Outcome outcome;
        Leaderboard::Step step;
        json value;
    } cases[] = {
        {Answer(200, R"({"step":"write","value":[{"ID":"a","s":1}]})"), DbTransaction::Outcome::Committed,
         Leaderboard::Step::Write, list},
        {Answer(200, R"({"step":"unchanged","value":[{"ID":"a","s":1}]})"), DbTransaction::Outcome::Aborted,
         Leaderboard::Step::Unchanged, list},
        {Answer(200, R"({"step":"refused","value":[{"ID":"a","s":1}]})"), DbTransaction::Outcome::Aborted,
         Leaderboard::Step::Refused, list},
        {Answer(200, R"({"step":"maybe"})"), DbTransaction::Outcome::Failed, Leaderboard::Step::Write,
         nullptr},
        {Answer(200, R"([1])"), DbTransaction::Outcome::Failed, Leaderboard::Step::Write, nullptr},
        {Answer(200, deep), DbTransaction::Outcome::Failed, Leaderboard::Step::Write, nullptr},
        {Answer(403, R"({"error":"above your highest verified score"})"), DbTransaction::Outcome::Failed,
         Leaderboard::Step::Write, nullptr},
        {Answer(503, R"({"error":"storage unavailable"})"), DbTransaction::Outcome::Failed,
         Leaderboard::Step::Write, nullptr},
    };
    for (const auto& c : cases) {
        std::optional<std::pair<DbTransaction, Leaderboard::Step>> got;
        db.AddBest("LeaderBoard", me, Leaderboard::kMaxEntries,
                   [&](const DbTransaction& t, Leaderboard::Step step) {
                       got = {t, step};
                   });
        const Net::Request sent = *http.LastRequest();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.url, kBase + "/leaderboard/best");
        EXPECT_EQ(Header(sent, "Authorization"), "Bearer tok");
        // The entry's fourth field is empty and is left out of the body. Parsed objects compare
        // without regard to key order.
        EXPECT_EQ(json::parse(sent.body), json::parse(R"({"ID":"-Kme","n":"Ann","c":"FR-France","s":40})"));
        http.Queue(c.answer);
        http.Poll();
        // Messages show only the start of the body, because the deeply nested one would print 2
        // MB.
        ASSERT_TRUE(got) << c.answer.body.substr(0, 80);
        EXPECT_EQ(got->first.outcome, c.outcome) << c.answer.body.substr(0, 80);
        EXPECT_EQ(got->first.error.empty(), c.outcome != DbTransaction::Outcome::Failed)
            << c.answer.body.substr(0, 80);
        // A failed result has no step or value to rely on, so those columns of the table are not
        // compared for it.
        if (c.outcome != DbTransaction::Outcome::Failed) {
            EXPECT_EQ(got->second, c.step) << c.answer.body.substr(0, 80);
            EXPECT_EQ(got->first.value, c.value) << c.answer.body.substr(0, 80);
        }
    }

    // An older server: the same step in the compare-and-set loop, from then on without asking again.
    for (int round = 0; round < 2; ++round) {
        std::optional<DbTransaction> got;
        size_t before = http.Requests().size();
        db.AddBest("LeaderBoard", me, Leaderboard::kMaxEntries,
                   [&](const DbTransaction& t, Leaderboard::Step) { got = t; });
        // Only the first round is asked and answered 404, followed by a GET and a PUT, three
        // requests in all. The second round remembers that and starts at the GET, which makes two.
        if (round == 0) {
            // Of the refusals tried, only 404 switches to the loop; the 403 and 503 above end the
            // call as Failed.
            http.Queue(Answer(404, R"({"error":"no such route"})"));
            http.Poll();
        }
        http.Queue(Answer(200, list.dump(), {{"etag", "\"1\""}}));
        http.Poll();
        http.Queue(Answer(200, "[]", {{"etag", "\"2\""}}));
        http.Poll();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->outcome, DbTransaction::Outcome::Committed);
        const auto& reqs = http.Requests();
        ASSERT_EQ(reqs.size() - before, round == 0 ? 3u : 2u);
        EXPECT_EQ(reqs[reqs.size() - 2].method, "GET");
        EXPECT_EQ(reqs.back().method, "PUT");
        EXPECT_EQ(Header(reqs.back(), "If-Match"), "\"1\"");
        EXPECT_EQ(json::parse(reqs.back().body),
                  json::parse(R"([{"ID":"a","s":1},{"c":"FR-France","n":"Ann","s":40,"ID":"-Kme"}])"));
    }
}

// ---- the compare-and-set loop on the scripted database ----

TEST(DatabaseTransactionTest, CommitsAbortsAndGivesUpOnEndlessConflicts) {
    struct Case {
        const char* what;
        int conflictingWrites;  // another client writes during this many runs
        bool abort;
        DbTransaction::Outcome outcome;
        int attempts;
        json stored;
    } cases[] = {
        {"clean", 0, false, DbTransaction::Outcome::Committed, 1, json::array({"old", "mine"})},
        {"one conflict", 1, false, DbTransaction::Outcome::Committed, 2,
         json::array({"old", "theirs1", "mine"})},
        {"aborted", 0, true, DbTransaction::Outcome::Aborted, 1, json::array({"old"})},
        {"endless", 100, false, DbTransaction::Outcome::Failed, 3,
         json::array({"old", "theirs1", "theirs2", "theirs3"})},
    };
    for (const auto& c : cases) {
        // Each case has its own database, so neither the stored list nor the tag carries over from
        // the case before.
        ScriptedDatabase db;
        db.Write("L", json::array({"old"}));
        db.SignIn([](const std::string&, const std::string&) {});
        db.Poll();
        int runs = 0;
        std::optional<DbTransaction> result;
        db.Transaction(
            "L",
            [&](json& list) {
                ++runs;
                // Writing from inside the callback puts the other client's change between this
                // attempt's read and its write. With one conflict, run 1 starts from [old], its
                // write is refused because the list is now [old, theirs1], and run 2 adds mine to
                // that.
                if (runs <= c.conflictingWrites) {
                    json theirs = db.Read("L");
                    theirs.push_back("theirs" + std::to_string(runs));
                    db.Write("L", theirs);
                }
                list.push_back("mine");
                // Returning false drops the edit, so the "mine" just pushed never reaches the
                // database.
                return !c.abort;
            },
            [&](const DbTransaction& t) { result = t; }, 3);
        // The polls are limited so that a transaction that never reports fails the assertion below
        // instead of hanging the test.
        for (int i = 0; i < 10 && !result; ++i)
            db.Poll();
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->outcome, c.outcome) << c.what;
        EXPECT_EQ(result->attempts, c.attempts) << c.what;
        EXPECT_EQ(db.Read("L"), c.stored) << c.what;
    }
}

// ---- social login over the server ----

TEST(SocialLoginTest, TheLoginIsKeptAndUsedAndEndsWhenTheNetworkForgetsIt) {
    TempDir dir;
    Net::ScriptedClient http;
    SecretFile secrets(dir.File("identity.json"));
    ServerSocialLogin social(http, kBase, secrets);
    EXPECT_FALSE(social.LoggedIn());
    std::vector<SocialResult> got;
    auto record = [&](const SocialResult& r) { got.push_back(r); };
    // Without a login the callback runs inside the call with a failed result; no Poll is needed.
    social.Me(record);
    EXPECT_EQ(http.Requests().size(), 0u) << "not logged in: nothing is asked";
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);

    // A refused password is told apart from a failed request, and logs nothing in.
    social.Login("Ann", "not-her-password", record);
    http.Queue(Answer(401, R"({"error":"wrong password"})"));
    http.Poll();
    EXPECT_TRUE(got.back().denied);
    EXPECT_EQ(got.back().error, "wrong password");
    EXPECT_FALSE(social.LoggedIn());

    social.Login("Ann", "her-password", record);
    EXPECT_EQ(json::parse(http.LastRequest()->body), json({{"name", "Ann"}, {"password", "her-password"}}));
    http.Queue(Answer(200, R"({"token":"soc","id":"1001","name":"Ann"})"));
    http.Poll();
    ASSERT_TRUE(got.back().ok);
    EXPECT_EQ(got.back().user.id, "1001");
    // A second object on the same SecretFile reports the login, so the state lives in the file and
    // not in the object.
    EXPECT_TRUE(ServerSocialLogin(http, kBase, secrets).LoggedIn()) << "kept for the next run";

    // An empty id stands for the player's own picture, which is asked for under /social/me with
    // the stored token.
    social.Picture("", record);
    EXPECT_EQ(http.LastRequest()->url, kBase + "/social/me/picture");
    EXPECT_EQ(Header(*http.LastRequest(), "Authorization"), "Bearer soc");
    social.Picture("10/../x", record);
    EXPECT_EQ(http.LastRequest()->url, kBase + "/social/10%2F..%2Fx/picture");
    EXPECT_EQ(Header(*http.LastRequest(), "Authorization"), "") << "someone else's picture needs no login";
    // Oldest first again: the bytes go to the player's own picture and the 404 to the other one,
    // hence the last two entries of got.
    http.Queue(Answer(200, "\x89PNG"));
    http.Queue(Answer(404, R"({"error":"no picture"})"));
    http.Poll();
    EXPECT_EQ(got[got.size() - 2].bytes, "\x89PNG");
    EXPECT_EQ(got.back().error, "no picture");

    social.ShareLink("https://example.org/tumbloo", record);
    // A 401 on a request that used the stored token ends the login, so the next launch does not
    // send it again.
    http.Queue(Answer(401, R"({"error":"needs a token"})"));
    http.Poll();
    EXPECT_FALSE(got.back().ok);
    EXPECT_FALSE(social.LoggedIn());
}

// The 200 alone decides that the post succeeded. The id is extra: text is taken as it is, a number
// becomes text (17 gives "17"), and anything else leaves it empty without turning the result into
// a failure.
TEST(SocialLoginTest, ASharedPostsIdIsReadAsTheNetworkGivesIt) {
    TempDir dir;
    Net::ScriptedClient http;
    SecretFile secrets(dir.File("identity.json"));
    // A stored token counts as being logged in, so the posts go out without a Login call first.
    secrets.Set("social_token", "soc");
    ServerSocialLogin social(http, kBase, secrets);
    struct Case {
        std::string body;
        std::string postId;
    } cases[] = {
        {R"({"id":"p-17"})", "p-17"},
        {R"({"id":17})", "17"},
        {R"({"other":1})", ""},
        {"not json", ""},
        // An id nested a million deep (2 MB): written out as text it would run out of stack.
        {R"({"id":)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}", ""},
    };
    for (const auto& c : cases) {
        std::optional<SocialResult> got;
        social.ShareLink("https://example.org/tumbloo", [&](const SocialResult& r) { got = r; });
        http.Queue(Answer(200, c.body));
        http.Poll();
        ASSERT_TRUE(got) << c.body.substr(0, 40);
        EXPECT_TRUE(got->ok) << "the post went up: " << c.body.substr(0, 40);
        EXPECT_EQ(got->postId, c.postId) << c.body.substr(0, 40);
    }
}

// ---- opening addresses ----

TEST(OpenerTest, OnlyWebMailAndFileAddressesAreOpened) {
    // An absolute path is accepted bare, but not as a file: address, and a scheme with nothing
    // after it is not enough. A leading dash is refused because the started program could take it
    // for an option, and a line break is refused even after a valid start.
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"https://example.org/a?b=c", true},
        {"http://example.org", true},
        {"mailto:dev@example.org?subject=Hi", true},
        {"/home/me/.cache/tumbloo/shared img.png", true},
        {"", false},
        {"https://", false},
        {"--help", false},
        {"-e https://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"relative/path.png", false},
        {"https://example.org/\nsecond line", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableAddress(c.address), c.ok) << c.address;
}

// The script prints each argument it gets in brackets on its own line, so an address split at its
// space would show up as two bracketed lines.
TEST(OpenerTest, TheAddressReachesTheOpenerAsOneArgumentWithNoShell) {
    TempDir dir;
    std::string program = dir.File("opener.sh"), out = dir.File("args");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is made executable and started.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << out
                           << "'\n";
    ::chmod(program.c_str(), 0700);
    SpawnOpener opener(program);
    // If a shell read this address, the $(touch ...) part would create the file pwned, and the
    // space, semicolon and quotes would break it apart.
    std::string tricky = "https://example.org/?q=$(touch " + dir.File("pwned") + ");x 'y'";
    ASSERT_TRUE(opener.Open(tricky));
    EXPECT_FALSE(opener.Open("--version")) << "refused before anything starts";
    // The script runs as a separate process, so its output file can be read only once it has
    // ended.
    opener.WaitAll();
    EXPECT_EQ(opener.running(), 0u);
    EXPECT_EQ(Files::ReadAll(out).value_or(""), "[" + tricky + "]\n");
    EXPECT_FALSE(Files::Exists(dir.File("pwned")));
    // The address is acceptable here; Open returns false because the program itself cannot be
    // started.
    SpawnOpener missing(dir.File("no-such-opener"));
    EXPECT_FALSE(missing.Open("https://example.org"));
}

// The two switches are independent: adsOff decides whether Advertising returns an object at all,
// and openAddresses stays false for both service objects.
TEST(LocalServicesTest, AdsOffGivesNoSdkAndHeadlessRunsOpenNothing) {
    TempDir dir;
    Runtime rt{Runtime::Options{}};
    Object& host = NewObject("host");
    LocalServices::Options o;
    o.dataDir = dir.path();
    o.adsOff = true;
    o.openAddresses = false;
    LocalServices off(o);
    EXPECT_EQ(off.Advertising(host), nullptr);
    // Open reports success although opening is switched off, so a caller goes on just as it would
    // after a real one.
    EXPECT_TRUE(off.Urls().Open("https://example.org"));
    o.adsOff = false;
    LocalServices on(o);
    // The cast gives null both for no object and for one of another type, so this single check
    // covers the two.
    EXPECT_NE(dynamic_cast<Ads::LocalAds*>(on.Advertising(host)), nullptr);
}
