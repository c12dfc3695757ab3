/*
 * Fills the interstitial timing, deal threshold and cross-promotion settings from one JSON record,
 * which comes by one of two routes. Start sends off the geolocation request and the platform check
 * independently of each other. A passed check leads through FetchDataAsync, FetchComplete and
 * GetData to a parsed record that Update applies on a later frame. A failed geolocation, or
 * fetched text that does not parse, leads to LoadJsonLocal, which applies the built-in text at
 * once. Both routes end in SetUpAds, and `applied` with `isloadDataComplete` keeps a geolocation
 * failure from replacing a remote record.
 */
#include "services/servicecontroller.h"

#include <cstring>
#include <optional>

#include "platform/analytics.h"
#include "platform/geolocation.h"
#include "platform/log.h"
#include "platform/services.h"
#include "services/bridgecontroller.h"
#include "services/communitycontroller.h"
#include "services/crosspromotioncontroller.h"
#include "services/ironcontroller.h"
#include "services/ratecontroller.h"

namespace KorvanePlayMobileAds {

Ref<ServiceController> ServiceController::instance;

namespace {
// Interstitials at least three minutes apart, none let through early in the first game.
constexpr const char* kJsonData = R"({
  "LevelAllowADS": 0,
  "timeIntersitialDefault": 180,
  "firstTime": 0,
  "enableCrossPromotion": 0,
  "iconUrl": "",
  "bannerUrl": "",
  "videoUrl": "",
  "videoUrlEndGame": "",
  "menuShowIcon": 0,
  "endgameShowIcon": 0,
  "settingShowBanner": 0,
  "endgameShowBanner": 0,
  "startShowVideo": 0,
  "endgameShowVideo": 0,
  "androidApp": "",
  "iosApp": "",
  "levelconditional": 17,
  "countries": []
})";

// The text after `tag` up to the next '<', or nothing when the tag is missing.
std::optional<std::string> TagText(const std::string& xml, const std::string& tag) {
    // With "<country_code>VN</country_code>" the tag is found at 0, the value starts at 14 and the
    // next '<' is at 16, so "VN" comes back. An empty element gives an empty string, not nothing,
    // so callers test for both.
    auto at = xml.find(tag);
    if (at == std::string::npos) return std::nullopt;
    at += tag.size();
    auto end = xml.find('<', at);
    if (end == std::string::npos) return std::nullopt;
    return xml.substr(at, end - at);
}

// The five XML entities, so "C&ocirc;te" stays as sent and "d&apos;Ivoire" reads d'Ivoire.
std::string XmlUnescape(const std::string& s) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass over the input, and replaced text is not read again: "&amp;lt;" becomes "&lt;", not
    // "<".
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&')
            for (auto& [entity, c] : kEntities)
                if (s.compare(i, std::strlen(entity), entity) == 0) {
                    out += c;
                    i += std::strlen(entity);
                    replaced = true;
                    break;
                }
        if (!replaced) out += s[i++];
    }
    return out;
}

size_t Utf8Length(const std::string& s) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "é", two bytes in
    // UTF-8, counts as 1.
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}

bool Printable(const std::string& s) {
    // The char is unsigned so that UTF-8 bytes from 0x80 up pass rather than compare as negative.
    // An empty string passes too.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}
}  // namespace

const char* ServiceController::BuiltInJsonData() {
    return kJsonData;
}

IronController* ServiceController::Iron() const {
    return gameObject().GetComponent<IronController>();
}

CommunityController* ServiceController::Communnity() const {
    return gameObject().GetComponent<CommunityController>();
}

void ServiceController::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
    // A new run: the rate prompt offers its don't-show-again button again after a no-thanks.
    RateController::isCheckDontAgain = true;
}

void ServiceController::Start() {
    if (instance.get() != this) return;  // a second one, on its way out
    RT().targetFrameRate = 60;
    // Asked before the platform check and whatever its result, since a failed location is what
    // brings in the built-in settings when no remote record comes.
    LoadNetWordLocal();
    if (platformStarted_) return;
    platformStarted_ = true;
    // The check answers later, as the platform's does.
    RT().routines.Start(this, [](ServiceController* self) -> Routine {
        // `self` is a parameter and not a capture: the closure is a temporary that is gone after
        // this statement, while the coroutine keeps its parameters in its own frame across the
        // wait.
        co_await NextFrame();
        self->ReportPlatform();
    }(this));
}

void ServiceController::ReportPlatform() {
    // Without the platform services there is no app-open event, no `platformReady` and no fetch.
    if (!Services::Current().PlatformAvailable()) {
        LogError("Could not resolve all platform dependencies: unavailable");
        return;
    }
    Services::Current().Analytics().LogEvent("app_open");
    platformReady.Emit();
    FetchDataAsync();
}

void ServiceController::FetchDataAsync() {
    LogInfo("Fetching data...");
    Ref<ServiceController> self(this);
    Services::Current().Config().Fetch(remoteConfigString, [self](const ConfigResult& r) {
        if (self) self->FetchComplete(r);
    });
}

