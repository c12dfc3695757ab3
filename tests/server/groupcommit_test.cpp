// Writes to one busy node: writes made while a commit is under way share the next one and none is
// answered before its commit; a write that lost to another server on the same database is answered
// 412 with what the database holds, and the tag of a value that never reached it matches nothing
// else; a failed commit fails every write in it, and in-place changes that come during a commit
// share one version; stale writers are answered one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "server_support.h"

namespace {

using nlohmann::json;
using ServerTest::Req;

// A store whose compare-and-set waits at a door the test opens, and can be made to fail once.
class GatedStore : public Server::Store {
  public:
    explicit GatedStore(std::unique_ptr<Server::Store> inner) : inner_(std::move(inner)) {}

    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open(bool fail = false) {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
            fail_ = fail;
        }
        changed_.notify_all();
    }
    // Until `n` compare-and-sets have come to the door in all.
    void AwaitArrivals(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= n; });
    }
    // The `n`-th compare-and-set to come (counting from the first) fails, whenever it passes the door.
    void FailArrival(int n) {
        std::lock_guard lock(mutex_);
        failAt_ = n;
    }
    int Commits() {
        std::lock_guard lock(mutex_);
        return commits_;
    }

    std::optional<Server::StoredText> ReplaceIf(const std::string& node, const Server::StoredText& expected,
                                                const Server::StoredText& next) override {
        {
            std::unique_lock lock(mutex_);
            int arrival = ++arrived_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
            if (std::exchange(fail_, false) || arrival == failAt_) throw Server::StoreError("disk full");
        }
        auto actual = inner_->ReplaceIf(node, expected, next);
        std::lock_guard lock(mutex_);
        commits_ += !actual;
        return actual;
    }

    Server::StoredNode Get(const std::string& node) override { return inner_->Get(node); }
    Server::StoredNode Update(const std::string& node, const Decide& decide) override {
        return inner_->Update(node, decide);
    }
    Server::StoredText GetText(const std::string& node) override { return inner_->GetText(node); }
    void AddUser(const std::string& uid, const std::string& hash) override { inner_->AddUser(uid, hash); }
    std::optional<std::string> UserForToken(const std::string& hash) override {
        return inner_->UserForToken(hash);
    }
    void SetConfig(const std::string& key, const std::string& doc) override { inner_->SetConfig(key, doc); }
    std::optional<std::string> Config(const std::string& key) override { return inner_->Config(key); }
    std::string AddSocialAccount(const std::string& name, const std::string& picture) override {
        return inner_->AddSocialAccount(name, picture);
    }
    std::optional<Server::SocialAccount> SocialByName(const std::string& name) override {
        return inner_->SocialByName(name);
    }
    std::optional<Server::SocialAccount> SocialById(const std::string& id) override {
        return inner_->SocialById(id);
    }
    void SetSocialPassword(const std::string& id, const std::string& hash) override {
        inner_->SetSocialPassword(id, hash);
    }
    void AddSocialToken(const std::string& hash, const std::string& id) override {
        inner_->AddSocialToken(hash, id);
    }
    std::optional<std::string> SocialForToken(const std::string& hash) override {
        return inner_->SocialForToken(hash);
    }
    std::string RecordShare(const std::string& id, const std::string& link) override {
        return inner_->RecordShare(id, link);
    }
    std::optional<int64_t> VerifiedScore(const std::string& uid) override {
        return inner_->VerifiedScore(uid);
    }
    void RaiseVerifiedScore(const std::string& uid, int64_t score) override {
        inner_->RaiseVerifiedScore(uid, score);
    }

  private:
    std::unique_ptr<Server::Store> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true, fail_ = false;
    int arrived_ = 0, commits_ = 0, failAt_ = 0;
};

