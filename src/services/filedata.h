// The remote settings record: ad timing, the deal threshold and cross-promotion, read by key name
// from the settings document ("mobile_ads_android", or the built-in "jsonData").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace KorvanePlayMobileAds {

struct Country {
    std::string code, banner, inter, reward, native;
};

struct FileData {
    int LevelAllowADS = 0;
    // Absent (or unusable) keys keep the value in force: a document that leaves them out must not
    // mean interstitials with no gap or a threshold of 0.
    std::optional<int> timeIntersitialDefault;
    int firstTime = 0;
    int enableCrossPromotion = 0;
    std::string iconUrl, bannerUrl, videoUrl, videoUrlEndGame;
    int menuShowIcon = 0, endgameShowIcon = 0, settingShowBanner = 0, endgameShowBanner = 0,
        startShowVideo = 0, endgameShowVideo = 0;
    std::string androidApp, iosApp;
    std::optional<int> levelconditional;
    std::vector<Country> countries;

    // Every key optional; unknown keys are ignored and a key of the wrong type is skipped with a
    // warning. An empty text is no record and no error; text that is not a JSON object is an
    // error (its reason in `error`).
    static std::optional<FileData> Parse(const std::string& text, std::string* error);
};

}  // namespace KorvanePlayMobileAds
