// The services seam for tests: nothing leaves the process. Advertising is off unless the test gives
// an SDK (or asks for the local test advertiser); analytics are recorded; HTTP, remote settings,
// the database, social login and geolocation answer as the test scripts them, on the next Poll;
// background work runs at once and answers on the next Poll.
#pragma once

#include "platform/analytics.h"
#include "platform/database.h"
#include "platform/geolocation.h"
#include "platform/haptics.h"
#include "platform/net/scriptedclient.h"
#include "platform/opener.h"
#include "platform/remoteconfig.h"
#include "platform/services.h"
#include "platform/social.h"
#include "platform/work.h"

class ScriptedServices : public Services {
  public:
    Ads::Sdk* ads = nullptr;  // the SDK behind the advertising controller, if any
    bool localAds = false;    // or the built-in test advertiser, as the game runs here

    RecordingAnalytics analytics, attribution;
    Net::ScriptedClient http;
    ScriptedRemoteConfig config;
    ScriptedDatabase db;
    ScriptedSocialLogin social;
    RecordingOpener urls;
    RecordingShareSheet share;
    RecordingHaptics haptics;
    ScriptedGeolocation geo;
    InlineWorker work;
    bool platformAvailable = true;

    Ads::Sdk* Advertising(Object& host) override;
    AnalyticsSink& Analytics() override { return analytics; }
    AnalyticsSink& Attribution() override { return attribution; }
    Net::Client& Http() override { return http; }
    RemoteConfig& Config() override { return config; }
    Database& Db() override { return db; }
    SocialLogin& Social() override { return social; }
    UrlOpener& Urls() override { return urls; }
    ShareSheet& Share() override { return share; }
    Haptics& Vibration() override { return haptics; }
    Geolocation& Geo() override { return geo; }
    Worker& Work() override { return work; }
    bool PlatformAvailable() const override { return platformAvailable; }

    void Poll() override;
    size_t InFlight() const override;
    void SetOnline(bool online) override;
    bool Online() const override { return http.Online(); }
};
