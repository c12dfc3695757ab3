// The database routes and the store under them, on SQLite and on PostgreSQL: compare-and-set (of the
// routes and of the store), push keys, identities, refusals that leave the data unchanged, and
// compare-and-set across two servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "rules.h"
#include "server_support.h"

namespace {

using nlohmann::json;
using ServerTest::Req;

// Runs every test of the fixture once on SQLite and once on PostgreSQL, so that both stores must
// behave alike. SetUp picks the database from the test's parameter and makes the first server;
// NewServer adds further servers on the same data, which is how the tests check what persists and
// what two servers do to each other. Most requests go through Handle, and some tests use the store
// directly to seed data or look behind the routes. The line at the end of the file supplies the
// parameters, without which none of these tests would run.
enum class Backend { Sqlite, Postgres };

class ServerStore : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            std::string why;
            // The database is named after the running test, so tests do not share data. The name
            // also holds the parameter's suffix, so a slash has to be replaced: .../Postgres ends
            // in _postgres.
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            // The cast is needed because isalnum is undefined for a negative char.
            for (auto& c : name)
                c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
            auto url = ServerTest::FreshPostgres(name, &why);
            // Skipping returns from SetUp before app_ is made, and the test body is then not run,
            // so no test meets a null app_.
            if (!url) GTEST_SKIP() << why;
            database_ = *url;
        }
        app_ = NewServer();
    }
    // Another server process on the same database.
    // The rate limit has its own test; here it would only get in the way of the retry loops.
    std::unique_ptr<Server::App> NewServer() {
        Server::Options options;
        options.requestsPerSecond = 1e9;
        options.verify = false;  // the leaderboard's own rules, without verified scores
        return ServerTest::MakeApp(Server::OpenStore(database_, dir_.path.string()), dir_.path.string(),
                                   &clock_, options);
    }

    // The order of these members matters: app_ comes last and is destroyed first, while the
    // directory and the clock it was given still exist.
    ServerTest::TempDir dir_;
    ServerTest::FakeClock clock_;
    std::string database_;
    std::unique_ptr<Server::App> app_;
};

// Without ifMatch no header is sent at all, which makes the write unconditional; an ETag or "*"
// makes it conditional.
Server::HttpRequest Put(const std::string& path, const std::string& body, const std::string& token,
                        const std::string& ifMatch = {}) {
    auto r = Req("PUT", path, body, token);
    if (!ifMatch.empty()) r.headers["if-match"] = ifMatch;
    return r;
}

TEST_P(ServerStore, CompareAndSetReplacesOnlyAnUnchangedNode) {
    auto [uid, token] = ServerTest::SignIn(*app_);
    // Reading needs no token. A node that does not exist answers 200 with null and has an ETag of
    // its own, so a client can ask for a write only if the node is still absent.
    auto absent = app_->Handle(Req("GET", "/db/Counter"));
    EXPECT_EQ(absent.status, 200);
    EXPECT_EQ(absent.body, "null");
    std::string etag0 = absent.headers["ETag"];

    auto first = app_->Handle(Put("/db/Counter", R"({"n":1})", token, etag0));
    ASSERT_EQ(first.status, 200) << first.body;
    // The answer to a write carries the new ETag, so a client can go on writing without reading
    // again.
    std::string etag1 = first.headers["ETag"];
    EXPECT_NE(etag1, etag0);

    // A second writer still holding the old ETag loses, and learns the current value and ETag.
    auto stale = app_->Handle(Put("/db/Counter", R"({"n":99})", token, etag0));
    EXPECT_EQ(stale.status, 412);
    auto body = json::parse(stale.body);
    EXPECT_EQ(body["value"], json({{"n", 1}}));
    EXPECT_EQ(body["etag"], etag1);
    EXPECT_EQ(stale.headers["ETag"], etag1);

    // Uses the ETag from the body of the 412 as it stands: a client that lost can try again
    // without another GET.
    auto retry = app_->Handle(Put("/db/Counter", R"({"n":2})", token, body["etag"]));
    EXPECT_EQ(retry.status, 200);
    auto now = app_->Handle(Req("GET", "/db/Counter"));
    EXPECT_EQ(json::parse(now.body), json({{"n", 2}}));
    EXPECT_EQ(now.headers["ETag"], retry.headers["ETag"]);

    // Deeper paths read and write inside the node and share its ETag.
    auto inner = app_->Handle(Put("/db/Counter/m", "5", token, now.headers["ETag"]));
    EXPECT_EQ(inner.status, 200) << inner.body;
    EXPECT_EQ(app_->Handle(Req("GET", "/db/Counter/m")).body, "5");
    EXPECT_EQ(json::parse(app_->Handle(Req("GET", "/db/Counter")).body), json({{"n", 2}, {"m", 5}}));
    // "*" means: only if it exists.
    EXPECT_EQ(app_->Handle(Put("/db/Other", "1", token, "*")).status, 412);
    // The node exists by now, so "*" lets through the kind of write that failed on the absent node
    // above.
    EXPECT_EQ(app_->Handle(Put("/db/Counter/n", "3", token, "*")).status, 200);
    // Without If-Match the write is unconditional.
    EXPECT_EQ(app_->Handle(Put("/db/Counter", "7", token)).status, 200);
    EXPECT_EQ(app_->Handle(Req("GET", "/db/Counter")).body, "7");
}

