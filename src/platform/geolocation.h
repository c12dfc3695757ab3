// The IP-geolocation service: one GET of an XML document that carries the caller's
// <country_code> and <country_name> (tumbloo-server's GET /xml unless the setting says otherwise).
#pragma once

#include <functional>
#include <string>

#include "platform/deferred.h"
#include "platform/net/http.h"

struct GeoResult {
    bool ok = false;
    std::string body;   // the XML, when ok
    std::string error;  // why not, for the log
};

class Geolocation {
  public:
    using Done = std::function<void(const GeoResult&)>;
    virtual ~Geolocation() = default;
    // `done` runs later, on the frame thread, exactly once.
    virtual void Locate(Done done) = 0;
};

// GET `url`; an HTTP error status or no answer is a failure.
class ServerGeolocation : public Geolocation {
  public:
    ServerGeolocation(Net::Client& http, std::string url) : http_(http), url_(std::move(url)) {}
    void Locate(Done done) override;
    const std::string& url() const { return url_; }

  private:
    Net::Client& http_;
    std::string url_;
};

// For tests: answers `body` on the next Poll (offline, or with `failWith` set, a failure).
class ScriptedGeolocation : public Geolocation, public Deferred {
  public:
    std::string body =
        "<Response><country_code>FR</country_code><country_name>France</country_name></Response>";
    std::string failWith;
    int asked = 0;
    void Locate(Done done) override;
};
