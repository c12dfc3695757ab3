// A Net::Client for tests: records every request and answers from canned responses, on Poll(), like
// the real client. A request with no answer ready stays in flight until one is given.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http.h"

namespace Net {

class ScriptedClient : public Client {
  public:
    // Answers the oldest unanswered request (whatever it is) on a coming Poll().
    void Queue(Response response);
    // Answers every request whose method matches and whose URL ends with `urlSuffix` (the query
    // included), until removed; queued answers come first.
    void Route(std::string method, std::string urlSuffix, Response response);
    void ClearRoutes();

    void Send(Request request, Callback done) override;
    void Poll() override;
    size_t InFlight() const override { return waiting_.size(); }
    void SetOnline(bool online) override;
    bool Online() const override { return online_; }

    // Every request sent, in order, answered or not.
    const std::vector<Request>& Requests() const { return requests_; }
    std::optional<Request> LastRequest() const;

  private:
    struct Waiting {
        Request request;
        Callback done;
        std::optional<Response> answer;
    };
    struct RouteEntry {
        std::string method, urlSuffix;
        Response response;
    };
    std::deque<Waiting> waiting_;
    std::deque<Response> queued_;
    std::vector<RouteEntry> routes_;
    std::vector<Request> requests_;
    bool online_ = true;
};

// A response with a status and a body; the usual canned answer.
Response MakeResponse(int status, std::string body = {}, std::map<std::string, std::string> headers = {});

}  // namespace Net