void ServiceController::FetchComplete(const ConfigResult& r) {
    // A failed fetch leaves `fetched_`, `s3Data` and `applied` as they were and does not load the
    // built-in record itself.
    if (r.status == ConfigResult::Status::Failed) {
        LogInfo("Fetch encountered an error.");
        LogInfo("Fetch failed for unknown reason");
        if (!r.error.empty()) LogWarning("remote settings: " + r.error);
        return;
    }
    LogInfo("Fetch completed successfully!");
    // A key the service does not hold reads as an empty value, which applies nothing.
    fetched_ = r.ok() ? r.value : "";
    GetData();
}

void ServiceController::GetData() {
    LogInfo("remote settings " + remoteConfigString + ": " + fetched_);
    std::string error;
    // Three outcomes: a record, no record with an empty error, or no record with a message. Only
    // the last one falls back to the built-in text.
    auto record = FileData::Parse(fetched_, &error);
    if (!record) {
        if (error.empty()) return;  // an empty value: no record
        LogError(error);
        LoadJsonLocal("jsonData");
        return;
    }
    s3Data = *record;
    isloadDataComplete = true;
    // Parsed in frame 100, the record is passed over by an Update still to run in frame 100 and
    // applied in 101.
    parsedFrame_ = Time::frameCount();
}

void ServiceController::Update() {
    // Applied on the frame after the one that parsed it.
    if (!isloadDataComplete || Time::frameCount() <= parsedFrame_) return;
    isloadDataComplete = false;
    LogInfo("remote settings: applying the fetched record");
    // Set before SetUpAds, which reads it to choose `quietFirstGame`. LoadJsonLocal keeps the same
    // order.
    applied = Source::Remote;
    SetUpAds(s3Data);
}

void ServiceController::LoadJsonLocal(const std::string& fileName) {
    if (fileName != "jsonData") {
        LogError("no built-in text named " + fileName);
        return;
    }
    std::string error;
    auto record = FileData::Parse(kJsonData, &error);
    if (!record) {
        LogError("built-in settings: " + error);
        return;
    }
    s3Data = *record;
    applied = Source::BuiltIn;
    SetUpAds(s3Data);
}

void ServiceController::SetUpAds(const FileData& model) {
    ischeckS3 = true;
    if (IronController* iron = Iron()) {
        // Only an absent value takes the controller's default; the built-in record gives 180.0f.
        float gap = model.timeIntersitialDefault ? static_cast<float>(*model.timeIntersitialDefault)
                                                 : IronController::TimeShowAdDefault();
        iron->SetAdsData(gap, model.firstTime);
        // Written on every application, so a remote record arriving after the built-in one turns
        // it off again.
        iron->quietFirstGame = applied == Source::BuiltIn;
    }
    levelAllowADS = model.LevelAllowADS;
    if (model.levelconditional) {
        // With no bridge the threshold goes straight to the stored key, 17 from the built-in
        // record. A record without the value leaves the present threshold alone.
        if (auto* bridge = KorvanePlay::Bridge::BridgeController::instance.get())
            bridge->levelconditional(*model.levelconditional);
        else
            Prefs::SetInt("levelconditional", *model.levelconditional);
    }
    using KorvanePlay::CrossPromotion::CrossPromotionController;
    if (auto* cross = CrossPromotionController::instance.get())
        cross->SetUrl(model.iconUrl, model.bannerUrl, model.videoUrl, model.videoUrlEndGame, model.androidApp,
                      model.iosApp, model.startShowVideo, model.endgameShowVideo, model.menuShowIcon,
                      model.endgameShowIcon, model.settingShowBanner, model.endgameShowBanner,
                      model.enableCrossPromotion);
}

void ServiceController::LoadNetWordLocal() {
    if (geoStarted_) return;
    // Set before the request and not cleared by a failure, so this component asks only once.
    geoStarted_ = true;
    Ref<ServiceController> self(this);
    Services::Current().Geo().Locate([self](const GeoResult& a) {
        if (self) self->GetNetworkInfo(a);
    });
}

void ServiceController::GetNetworkInfo(const GeoResult& a) {
    auto fallBack = [this] {
        // The built-in record stands in only while no remote one has come this run.
        if (applied == Source::Remote || isloadDataComplete) {
            LogInfo("geolocation failed; the remote settings of this run stay");
            return;
        }
        LoadJsonLocal("jsonData");
    };
    if (!a.ok) {
        LogWarning("Could not download config file " + a.error);
        fallBack();
        return;
    }
    LogInfo(a.body);
    auto code = TagText(a.body, "<country_code>");
    auto name = TagText(a.body, "<country_name>");
    // An empty name is accepted, an empty code is not. The check can run before unescaping because
    // the five entities yield only printable characters.
    if (!code || !name || code->empty() || !Printable(*code) || !Printable(*name)) {
        LogError("geolocation: the answer has no usable <country_code> and <country_name>");
        // An unreadable answer is treated like a failed request: the fallback runs, and the
        // country fields and "myCountry" stay untouched.
        fallBack();
        return;
    }
    countryCode = XmlUnescape(*code);
    countryName = XmlUnescape(*name);
    // A stored value of one or two characters, such as a bare "VN", is replaced by the "VN-Name"
    // form. A longer one is kept, even when this answer names another country, so only
    // `countryCode` and `countryName` follow the latest answer.
    if (!Prefs::HasKey("myCountry") || Utf8Length(Prefs::GetString("myCountry")) <= 2)
        Prefs::SetString("myCountry", countryCode + "-" + countryName);
}

}  // namespace KorvanePlayMobileAds
