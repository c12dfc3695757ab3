// Everything the game reaches outside itself, behind one seam given at start-up: the advertising
// SDK, analytics and install attribution, HTTP, remote configuration, the realtime database,
// social login, opening an address, the share sheet and vibration.
// social login, opening an address, the share sheet, IP geolocation and the worker for file and
// picture work that must not stall a frame.
//
//   LocalServices     what runs on this machine: test advertisements in the window, analytics
//                     files in the data folder, tumbloo-server over libcurl, xdg-open
//   ScriptedServices  for tests: recorded calls and answers the test decides
//
// The executable installs one for its whole run; a test installs its own with a ScopedServices,
// which puts the previous one back when it goes out of scope.
#pragma once

#include <cstddef>

class AnalyticsSink;
class Database;
class Haptics;
class Geolocation;
class Object;
class RemoteConfig;
class ShareSheet;
class SocialLogin;
class UrlOpener;
class Worker;
namespace Ads {
class Sdk;
}
namespace Net {
class Client;
}

class Services {
  public:
    virtual ~Services() = default;

    // The SDK of the persistent advertising object `host` (a local one may live on it); null when
    // no advertisement is ever ready.
    virtual Ads::Sdk* Advertising(Object& host) = 0;
    virtual AnalyticsSink& Analytics() = 0;
    virtual AnalyticsSink& Attribution() = 0;
    virtual Net::Client& Http() = 0;
    virtual RemoteConfig& Config() = 0;
    virtual Database& Db() = 0;
    virtual SocialLogin& Social() = 0;
    virtual UrlOpener& Urls() = 0;
    virtual ShareSheet& Share() = 0;
    virtual Haptics& Vibration() = 0;
    virtual Geolocation& Geo() = 0;
    virtual Worker& Work() = 0;
    // The platform-services check made once at start-up: false when they cannot be used in this
    // run (no database and no remote settings then).
    virtual bool PlatformAvailable() const { return true; }

    // Once per frame, on the frame thread (the runtime calls it): answers that have arrived run.
    virtual void Poll() = 0;
    // Requests sent whose answers have not run yet.
    virtual size_t InFlight() const = 0;
    // Off: every request answers as an unreachable network would.
    virtual void SetOnline(bool online) = 0;
    virtual bool Online() const = 0;

    // The installed seam; with none installed, a scripted one on which nothing ever answers.
    static Services& Current();
};

class ScopedServices {
  public:
    explicit ScopedServices(Services& services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

  private:
    Services* mine_;
};