class GroupCommit : public ::testing::Test {
  protected:
    // A server over the gated store; turns last a millisecond of the simulated clock.
    std::unique_ptr<Server::App> NewServer(GatedStore** gate = nullptr) {
        Server::Options options;
        options.requestsPerSecond = 1e9;
        options.writerTurn = std::chrono::milliseconds(1);
        auto store = std::make_unique<GatedStore>(Server::OpenSqlite(dir_.path.string()));
        if (gate) *gate = store.get();
        return ServerTest::MakeApp(
            std::move(store), dir_.path.string(), [this] { return Now(); }, options);
    }
    std::chrono::steady_clock::time_point Now() const {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms_.load()));
    }

    ServerTest::TempDir dir_;
    std::atomic<int64_t> ms_{3'600'000};
};

Server::HttpRequest Put(const std::string& body, const std::string& token, const std::string& ifMatch) {
    auto r = Req("PUT", "/db/Counter", body, token);
    if (!ifMatch.empty()) r.headers["if-match"] = ifMatch;
    return r;
}

std::future<Server::HttpResponse> InBackground(Server::App& app, Server::HttpRequest request) {
    return std::async(std::launch::async, [&app, request] { return app.Handle(request); });
}

TEST_F(GroupCommit, WritesMadeWhileACommitIsUnderWayShareTheNextOne) {
    GatedStore* gate = nullptr;
    auto app = NewServer(&gate);
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i)
        tokens.push_back(ServerTest::SignIn(*app).second);
    auto get = Req("GET", "/db/Counter");
    std::string old = app->Handle(get).headers["ETag"];
    ASSERT_EQ(app->Handle(Put("0", tokens[0], old)).status, 200);  // `old` is stale from here on
    std::string tag = app->Handle(get).headers["ETag"];

    gate->Close();
    auto first = InBackground(*app, Put("1", tokens[0], tag));
    gate->AwaitArrivals(2);  // its commit waits at the door
    EXPECT_EQ(app->Handle(get).body, "0") << "a read answers only what the database holds";

    // Each next writer learns the newest value from its 412 and builds on it while the first commit
    // is still under way.
    std::vector<std::future<Server::HttpResponse>> writes;
    for (int i = 1; i <= 2; ++i) {
        auto stale = app->Handle(Put("99", tokens[i], old));
        ASSERT_EQ(stale.status, 412);
        EXPECT_EQ(json::parse(stale.body)["value"], i) << "the 412 carries the value waiting for its commit";
        writes.push_back(InBackground(*app, Put(std::to_string(i + 1), tokens[i], stale.headers["ETag"])));
    }
    auto last = app->Handle(Put("99", tokens[3], old));  // answered once the last write is made
    EXPECT_EQ(json::parse(last.body)["value"], 3);
    for (auto& w : writes)
        EXPECT_NE(w.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "answered before its commit";

    int before = gate->Commits();
    gate->Open();
    EXPECT_EQ(first.get().status, 200);
    std::string lastTag;
    for (auto& w : writes) {
        auto r = w.get();
        EXPECT_EQ(r.status, 200) << r.body;
        lastTag = r.headers["ETag"];
    }
    EXPECT_EQ(gate->Commits() - before, 2) << "three writes, two commits";
    auto now = app->Handle(get);
    EXPECT_EQ(now.body, "3");
    EXPECT_EQ(now.headers["ETag"], lastTag);
    EXPECT_EQ(now.headers["ETag"], last.headers["ETag"]);
}

