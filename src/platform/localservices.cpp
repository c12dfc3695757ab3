#include "platform/localservices.h"

#include "platform/ads.h"
#include "platform/files.h"

namespace {
std::string InData(const std::string& dir, const char* name) {
    return dir.empty() ? "" : Files::Join(dir, name);
}
std::unique_ptr<UrlOpener> MakeOpener(bool real) {
    if (real) return std::make_unique<SpawnOpener>();
    return std::make_unique<RecordingOpener>();
}
}  // namespace

LocalServices::LocalServices(Options options)
    : options_(std::move(options)),
      analytics_(InData(options_.dataDir, "analytics.jsonl")),
      attribution_(InData(options_.dataDir, "attribution.jsonl")),
      secrets_(InData(options_.dataDir, "identity.json")),
      config_(http_, options_.serverUrl),
      db_(http_, options_.serverUrl, secrets_),
      social_(http_, options_.serverUrl, secrets_),
      urls_(MakeOpener(options_.openAddresses)),
      share_(*urls_) {}

LocalServices::~LocalServices() = default;

Ads::Sdk* LocalServices::Advertising(Object& host) {
    if (options_.adsOff) return nullptr;
    return &host.AddComponent<Ads::LocalAds>();
}

void LocalServices::Poll() {
    http_.Poll();
    if (auto* spawn = dynamic_cast<SpawnOpener*>(urls_.get())) spawn->Reap();
}
