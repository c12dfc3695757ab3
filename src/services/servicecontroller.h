// The persistent home of the maker's services. Its object also holds the advertising controller
// and the community controller, reached through the accessors below. It turns one settings
// document (the remote "mobile_ads_android", or the built-in "jsonData") into the interstitial
// timing, the deal threshold and the cross-promotion settings, and asks the geolocation service
// for the player's country once per launch.
//
// Start-up, once per run when the object first becomes active: the geolocation request, and the
// platform-services check; when that reports the services available, the analytics app-open
// event, `platformReady` (the leaderboard store sets up its database there) and the remote fetch,
// whose document is applied one frame after it arrives.
#pragma once

#include <string>

#include "platform/remoteconfig.h"
#include "platform/runtime.h"
#include "platform/signal.h"
#include "services/filedata.h"

class CommunityController;
struct GeoResult;

namespace KorvanePlayMobileAds {

class IronController;

class ServiceController : public Component {
  public:
    static Ref<ServiceController> instance;

    std::string countryCode, countryName;  // from the last geolocation answer
    FileData s3Data;                       // the record last parsed
    bool ischeckS3 = false;                // a record has been applied (nothing reads it)
    const std::string remoteConfigString = "mobile_ads_android";
    bool isloadDataComplete = false;  // a remote record waits to be applied on the next frame
    int levelAllowADS = 0;

    enum class Source { None, Remote, BuiltIn };
    Source applied = Source::None;  // where the record in force this run came from

    // The platform services are available; subscribers set up what needs them.
    Signal<> platformReady;

    IronController* Iron() const;
    CommunityController* Communnity() const;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Reads the fetched remote value; the record is applied on the next frame.
    void GetData();
    // Parses the built-in text `fileName` ("jsonData") and applies it at once.
    void LoadJsonLocal(const std::string& fileName);
    void SetUpAds(const FileData& model);
    // The geolocation request (once per launch, from Start).
    void LoadNetWordLocal();
    // Asks the remote-configuration service for the settings document; the answer goes to
    // FetchComplete on the frame thread.
    void FetchDataAsync();

    // The geolocation's answer: the country stored, or (failed) the built-in settings.
    void GetNetworkInfo(const GeoResult& answer);

    // The built-in settings document.
    static const char* BuiltInJsonData();

  private:
    void ReportPlatform();
    void FetchComplete(const ConfigResult& result);
    std::string fetched_;  // the value the last successful fetch activated
    int64_t parsedFrame_ = 0;
    bool platformStarted_ = false, geoStarted_ = false;
};

}  // namespace KorvanePlayMobileAds