TEST_F(GroupCommit, AWriteThatLostToAnotherServerIsAnsweredWithWhatTheDatabaseHolds) {
    GatedStore* gate = nullptr;
    auto a = NewServer(&gate);
    auto b = NewServer();
    std::string x = ServerTest::SignIn(*a).second, y = ServerTest::SignIn(*b).second;
    auto get = Req("GET", "/db/Counter");
    std::string tag0 = a->Handle(get).headers["ETag"];
    ASSERT_EQ(b->Handle(get).headers["ETag"], tag0);

    gate->Close();
    auto lost = InBackground(*a, Put(R"({"by":"x"})", x, tag0));
    gate->AwaitArrivals(1);
    // A writer on server A is shown x's value, at version 1, before it reaches the database...
    auto shown = a->Handle(Put("{}", y, "\"0-0000000000000000\""));
    ASSERT_EQ(shown.status, 412);
    ASSERT_EQ(json::parse(shown.body)["value"], json({{"by", "x"}}));
    // ...while server B writes another version 1.
    auto won = b->Handle(Put(R"({"by":"y"})", y, tag0));
    ASSERT_EQ(won.status, 200) << won.body;
    EXPECT_NE(won.headers["ETag"], shown.headers["ETag"]);
    EXPECT_EQ(b->Handle(Put(R"({"by":"z"})", y, shown.headers["ETag"])).status, 412)
        << "the tag of a value that never reached the database matches no other value";

    gate->Open();
    auto answer = lost.get();
    EXPECT_EQ(answer.status, 412) << answer.body;
    EXPECT_EQ(json::parse(answer.body)["value"], json({{"by", "y"}}));
    EXPECT_EQ(answer.headers["ETag"], won.headers["ETag"]);
    for (auto* server : {a.get(), b.get()})
        EXPECT_EQ(json::parse(server->Handle(get).body), json({{"by", "y"}}));
}

TEST_F(GroupCommit, AFailedCommitFailsEveryWriteInIt) {
    GatedStore* gate = nullptr;
    auto app = NewServer(&gate);
    std::string x = ServerTest::SignIn(*app).second, y = ServerTest::SignIn(*app).second;
    auto get = Req("GET", "/db/Counter");
    std::string tag0 = app->Handle(get).headers["ETag"];

    gate->Close();
    auto first = InBackground(*app, Put("1", x, tag0));
    gate->AwaitArrivals(1);
    auto stale = app->Handle(Put("9", y, "\"0-0000000000000000\""));
    ASSERT_EQ(stale.status, 412);
    auto second = InBackground(*app, Put("2", y, stale.headers["ETag"]));
    app->Handle(Put("9", x, "\"0-0000000000000000\""));  // returns once the second write is made
    gate->Open(/*fail=*/true);
    EXPECT_EQ(first.get().status, 503);
    EXPECT_EQ(second.get().status, 503) << "built on a write that failed";
    auto now = app->Handle(get);
    EXPECT_EQ(now.body, "null");
    EXPECT_EQ(app->Handle(Put("3", x, now.headers["ETag"])).status, 200) << "the server reads the node again";
}

