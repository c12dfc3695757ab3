// Net::Client over libcurl. One worker thread drives a curl multi handle; the frame thread only
// queues requests and, in Poll(), runs the callbacks of the answers the worker has finished.
#pragma once

#include <chrono>
#include <memory>

#include "platform/net/http.h"

namespace Net {

class CurlClient : public Client {
  public:
    CurlClient();
    ~CurlClient() override;  // stops the worker; callbacks still pending are dropped
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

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