// ReplaceIf returns nothing when it has written, and otherwise the text and version that are
// really stored. A missing node counts as the text null at version 0, so creating it goes through
// the same comparison.
TEST_P(ServerStore, ReplaceIfWritesOnlyOverTheVersionAndTextExpected) {
    auto& store = app_->store();
    Server::StoredText absent = store.GetText("Node");
    EXPECT_EQ(absent.text, "null");
    EXPECT_EQ(absent.version, 0);
    // One commit may stand for several writes: the version jumps.
    ASSERT_FALSE(store.ReplaceIf("Node", absent, {"[1]", 3}));
    // The stored state is [1] at version 3. Each row gets the version or the text wrong, including
    // a version that is ahead, since both must match exactly.
    struct Case {
        const char* name;
        Server::StoredText expected;
    } refused[] = {{"an older version", absent},
                   {"that version with other text", {"[2]", 3}},
                   {"a newer version", {"[1]", 4}}};
    for (const auto& c : refused) {
        // The replacement would leave [9] at version 9. Getting [1] and 3 back in every round
        // shows that none of the refused writes went through.
        auto actual = store.ReplaceIf("Node", c.expected, {"[9]", 9});
        ASSERT_TRUE(actual) << c.name;
        EXPECT_EQ(actual->text, "[1]") << c.name;
        EXPECT_EQ(actual->version, 3) << c.name;
    }
    EXPECT_FALSE(store.ReplaceIf("Node", {"[1]", 3}, {"[1,2]", 4}));
    EXPECT_EQ(store.Get("Node").value, json::array({1, 2}));
    EXPECT_EQ(store.Get("Node").version, 4);
}

