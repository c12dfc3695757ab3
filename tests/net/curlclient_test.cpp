// The libcurl client against a real loopback server: answers arrive only in Poll(), on the calling
// thread; timeouts, size limits and going offline answer with status 0.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/curlclient.h"

namespace {

using namespace std::chrono_literals;

// A loopback port that nobody listens on: bound, then closed again.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address asks the kernel for a free port, and getsockname() reads back
    // which one it gave. After close() nobody listens there, so a connect is refused at once
    // instead of timing out.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Each test gets a fresh server on its own port. The handlers run on the server's threads while
// the test body plays the frame thread; the two sides share release_, which is touched only under
// mutex_.
class CurlClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            // Sends the request's Authorization value back under a mixed-case name, so one answer
            // shows both that request headers go out and how answer header names are spelled.
            res.set_header("X-Seen-Token", req.get_header_value("Authorization"));
            res.set_content("hi", "text/plain");
        });
        server_.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // 201 instead of the default 200 shows that the client passes the server's own status
            // through.
            res.status = 201;
            res.set_content(req.method + ":" + req.body, "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Holds the answer until the test releases it (or a bound passes), to show Send never waits.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // The predicate is checked before sleeping, so a Release() that came before the
            // request is not missed. Without a release the handler still ends after 5 s.
            released_.wait_for(lock, 5s, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        // Bound here and not in thread_, so that port_ is known before a test builds a Url().
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void TearDown() override {
        // Released first, because a handler still waiting in /stall would hold up the shutdown for
        // as much as 5 s.
        Release();
        // A short test can get here before listen_after_bind() has started. stop() has no effect
        // on a server that is not running yet, and join() would then wait forever.
        while (!server_.is_running())
            std::this_thread::yield();
        server_.stop();
        thread_.join();
    }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // A callback keeping the answer and counting the calls.
    static Net::Callback Into(Net::Response& answer, int& calls) {
        // Both are captured by reference, so answer and calls must outlive every Poll() that can
        // still run this callback.
        return [&answer, &calls](const Net::Response& r) {
            answer = r;
            ++calls;
        };
    }

    // Polls until `n` callbacks have run, waiting on the client's answer signal (bounded).
    void PollUntil(Net::CurlClient& client, const int& count, int n) {
        // The 10 s bound is longer than the 5 s that /stall can hold an answer, so a slow server
        // alone does not end the wait.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (count < n && std::chrono::steady_clock::now() < deadline) {
            // The result is ignored: whether an answer was signalled or 200 ms passed, Poll() runs
            // and the loop looks at the count again. The callbacks run inside Poll() on this
            // thread, so count needs no lock.
            client.WaitForAnswer(200ms);
            client.Poll();
        }
        // Equality also catches a callback that ran more often than expected.
        ASSERT_EQ(count, n) << "answers did not arrive in time";
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

TEST_F(CurlClientTest, AnswersArriveInPollOnTheCallingThread) {
    Net::CurlClient client;
    Net::Request get;
    get.url = Url("/hello");
    get.headers["Authorization"] = "Bearer abc";
    Net::Request put;
    put.method = "PUT";
    put.url = Url("/echo");
    put.body = R"({"a":1})";

    int count = 0;
    Net::Response got, echoed;
    auto frameThread = std::this_thread::get_id();
    client.Send(get, [&](const Net::Response& r) {
        EXPECT_EQ(std::this_thread::get_id(), frameThread);
        got = r;
        ++count;
    });
    client.Send(put, [&](const Net::Response& r) {
        echoed = r;
        ++count;
    });
    // Expected to be 2 however fast the server is: an answer that has already arrived still counts
    // until Poll() hands it over.
    EXPECT_EQ(client.InFlight(), 2u);
    EXPECT_EQ(count, 0) << "no callback may run inside Send";
    PollUntil(client, count, 2);

    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.body, "hi");
    EXPECT_EQ(got.headers["x-seen-token"], "Bearer abc") << "header names come in lower case";
    EXPECT_EQ(echoed.status, 201);
    EXPECT_EQ(echoed.body, R"(PUT:{"a":1})");
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlClientTest, FailuresAnswerWithTheirStatusOrZero) {
    int closedPort = ClosedPort();
    struct Case {
        const char* name;
        Net::Request request;
        int status;
        bool bodyKept;
    };
    Net::Request missing, tooBig, refused, slow;
    missing.url = Url("/missing");
    tooBig.url = Url("/big");
    // The /big answer has 4096 bytes, well over this limit.
    tooBig.maxBytes = 1000;
    refused.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    slow.url = Url("/stall");
    // Far below the 5 s the handler holds its answer, so it is the client's timeout that ends this
    // request.
    slow.timeoutSeconds = 0.2;
    std::vector<Case> cases = {
        {"http error status", missing, 404, true},
        {"answer over maxBytes", tooBig, 0, false},
        {"connection refused", refused, 0, false},
        {"timed out", slow, 0, false},
    };
    Net::CurlClient client;
    int count = 0;
    // Sized before sending, since the four answers may come in any order and each callback writes
    // to its own slot.
    std::vector<Net::Response> answers(cases.size());
    // The index is captured by value; by reference, every callback would use the loop variable
    // after its life has ended.
    for (size_t i = 0; i < cases.size(); ++i)
        client.Send(cases[i].request, [&, i](const Net::Response& r) {
            answers[i] = r;
            ++count;
        });
    PollUntil(client, count, static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(answers[i].status, cases[i].status);
        // Holds for the 404 as well: it has a real status, yet ok() is false.
        EXPECT_FALSE(answers[i].ok());
        // Status 0 means there was no usable answer. For the oversized one this also requires that
        // the bytes received before the limit are not handed out.
        if (cases[i].status == 0) {
            EXPECT_FALSE(answers[i].error.empty()) << "an unanswered request says why";
            EXPECT_TRUE(answers[i].body.empty());
        }
    }
}

// Without the library each request, the first and a later one, is answered with the reason, and
// the client still stops cleanly.
TEST_F(CurlClientTest, WithoutTheLibraryEveryRequestAnswersWhy) {
    // The constructor takes a library name that cannot be loaded. The failure has to show up as
    // answers to the requests, not at construction.
    Net::CurlClient client("libcurl-not-installed.so.4");
    Net::Request get;
    get.url = Url("/hello");
    int count = 0;
    std::vector<Net::Response> answers;
    auto done = [&](const Net::Response& r) {
        answers.push_back(r);
        ++count;
    };
    client.Send(get, done);
    client.Send(get, done);
    PollUntil(client, count, 2);
    // Sent after the failure has already been reported, so answering only the requests that were
    // waiting at that time would leave this one in flight.
    client.Send(get, done);
    PollUntil(client, count, 3);
    ASSERT_EQ(answers.size(), 3u);
    for (const Net::Response& r : answers) {
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error.find("cannot load libcurl-not-installed.so.4"), std::string::npos) << r.error;
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

// A held client sends nothing until Start(); then what waited goes out, and a held client that is
// never started still stops cleanly.
TEST_F(CurlClientTest, AHeldClientSendsWhatWaitedOnceStarted) {
    { Net::CurlClient never(Net::CurlClient::kLibrary, true); }
    // The second argument makes the client start held.
    Net::CurlClient client(Net::CurlClient::kLibrary, true);
    Net::Request get;
    get.url = Url("/hello");
    int count = 0;
    Net::Response answer;
    client.Send(get, Into(answer, count));
    // A loopback answer takes a millisecond or two; held, none comes.
    EXPECT_FALSE(client.WaitForAnswer(100ms));
    // Polling a held client runs no callback, and the request stays counted as in flight.
    client.Poll();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(client.InFlight(), 1u);
    client.Start();
    PollUntil(client, count, 1);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlClientTest, GoingOfflineAnswersEverythingAtOnceAndOnlyOnce) {
    Net::CurlClient client;
    Net::Request stall;
    stall.url = Url("/stall");
    int calls = 0;
    Net::Response first;
    // /stall keeps this request unanswered, so it is still under way when the client goes offline
    // on the next line.
    client.Send(stall, Into(first, calls));
    client.SetOnline(false);
    EXPECT_FALSE(client.Online());
    Net::Request hello;
    hello.url = Url("/hello");
    Net::Response second;
    client.Send(hello, [&](const Net::Response& r) {
        second = r;
        ++calls;
    });
    // One Poll() without any wait delivers both answers: the one for the transfer that was cut off
    // and the one for the request made while offline.
    client.Poll();
    EXPECT_EQ(calls, 2) << "offline answers need no network";
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(client.InFlight(), 0u);

    // The stalled transfer finishing later must not call back a second time.
    Release();
    client.SetOnline(true);
    int later = 0;
    // A full round trip on the same client gives the released transfer time to finish. Had it
    // called back again, calls would be 3 at the end.
    client.Send(hello, [&](const Net::Response& r) {
        EXPECT_EQ(r.status, 200);
        ++later;
    });
    PollUntil(client, later, 1);
    EXPECT_EQ(calls, 2);
}

}  // namespace
