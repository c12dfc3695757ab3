// The addresses the services open or post: settings, each with its default here and an
// environment variable that replaces it (a build for another store, a test's own pages).
//
//   TUMBLOO_STORE_URL       the game's store page (rate now, the shared link)
//   TUMBLOO_DEVELOPER_URL   the maker's developer page in the store (more games)
//   TUMBLOO_FACEBOOK_URL    the maker's Facebook page
//   TUMBLOO_INSTAGRAM_URL   the maker's Instagram page
//   TUMBLOO_SHARE_LINK      the link posted by the social network's link sharing
//   TUMBLOO_FEEDBACK_EMAIL  where the rate prompt's feedback e-mail goes
#pragma once

#include <string>

namespace KorvanePlayMobileAds {

struct ServiceSettings {
    std::string storePage, developerPage, facebookPage, instagramPage, shareLink, feedbackEmail;
    // The defaults with the environment's replacements.
    static ServiceSettings Current();
};

}  // namespace KorvanePlayMobileAds