TEST_P(ServerStore, RefusedWritesLeaveTheDataAsItWas) {
    auto [uid, token] = ServerTest::SignIn(*app_);
    json mine = {{"ID", uid}, {"n", "Ann"}, {"c", "FR-France"}, {"s", 10}};
    auto ok = app_->Handle(Put("/db/LeaderBoard", json::array({mine}).dump(), token));
    ASSERT_EQ(ok.status, 200) << ok.body;
    // Kept to compare with at the end. It holds one valid entry, so a write that slipped through
    // would show both in the body and in the ETag.
    auto before = app_->Handle(Req("GET", "/db/LeaderBoard"));

    json other = {{"ID", "someone"}, {"n", "Bob"}, {"c", "FR-France"}, {"s", 5}};
    // Forty nested arrays are valid JSON, so the 400 for this body comes from the limit on depth
    // and not from a parse error.
    std::string deep(40, '[');
    deep += std::string(40, ']');
    struct Case {
        const char* name;
        Server::HttpRequest request;
        int status;
    };
    // The write to /0/s is judged by what it does to the whole list: the score alone is a valid
    // number, but the entry around it becomes malformed, so it gets 403. Index 5 is past a list of
    // one entry. The large body is kMaxBody letters and two quotes, two bytes over the limit.
    std::vector<Case> cases = {
        {"no token", Put("/db/LeaderBoard", "[]", ""), 401},
        {"unknown token", Put("/db/LeaderBoard", "[]", "not-a-token"), 401},
        {"someone else's entry", Put("/db/LeaderBoard", json::array({mine, other}).dump(), token), 403},
        {"malformed entry", Put("/db/LeaderBoard/0/s", "-4", token), 403},
        {"push into the list", Req("POST", "/db/LeaderBoard", mine.dump(), token), 400},
        {"not JSON", Put("/db/LeaderBoard", "[{", token), 400},
        {"too deep", Put("/db/Deep", deep, token), 400},
        {"bad path", Put("/db/Leader..Board", "1", token), 400},
        {"empty segment", Put("/db/LeaderBoard//0", "1", token), 400},
        {"past the end of the list", Put("/db/LeaderBoard/5", mine.dump(), token), 400},
        {"body over 1 MiB", Put("/db/Big", "\"" + std::string(Server::kMaxBody, 'x') + "\"", token), 413},
        {"stale ETag", Put("/db/LeaderBoard", "[]", token, "\"0\""), 412},
    };
    for (const auto& c : cases) {
        auto r = app_->Handle(c.request);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_TRUE(json::parse(r.body).contains("error")) << c.name << " gives a reason";
    }
    auto after = app_->Handle(Req("GET", "/db/LeaderBoard"));
    EXPECT_EQ(after.body, before.body);
    // The body alone would not show a write that stored the same list again, but the ETag would,
    // since it carries the version.
    EXPECT_EQ(after.headers["ETag"], before.headers["ETag"]) << "no refused request may count as a write";
    // Deep and Big did not exist before, so null shows that the refused writes did not create them
    // either.
    EXPECT_EQ(app_->Handle(Req("GET", "/db/Deep")).body, "null");
    EXPECT_EQ(app_->Handle(Req("GET", "/db/Big")).body, "null");
}

TEST_P(ServerStore, PushKeysAreNewAndSortByTime) {
    auto [uid, token] = ServerTest::SignIn(*app_);
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        auto r = app_->Handle(Req("POST", "/db/Messages", json({{"i", i}}).dump(), token));
        ASSERT_EQ(r.status, 200) << r.body;
        // The server chooses the key and returns it, and the client has no other way to know where
        // its value went.
        keys.push_back(json::parse(r.body)["key"]);
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Sorted order still allows equal neighbours, so the set checks that no key was given twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    auto all = json::parse(app_->Handle(Req("GET", "/db/Messages")).body);
    ASSERT_EQ(all.size(), 20u);
    int expected = 0;
    // A JSON object is parsed into a map ordered by key, so this loop goes through the messages by
    // key. The counter inside each must then run from 0 to 19.
    for (const auto& [key, value] : all.items())
        EXPECT_EQ(value["i"], expected++) << "key order is time order";
}

TEST_P(ServerStore, AnonymousIdentitiesAreDistinctAndKeepNoTokenInTheClear) {
    auto [uid1, token1] = ServerTest::SignIn(*app_);
    auto [uid2, token2] = ServerTest::SignIn(*app_);
    EXPECT_NE(uid1, uid2);
    EXPECT_NE(token1, token2);
    EXPECT_GE(token1.size(), 32u);
    // A fresh server on the same store knows the tokens (nothing only in memory)...
    auto again = NewServer();
    json entry = {{"ID", uid2}, {"n", "B"}, {"c", "FR-France"}, {"s", 3}};
    EXPECT_EQ(again->Handle(Put("/db/LeaderBoard", json::array({entry}).dump(), token2)).status, 200);
    // ...but the store holds only their hashes.
    EXPECT_FALSE(again->store().UserForToken(token1));
    // The lookup takes the SHA-256 of the token in hex. The token itself finds nothing on the line
    // above, so a caller must hash it before asking the store.
    EXPECT_EQ(again->store().UserForToken(Server::Sha256Hex(token1)), uid1);
}

