// Net::Client over libcurl. One worker thread drives a curl multi handle; the frame thread only
// queues requests and, in Poll(), runs the callbacks of the answers the worker has finished.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/net/http.h"

namespace Net {

class CurlClient : public Client {
  public:
    static constexpr const char* kLibrary = "libcurl.so.4";  // the ABI of the headers built against

    // `library` is the libcurl it opens (not linked: with its TLS stack it is 6.5 ms before main);
    // without it every request is answered with status 0 and the reason. A client opens it at once;
    // a `held` one sends nothing and opens it on its worker after Start(), at its first request (a
    // window's first frame: opening it holds the dynamic loader's lock, which that frame's shader
    // compiler waits for).
    explicit CurlClient(std::string library = kLibrary, bool held = false);
    ~CurlClient() override;  // stops the worker; callbacks still pending are dropped
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // Lets a held client open the library and send what waits.
    void Start();

    void Send(Request request, Callback done) override;
    void Poll() override;
    size_t InFlight() const override;
    void SetOnline(bool online) override;
    bool Online() const override;

    // Blocks until an answer is ready for Poll() or `timeout` passes; for tools and tests that have no
    // frame loop. True when one is ready.
    bool WaitForAnswer(std::chrono::milliseconds timeout);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Net
