/*
 * Stands in for a network client in tests: Send() records the request and parks it, and Poll()
 * pairs parked requests with canned answers before it runs callbacks. Queued responses are used up
 * one by one in order, while a route stays and can answer many requests. Going offline puts an
 * error answer on everything parked.
 */
#include "platform/net/scriptedclient.h"

namespace Net {

Response MakeResponse(int status, std::string body, std::map<std::string, std::string> headers) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

void ScriptedClient::Queue(Response response) {
    queued_.push_back(std::move(response));
}

void ScriptedClient::Route(std::string method, std::string urlSuffix, Response response) {
    routes_.push_back({std::move(method), std::move(urlSuffix), std::move(response)});
}

void ScriptedClient::ClearRoutes() {
    routes_.clear();
}

void ScriptedClient::Send(Request request, Callback done) {
    requests_.push_back(request);
    Waiting w{std::move(request), std::move(done), std::nullopt};
    if (!online_) {
        w.answer = Response{};
        w.answer->error = "offline";
    }
    waiting_.push_back(std::move(w));
}

void ScriptedClient::Poll() {
    if (waiting_.empty()) return;
    // Pair first, then call: a callback may send again, and that request waits for the next Poll().
    std::deque<Waiting> ready;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        // With A and B parked and one queued response, A takes it and B falls through to the
        // routes. A request that already has an offline answer uses up nothing.
        if (!it->answer && !queued_.empty()) {
            it->answer = std::move(queued_.front());
            queued_.pop_front();
        }
        if (!it->answer) {
            // Routes are tried in the order they were added, and the first match wins.
            for (const auto& r : routes_) {
                const std::string& url = it->request.url;
                if (r.method == it->request.method && url.size() >= r.urlSuffix.size() &&
                    url.compare(url.size() - r.urlSuffix.size(), r.urlSuffix.size(), r.urlSuffix) == 0) {
                    it->answer = r.response;
                    break;
                }
            }
        }
        if (it->answer) {
            ready.push_back(std::move(*it));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& w : ready)
        if (w.done) w.done(*w.answer);
}

void ScriptedClient::SetOnline(bool online) {
    online_ = online;
    if (online) return;
    for (auto& w : waiting_) {
        // Replaces the answer rather than erasing the request, so the callback still runs in
        // Poll().
        w.answer = Response{};
        w.answer->error = "offline";
    }
}

std::optional<Request> ScriptedClient::LastRequest() const {
    if (requests_.empty()) return std::nullopt;
    return requests_.back();
}

}  // namespace Net