TEST_P(ServerStore, CompareAndSetHoldsAcrossServersSharingTheDatabase) {
    // Two servers on one database, four clients each, every one adding 1 to a counter 25 times with a
    // read / compare-and-set loop. A lost update shows as a total below 200.
    std::vector<std::unique_ptr<Server::App>> servers;
    // From here app_ is null; the test has to use the servers in the list.
    servers.push_back(std::move(app_));
    servers.push_back(NewServer());
    const int clients = 8, rounds = 25;
    std::vector<std::string> tokens;
    for (int c = 0; c < clients; ++c)
        tokens.push_back(ServerTest::SignIn(*servers[c % 2]).second);
    // Atomic because all the threads add to it. It appears only in the failure message, and no
    // number of retries is expected.
    std::atomic<int> retries = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Server::App& app = *servers[c % 2];
            for (int i = 0; i < rounds; ++i) {
                // The game's loop: read once, then start again from the value a 412 carries.
                auto got = app.Handle(Req("GET", "/db/Counter"));
                std::string value = got.body, tag = got.headers["ETag"];
                bool written = false;
                // The bound keeps a failing run from looping for ever; a client that uses it up is
                // reported after the loop.
                for (int attempt = 0; attempt < 1000; ++attempt) {
                    // The first writer finds no counter yet and starts from 0.
                    int n = value == "null" ? 0 : std::stoi(value);
                    auto put = app.Handle(Put("/db/Counter", std::to_string(n + 1), tokens[c], tag));
                    written = put.status == 200;
                    if (written) break;
                    // A failed ASSERT returns only from this lambda, so it ends one client; the
                    // others go on and the joins still work.
                    ASSERT_EQ(put.status, 412) << put.body;
                    auto answer = nlohmann::json::parse(put.body);
                    // The value and the tag must be taken from the same answer. A new value with
                    // an old tag would lose again, and a new tag with an old value would overwrite
                    // another client's step.
                    value = answer["value"].dump();
                    tag = answer["etag"];
                    ++retries;
                }
                // A client that never gets through is starved, not a lost update: say which.
                ASSERT_TRUE(written) << "client " << c << " got 1000 answers of 412 in a row";
            }
        });
    // All clients must be done before the total is read.
    for (auto& t : threads)
        t.join();
    auto final = servers[1]->Handle(Req("GET", "/db/Counter"));
    // Eight clients with 25 rounds make 200.
    EXPECT_EQ(final.body, std::to_string(clients * rounds)) << retries << " retries";
    // One version per write, and both servers name the final one alike.
    EXPECT_EQ(final.headers["ETag"].rfind("\"" + std::to_string(clients * rounds) + "-", 0), 0u)
        << final.headers["ETag"];
    EXPECT_EQ(servers[0]->Handle(Req("GET", "/db/Counter")).headers["ETag"], final.headers["ETag"]);
}

// Sends only the player's own entry. The server merges it into the list, unlike a PUT on the node,
// where the client sends the whole list.
Server::HttpRequest Best(const json& entry, const std::string& token) {
    return Req("POST", "/leaderboard/best", entry.dump(), token);
}

