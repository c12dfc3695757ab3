// The scripted client: canned answers in order, routes, recorded requests, offline.
#include <gtest/gtest.h>

#include "platform/net/scriptedclient.h"

namespace {

// The method keeps the default of Net::Request, which the "GET" routes below match.
Net::Request Get(const std::string& url) {
    Net::Request r;
    r.url = url;
    return r;
}

TEST(ScriptedClient, QueuedAnswersGoToRequestsInOrderOnPoll) {
    Net::ScriptedClient client;
    std::vector<std::string> seen;
    // Joins status and body into one string, so 200 with "one" is recorded as "200one".
    auto record = [&](const Net::Response& r) { seen.push_back(std::to_string(r.status) + r.body); };
    client.Send(Get("http://h/a"), record);
    client.Send(Get("http://h/b"), record);
    // One answer for two waiting requests: it goes to the older, and the other stays in flight
    // until the next Queue() and Poll().
    client.Queue(Net::MakeResponse(200, "one"));
    EXPECT_TRUE(seen.empty()) << "answers wait for Poll";
    client.Poll();
    EXPECT_EQ(seen, std::vector<std::string>{"200one"});
    EXPECT_EQ(client.InFlight(), 1u) << "the second request has no answer yet";
    client.Queue(Net::MakeResponse(412, "two"));
    client.Poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"200one", "412two"}));
    ASSERT_EQ(client.Requests().size(), 2u);
    // Requests() still lists a request after it has been answered.
    EXPECT_EQ(client.Requests()[1].url, "http://h/b");
}

TEST(ScriptedClient, RoutesMatchMethodAndUrlEnd) {
    Net::ScriptedClient client;
    // A route is not used up by answering: this one serves both GETs below.
    client.Route("GET", "/xml", Net::MakeResponse(200, "<country_code>FR</country_code>"));
    std::vector<int> statuses;
    auto record = [&](const Net::Response& r) { statuses.push_back(r.status); };
    client.Send(Get("http://h/xml"), record);
    Net::Request post = Get("http://h/xml");
    post.method = "POST";
    client.Send(post, record);  // other method: no route
    client.Send(Get("http://h/xml"), record);
    client.Poll();
    // The third request is answered although the POST before it is still waiting, so a request
    // without a route does not block later ones.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
    EXPECT_EQ(client.InFlight(), 1u);
    EXPECT_EQ(client.LastRequest()->url, "http://h/xml");
}

TEST(ScriptedClient, OfflineAnswersStatusZero) {
    Net::ScriptedClient client;
    std::vector<int> statuses;
    auto record = [&](const Net::Response& r) { statuses.push_back(r.status); };
    client.Send(Get("http://h/a"), record);
    client.SetOnline(false);
    client.Send(Get("http://h/b"), record);
    client.Queue(Net::MakeResponse(200));  // stays for when the client is back online
    client.Poll();
    // Both get 0, the one sent before going offline and the one sent during it, and neither takes
    // the queued 200.
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    client.SetOnline(true);
    client.Send(Get("http://h/c"), record);
    client.Poll();
    // The 200 queued while offline goes to the first request made after coming back.
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 200}));
}

TEST(ScriptedClient, ACallbackThatSendsWaitsForTheNextPoll) {
    Net::ScriptedClient client;
    client.Route("GET", "/a", Net::MakeResponse(200));
    int calls = 0;
    client.Send(Get("http://h/a"), [&](const Net::Response&) {
        ++calls;
        // Sends from inside a running Poll(), so the client's list of waiting requests grows while
        // it is being worked through. The first Poll() must leave the new request alone, or calls
        // would already be 2 after it.
        client.Send(Get("http://h/a"), [&](const Net::Response&) { ++calls; });
    });
    client.Poll();
    EXPECT_EQ(calls, 1);
    client.Poll();
    EXPECT_EQ(calls, 2);
}

}  // namespace