TEST_F(GroupCommit, InPlaceChangesThatComeDuringACommitShareOneVersionAndTheNextCommit) {
    using Applied = Server::NodeWriter::Applied;
    for (bool fails : {false, true}) {
        GatedStore* gate = nullptr;
        auto app = NewServer(&gate);
        std::string token = ServerTest::SignIn(*app).second;
        std::string tag0 = app->Handle(Req("GET", "/db/Counter")).headers["ETag"];
        gate->Close();
        auto first = InBackground(*app, Put("10", token, tag0));
        gate->AwaitArrivals(1);
        // Changes while that commit waits at the door: two add, one finds nothing to do, one throws
        // and one refuses.
        Server::NodeWriter::InPlace add = [](json& v) -> std::variant<Applied, Server::Refusal> {
            v = v.get<int>() + 1;
            return Applied::Changed;
        };
        Server::NodeWriter::InPlace none = [](json&) -> std::variant<Applied, Server::Refusal> {
            return Applied::Unchanged;
        };
        Server::NodeWriter::InPlace refuse = [](json&) -> std::variant<Applied, Server::Refusal> {
            return Server::Refusal{403, "no"};
        };
        // Half done when it throws: the others must not see what it did.
        Server::NodeWriter::InPlace boom = [](json& v) -> std::variant<Applied, Server::Refusal> {
            v = 1000;
            throw std::runtime_error("boom");
        };
        std::vector<std::future<Server::NodeWriter::Outcome>> changes;
        for (const auto* change : {&add, &none, &boom, &add, &refuse}) {
            changes.push_back(std::async(std::launch::async,
                                         [&app, change] { return app->nodes().Apply("Counter", *change); }));
            for (int spins = 0; app->nodes().Queued("Counter") < changes.size(); ++spins) {
                ASSERT_LT(spins, 10'000'000) << "change " << changes.size() << " never queued";
                std::this_thread::yield();
            }
        }
        int before = gate->Commits();
        if (fails) gate->FailArrival(2);  // the next commit, theirs
        gate->Open();
        ASSERT_EQ(first.get().status, 200);
        if (fails) {
            for (size_t i : {0u, 1u, 3u})
                EXPECT_THROW(changes[i].get(), Server::StoreError) << "change " << i;
            EXPECT_THROW(changes[2].get(), std::runtime_error);
            EXPECT_TRUE(std::holds_alternative<Server::Refusal>(changes[4].get()));
            EXPECT_EQ(app->Handle(Req("GET", "/db/Counter")).body, "10");
            continue;
        }
        EXPECT_THROW(changes[2].get(), std::runtime_error) << "the change that threw";
        std::vector<Server::NodeWriter::Outcome> outcomes;
        for (size_t i : {0u, 1u, 3u, 4u})
            outcomes.push_back(changes[i].get());
        EXPECT_EQ(gate->Commits() - before, 2) << "the first write's commit and one for the three changes";
        auto now = app->Handle(Req("GET", "/db/Counter"));
        EXPECT_EQ(now.body, "12");
        for (size_t i : {0u, 2u}) {  // the two that add
            auto* w = std::get_if<Server::NodeWriter::Written>(&outcomes[i]);
            ASSERT_TRUE(w) << "change " << i;
            EXPECT_EQ(w->version->etag, now.headers["ETag"]) << "one version for the batch";
        }
        auto* kept = std::get_if<Server::NodeWriter::Kept>(&outcomes[1]);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->version->etag, now.headers["ETag"]);
        auto* refused = std::get_if<Server::Refusal>(&outcomes[3]);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
    }
}

TEST_F(GroupCommit, StaleWritersAreAnsweredOneAtATimeInTheOrderTheyCame) {
    auto app = NewServer();
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i)
        tokens.push_back(ServerTest::SignIn(*app).second);
    std::string old = app->Handle(Req("GET", "/db/Counter")).headers["ETag"];
    ASSERT_EQ(app->Handle(Put("1", tokens[0], "")).status, 200);

    auto first = app->Handle(Put("9", tokens[0], old));  // the first is answered at once
    ASSERT_EQ(first.status, 412);
    std::vector<std::future<Server::HttpResponse>> waiting;
    for (size_t i = 1; i < tokens.size(); ++i) {
        waiting.push_back(InBackground(*app, Put("9", tokens[i], old)));
        // Each in line before the next comes, so the order is known.
        for (int spins = 0; app->nodes().Waiting("Counter") < i; ++spins) {
            ASSERT_LT(spins, 10'000'000) << "writer " << i << " never waited";
            std::this_thread::yield();
        }
    }
    auto valueOf = [](std::future<Server::HttpResponse>& f) { return json::parse(f.get().body)["value"]; };

    // The one answered writes: the next in line is told.
    ASSERT_EQ(app->Handle(Put("2", tokens[0], first.headers["ETag"])).status, 200);
    EXPECT_EQ(valueOf(waiting[0]), 2);
    EXPECT_EQ(app->nodes().Waiting("Counter"), 2u);
    // That one never writes: after its turn the next is told all the same.
    ms_ += 1;
    EXPECT_EQ(valueOf(waiting[1]), 2);
    EXPECT_EQ(app->nodes().Waiting("Counter"), 1u);
    ASSERT_EQ(app->Handle(Put("3", tokens[2], app->Handle(Req("GET", "/db/Counter")).headers["ETag"])).status,
              200);
    EXPECT_EQ(valueOf(waiting[2]), 3);
}

}  // namespace