TEST_P(ServerStore, TheServerAddsABestWithTheGamesOwnStep) {
    auto [uid, token] = ServerTest::SignIn(*app_);
    // Builds an entry for the signed-in player unless another ID is given, which one case uses to
    // pose as someone else.
    auto entry = [&](int64_t s, const std::string& id = {}) {
        return json{{"ID", id.empty() ? uid : id}, {"n", "Ann"}, {"c", "FR-France"}, {"s", s}};
    };
    struct Case {
        const char* name;
        json list;  // the node before, or "keep" for the one the previous case left
        Server::HttpRequest request;
        int status;
        const char* step;
        json after;  // the node after, null: as before
    };
    json full = json::array();
    for (int i = 0; i < 50; ++i)
        full.push_back({{"ID", "p" + std::to_string(i)}, {"n", "P"}, {"c", "FR-France"}, {"s", 100 + i}});
    // What the server should make of the full list: p0 with 100 is gone and the new entry stands
    // at the end. Arrays compare in order, so the position counts as well.
    json fullTaken = full;
    fullTaken.erase(fullTaken.begin());
    fullTaken.push_back(entry(100));
    // The order of the rows matters because "keep" builds on the row before. The list goes from 40
    // to 70, and then 30 and 1 leave it at 70. The full list is seeded again for the score of 100,
    // which ties with the lowest and takes its place, where 99 did not. The failing rows after it
    // all run against that last list.
    std::vector<Case> cases = {
        {"first on an absent list", nullptr, Best(entry(40), token), 200, "write", json::array({entry(40)})},
        {"a higher best", "keep", Best(entry(70), token), 200, "write", json::array({entry(70)})},
        {"a lower one keeps the best", "keep", Best(entry(30), token), 200, "unchanged", nullptr},
        {"the placeholder after a real score", "keep", Best(entry(1), token), 200, "unchanged", nullptr},
        {"below a full list's lowest", full, Best(entry(99), token), 200, "refused", nullptr},
        {"reaching a full list's lowest", full, Best(entry(100), token), 200, "write", fullTaken},
        {"no token", "keep", Best(entry(500), ""), 401, "", nullptr},
        {"someone else's entry", "keep", Best(entry(500, "someone"), token), 403, "", nullptr},
        {"a malformed entry", "keep", Best(entry(-4), token), 400, "", nullptr},
        {"not JSON", "keep", Req("POST", "/leaderboard/best", "{", token), 400, "", nullptr},
    };
    for (const auto& c : cases) {
        // A null list is not "keep", so the first row does store null, which stands for no list.
        if (c.list != "keep") {
            // Seeded as the admin would: straight in the store, past the rules.
            app_->store().Update("LeaderBoard", [&](const Server::StoredNode&) { return c.list; });
            // A new server has nothing in memory from before the seeding. The player's token still
            // works, since identities are kept in the store.
            app_ = NewServer();
        }
        auto before = app_->Handle(Req("GET", "/db/LeaderBoard"));
        auto r = app_->Handle(c.request);
        ASSERT_EQ(r.status, c.status) << c.name << ": " << r.body;
        auto after = app_->Handle(Req("GET", "/db/LeaderBoard"));
        if (c.status != 200) {
            EXPECT_TRUE(json::parse(r.body).contains("error")) << c.name;
            EXPECT_EQ(after.headers["ETag"], before.headers["ETag"]) << c.name;
            // A failed request has no step or value to check, and the list was compared through
            // its ETag above.
            continue;
        }
        auto answer = json::parse(r.body);
        EXPECT_EQ(answer["step"], c.step) << c.name;
        // The answer holds the list as it now stands, written or as read, with its tag.
        EXPECT_EQ(answer["value"], json::parse(after.body)) << c.name;
        EXPECT_EQ(r.headers["ETag"], after.headers["ETag"]) << c.name;
        if (c.after.is_null()) {
            // The same ETag shows that the server did not write the same list again under a new
            // version.
            EXPECT_EQ(after.headers["ETag"], before.headers["ETag"]) << c.name << ": nothing to write";
        } else {
            EXPECT_EQ(json::parse(after.body), c.after) << c.name;
        }
    }
}

TEST_P(ServerStore, EveryBestTheServerAppliesIsAChangeTheRulesAllow) {
    // 60 players on a list of 50, in an order and with scores that fill it, evict and rename.
    std::vector<std::pair<std::string, std::string>> players;
    for (int p = 0; p < 60; ++p)
        players.push_back(ServerTest::SignIn(*app_));
    // A fixed seed gives the same 400 requests on every run, so a failing write can be found again
    // by its number. The arithmetic wraps at 32 bits, which is well defined for unsigned numbers.
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    json before = nullptr;
    for (int i = 0; i < 400; ++i) {
        // A reference to the pair and not a copy; the same player comes up many times, so later
        // requests can raise a best or change a name.
        auto& [uid, token] = players[next() % players.size()];
        // The calls to next run from left to right inside the braces, so the sequence does not
        // depend on the compiler. Scores go from 1 to 1000, and a player is Q when the draw is
        // divisible by four, otherwise P.
        json e = {{"ID", uid}, {"n", next() % 4 ? "P" : "Q"}, {"c", "FR-France"}, {"s", 1 + next() % 1000}};
        auto r = app_->Handle(Best(e, token));
        ASSERT_EQ(r.status, 200) << r.body;
        json after = json::parse(r.body)["value"];
        if (json::parse(r.body)["step"] == "write") {
            // Judges the server's own write as if the player had sent the whole list. The two must
            // agree, or the server would be making changes that it refuses from a client.
            auto refusal = Server::WriteRefusal("LeaderBoard", before, after, uid);
            ASSERT_FALSE(refusal) << "write " << i << ": " << *refusal;
        } else {
            ASSERT_EQ(after, before) << "write " << i << " changed nothing but the list moved";
        }
        // The list after one request is the list before the next, which holds because this loop is
        // the only writer.
        before = after;
    }
    // There are more players than places, so a list that ends at 50 has filled up and did not grow
    // past the limit.
    EXPECT_EQ(before.size(), 50u);
}

