/*
 * Wires the services together from the options: one HTTP client and one sign-in file are shared by
 * those that need them, and openAddresses selects real or recorded effects. Poll has to be called
 * regularly to move HTTP answers and background work forward.
 */
#include "platform/localservices.h"

#include <cstdlib>

#include "platform/ads.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {
// An empty folder stays empty; Join would return the bare name, a file in the working directory.
std::string InData(const std::string& dir, const char* name) {
    return dir.empty() ? "" : Files::Join(dir, name);
}
std::string GeoUrl(const LocalServices::Options& o) {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("TUMBLOO_GEO_URL"); env && *env) return env;
    return o.geoUrl.empty() ? o.serverUrl + "/xml" : o.geoUrl;
}
std::string PicturesDir(const LocalServices::Options& o) {
    return o.openAddresses ? DesktopPicturesDir() : InData(o.dataDir, "pictures");
}
// Headless runs put nothing on the machine's clipboard; they log what they would copy.
OpenerShareSheet::SetClipboard Clipboard(const LocalServices::Options& o) {
    if (o.clipboard || o.openAddresses) return o.clipboard;
    return [](const std::string& text) {
        LogInfo("copy (not put on a clipboard here): " + text);
        return true;
    };
}
std::unique_ptr<UrlOpener> MakeOpener(bool real) {
    if (real) return std::make_unique<SpawnOpener>();
    return std::make_unique<RecordingOpener>();
}
}  // namespace

// Members are built in declaration order, which must keep options_ first, http_ and secrets_
// before the services given them, and urls_ before share_, which dereferences it.
LocalServices::LocalServices(Options options)
    : options_(std::move(options)),
      analytics_(InData(options_.dataDir, "analytics.jsonl")),
      attribution_(InData(options_.dataDir, "attribution.jsonl")),
      http_(Net::CurlClient::kLibrary, options_.holdNetwork),
      secrets_(InData(options_.dataDir, "identity.json")),
      config_(http_, options_.serverUrl),
      db_(http_, options_.serverUrl, secrets_),
      social_(http_, options_.serverUrl, secrets_),
      urls_(MakeOpener(options_.openAddresses)),
      share_(*urls_, Clipboard(options_), PicturesDir(options_)),
      geo_(http_, GeoUrl(options_)) {}

LocalServices::~LocalServices() = default;

Ads::Sdk* LocalServices::Advertising(Object& host) {
    if (options_.adsOff) return nullptr;
    return &host.AddComponent<Ads::LocalAds>();
}

void LocalServices::Poll() {
    http_.Poll();
    work_.Poll();
    // The cast gives null for the recording opener.
    if (auto* spawn = dynamic_cast<SpawnOpener*>(urls_.get())) spawn->Reap();
}
