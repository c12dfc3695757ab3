// The HTTP client the game's online parts use. Requests run off the frame thread; their answers are
// handed back on the frame thread, in Poll(), which the runtime calls once per frame, so game code
// never sees a callback from another thread.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace Net {

struct Request {
    std::string method = "GET";
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    double timeoutSeconds = 10;
    size_t maxBytes = 8u << 20;  // a longer answer is cut off and reported as an error
};

struct Response {
    int status = 0;     // the HTTP status; 0 when no answer came (offline, refused, timed out, too big)
    std::string error;  // why there is no answer, for the log
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool ok() const { return status >= 200 && status < 300; }
};

using Callback = std::function<void(const Response&)>;

class Client {
  public:
    virtual ~Client() = default;
    // Queues the request; `done` runs later on the frame thread, from Poll(), exactly once.
    virtual void Send(Request request, Callback done) = 0;
    // Runs the callbacks of every answer that has arrived (frame thread).
    virtual void Poll() = 0;
    // Requests sent whose callback has not run yet.
    virtual size_t InFlight() const = 0;
    // Off: every request (queued or new) answers at once with status 0, as an unreachable network.
    virtual void SetOnline(bool online) = 0;
    virtual bool Online() const = 0;
};

}  // namespace Net