TEST_P(ServerStore, BestsAddedOnTwoServersSharingTheDatabaseAreAllKept) {
    // Each server knows the list as it last wrote it; the other's writes in between must not be lost.
    auto other = NewServer();
    std::vector<std::pair<std::string, std::string>> players;
    for (int p = 0; p < 6; ++p)
        players.push_back(ServerTest::SignIn(p % 2 ? *other : *app_));
    // Even players use app_ and odd ones the other server, so the writer changes with every
    // request and each server finds a list that the other has changed since. Player 4 sends 14, 24
    // and 34, so the last round leaves 30 + p for every player.
    for (int round = 1; round <= 3; ++round)
        for (int p = 0; p < 6; ++p) {
            auto& [uid, token] = players[p];
            json e = {{"ID", uid}, {"n", "P"}, {"c", "FR-France"}, {"s", round * 10 + p}};
            auto r = (p % 2 ? *other : *app_).Handle(Best(e, token));
            ASSERT_EQ(r.status, 200) << r.body;
        }
    // Reads through app_ although the last write, by player 5, went through the other server.
    auto list = json::parse(app_->Handle(Req("GET", "/db/LeaderBoard")).body);
    ASSERT_EQ(list.size(), 6u) << list.dump();
    for (int p = 0; p < 6; ++p) {
        // Looks players up by ID, since the order of the list is not what this test is about.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const json& e) { return e["ID"] == players[p].first; });
        ASSERT_NE(it, list.end()) << "player " << p << " lost";
        EXPECT_EQ((*it)["s"], 30 + p);
    }
}

TEST_P(ServerStore, SettingsAndSocialAccountsPersist) {
    auto& store = app_->store();
    EXPECT_FALSE(store.Config("mobile_ads_android"));
    store.SetConfig("mobile_ads_android", R"({"a":1})");
    store.SetConfig("mobile_ads_android", R"({"a":2})");
    EXPECT_EQ(store.Config("mobile_ads_android"), R"({"a":2})");
    // Both lengths are given because the second part starts with a zero byte; without the 4 the
    // string would end there and be empty.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\1\2\xff", 4);
    std::string id = store.AddSocialAccount("Ann", png);
    EXPECT_EQ(store.AddSocialAccount("Ann", ""), id) << "the same name is the same account";
    // Adding an existing name replaces its picture, here with none, and keeps the id.
    EXPECT_EQ(store.SocialById(id)->picture, "");
    store.AddSocialAccount("Ann", png);
    EXPECT_EQ(store.SocialByName("Ann")->picture, png) << "binary pictures survive the round trip";
    EXPECT_EQ(store.SocialByName("Ann")->passwordHash, "") << "none until one is set";
    store.SetSocialPassword(id, "hash-1");
    store.SetSocialPassword(id, "hash-2");
    store.AddSocialAccount("Ann", "");
    EXPECT_EQ(store.SocialById(id)->passwordHash, "hash-2") << "a new picture keeps the password";
    EXPECT_FALSE(store.SocialByName("Nobody"));
}

