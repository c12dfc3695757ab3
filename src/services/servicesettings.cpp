/*
 * Builds the set of service addresses by asking the environment for each one and using the written
 * default when it gives nothing.
 */
#include "services/servicesettings.h"

#include <cstdlib>

namespace KorvanePlayMobileAds {
namespace {
std::string Setting(const char* env, const char* fallback) {
    const char* v = std::getenv(env);
    // A variable that is set but empty counts as unset, so an address cannot be blanked this way.
    // The result is a copy, independent of the environment's own storage.
    return v && *v ? v : fallback;
}
}  // namespace

// Nothing is cached: each call reads the environment again.
ServiceSettings ServiceSettings::Current() {
    ServiceSettings s;
    s.storePage =
        Setting("TUMBLOO_STORE_URL", "https://play.google.com/store/apps/details?id=com.korvaneplay.tumbloo");
    s.developerPage =
        Setting("TUMBLOO_DEVELOPER_URL", "https://play.google.com/store/apps/developer?id=Korvane+Play");
    s.facebookPage = Setting("TUMBLOO_FACEBOOK_URL", "https://www.facebook.com/korvaneplay");
    s.instagramPage = Setting("TUMBLOO_INSTAGRAM_URL", "https://www.instagram.com/korvaneplay");
    s.shareLink = Setting("TUMBLOO_SHARE_LINK",
                          "https://play.google.com/store/apps/details?id=com.korvaneplay.tumbloo");
    s.feedbackEmail = Setting("TUMBLOO_FEEDBACK_EMAIL", "feedback@korvaneplay.example");
    return s;
}

}  // namespace KorvanePlayMobileAds
