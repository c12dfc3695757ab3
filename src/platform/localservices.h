// The services as they run on this machine: the built-in test advertiser (or none, --ads off),
// analytics as JSON lines in the data folder, tumbloo-server (--server) over libcurl for remote
// settings, the database and social login, and xdg-open for addresses and the share sheet.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/analytics.h"
#include "platform/database.h"
#include "platform/geolocation.h"
#include "platform/haptics.h"
#include "platform/net/curlclient.h"
#include "platform/opener.h"
#include "platform/remoteconfig.h"
#include "platform/secretfile.h"
#include "platform/services.h"
#include "platform/social.h"
#include "platform/work.h"

class LocalServices : public Services {
  public:
    struct Options {
        std::string dataDir;                              // analytics files and the kept sign-ins
        std::string serverUrl = "http://127.0.0.1:8787";  // without a trailing '/'
        bool adsOff = false;
        // Headless runs open nothing on the machine; they log what they would open, and save
        // pictures into the data folder.
        bool openAddresses = true;
        // The IP-geolocation endpoint; empty: the server's /xml (TUMBLOO_GEO_URL overrides both).
        std::string geoUrl;
        // The desktop's clipboard (the window's); none: there is no clipboard (headless runs log what
        // they would copy).
        std::function<bool(const std::string&)> clipboard;
        // The network waits for StartNetwork(): the window's first frame comes first.
        bool holdNetwork = false;
    };
    explicit LocalServices(Options options);
    ~LocalServices() override;

    Ads::Sdk* Advertising(Object& host) override;
    AnalyticsSink& Analytics() override { return analytics_; }
    AnalyticsSink& Attribution() override { return attribution_; }
    Net::Client& Http() override { return http_; }
    // Requests sent while the network was held go out now.
    void StartNetwork() { http_.Start(); }
    RemoteConfig& Config() override { return config_; }
    Database& Db() override { return db_; }
    SocialLogin& Social() override { return social_; }
    UrlOpener& Urls() override { return *urls_; }
    ShareSheet& Share() override { return share_; }
    Haptics& Vibration() override { return haptics_ ? *haptics_ : noHaptics_; }
    // The window's rumble device; headless runs have none.
    void UseHaptics(Haptics* haptics) { haptics_ = haptics; }
    Geolocation& Geo() override { return geo_; }
    Worker& Work() override { return work_; }

    void Poll() override;
    size_t InFlight() const override { return http_.InFlight() + work_.InFlight(); }
    void SetOnline(bool online) override { http_.SetOnline(online); }
    bool Online() const override { return http_.Online(); }
    // Blocks until an HTTP answer is ready for Poll or `timeout` passes (tools and tests; never the
    // frame).
    bool WaitForAnswer(std::chrono::milliseconds timeout) { return http_.WaitForAnswer(timeout); }

  private:
    Options options_;
    JsonLinesAnalytics analytics_, attribution_;
    Net::CurlClient http_;
    SecretFile secrets_;
    ServerRemoteConfig config_;
    ServerDatabase db_;
    ServerSocialLogin social_;
    std::unique_ptr<UrlOpener> urls_;
    OpenerShareSheet share_;
    NoHaptics noHaptics_;
    Haptics* haptics_ = nullptr;
    ServerGeolocation geo_;
    ThreadWorker work_;
};