// Text from a request reaches SQLite whole, but PostgreSQL took it as a C string: "Ann\0x" logged in
// as Ann (a new name each time, so the failed logins were never counted for Ann), found Ann's
// picture, overwrote the settings under "k" and stored a cut link. Bytes that are not UTF-8 were a 503.
TEST_P(ServerStore, TextFromARequestMeansTheSameOnEitherDatabase) {
    const std::string admin = "0123456789abcdef0123";
    // Written before the server is made, because the token file is checked when the app is built.
    std::ofstream(dir_.path / "admin-token") << admin << "\n";
    Server::Options options;
    options.requestsPerSecond = 1e9;
    options.adminTokenFile = (dir_.path / "admin-token").string();
    // Made here and not with NewServer, which has no way to set the admin token file that two of
    // the cases need.
    auto app = ServerTest::MakeApp(Server::OpenStore(database_, dir_.path.string()), dir_.path.string(),
                                   &clock_, options);
    auto& store = app->store();
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    const std::string ann = store.AddSocialAccount("Ann", png);
    const std::string hash = Server::HashPassword("ann-secret", 1000);
    store.SetSocialPassword(ann, hash);
    store.SetConfig("k", R"({"a":1})");
    auto login = [](const std::string& name) {
        return Req("POST", "/social/login", json({{"name", name}, {"password", "ann-secret"}}).dump());
    };
    // Shows first that the name and password do work, so the 404 for the name with a NUL is due to
    // the extra bytes alone. It also gives the token for the share case.
    auto loggedIn = app->Handle(login("Ann"));
    ASSERT_EQ(loggedIn.status, 200);
    const std::string social = json::parse(loggedIn.body)["token"];
    // The length of 2 keeps the zero byte and the x; from a plain literal the string would be
    // empty and the cases would send ordinary names.
    const std::string nul("\0x", 2);
    struct Case {
        const char* what;
        Server::HttpRequest request;
        int status;
    } cases[] = {
        {"login as Ann then NUL", login("Ann" + nul), 404},
        {"picture of Ann's id then NUL", Req("GET", "/social/" + ann + nul + "/picture"), 404},
        {"picture of an id not UTF-8", Req("GET", "/social/\xff/picture"), 404},
        {"link with a NUL",
         Req("POST", "/social/share", json({{"link", "https://a.org/" + nul}}).dump(), social), 400},
        {"settings key k then NUL", Req("PUT", "/admin/config/k" + nul, R"({"a":2})", admin), 400},
        {"password of Ann then NUL",
         Req("PUT", "/admin/users/Ann" + nul + "/password", R"({"password":"new-secret"})", admin), 404},
    };
    for (auto& c : cases) {
        auto answer = app->Handle(c.request);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        // The status alone is not trusted: a login that got through would show a token in its
        // body, and a picture that was found would be the body itself.
        EXPECT_EQ(answer.body.find("token"), std::string::npos) << c.what;
        EXPECT_NE(answer.body, png) << c.what;
    }
    // Had the key been cut at the NUL, k would now hold 2. In the same way the hash below would
    // belong to new-secret.
    EXPECT_EQ(store.Config("k"), R"({"a":1})");
    EXPECT_EQ(store.SocialById(ann)->passwordHash, hash);
}

TEST_P(ServerStore, EachPlayerKeepsItsHighestVerifiedScore) {
    auto& store = app_->store();
    // A player without a verified score gives an empty result, not 0.
    EXPECT_FALSE(store.VerifiedScore("ann"));
    // 300 is stored, 5000000000 replaces it, and 20 is lower and changes nothing. Putting the
    // lowest last shows that the highest is kept and not the latest.
    for (int64_t s : {int64_t{300}, int64_t{5000000000}, int64_t{20}})  // beyond 32 bits too
        store.RaiseVerifiedScore("ann", s);
    store.RaiseVerifiedScore("bob", 7);
    EXPECT_EQ(store.VerifiedScore("ann"), 5000000000);
    // Bob's 7 is far below Ann's score, so it would not have been stored if players shared one
    // maximum.
    EXPECT_EQ(store.VerifiedScore("bob"), 7);
    // Another server on the same database sees it.
    EXPECT_EQ(NewServer()->store().VerifiedScore("ann"), 5000000000);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerStore, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             // This name becomes the end of the test's name, where only letters,
                             // digits and underscores are allowed, and through SetUp also part of
                             // the database's name.
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
