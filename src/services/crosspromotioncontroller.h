// What the remote settings say about promoting another of the maker's apps: its identifiers, the
// addresses of its icon, banner and two videos, six display switches (stored) and a master switch.
// Applying the settings downloads the icon and the banner; texts, images and videos can be
// downloaded on request, videos into a file cache in the data folder. No screen shows them yet.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/net/http.h"
#include "platform/runtime.h"

namespace KorvanePlay::CrossPromotion {

class CrossPromotionController : public Component {
  public:
    static Ref<CrossPromotionController> instance;

    std::string iconURL, bannerURL, videoURL, videoURLEndgame, AndroidAppPackage, IOSAppID;
    SpriteRef appIcon, appBanner;
    bool EnableCrossPromotion = false;

    // A display switch: an integer in the settings store under its own name, 0 when absent.
    struct StoredSwitch {
        const char* key;
        int Get() const { return Prefs::GetInt(key); }
        void Set(int value) const { Prefs::SetInt(key, value); }
    };
    static constexpr StoredSwitch EnableVideoOnStart{"EnableVideoOnStart"};
    static constexpr StoredSwitch EnableVideoOnEndgame{"EnableVideoOnEndgame"};
    static constexpr StoredSwitch EnableIconOnMenu{"EnableIconOnMenu"};
    static constexpr StoredSwitch EnableIconOnEndgame{"EnableIconOnEndgame"};
    static constexpr StoredSwitch EnableBannerOnSetting{"EnableBannerOnSetting"};
    static constexpr StoredSwitch EnableBannerOnEndGame{"EnableBannerOnEndGame"};

    // How much a download may bring and how long it may take.
    struct Limits {
        size_t maxBytes;
        double seconds;
    };
    static constexpr Limits kImageLimits{4u << 20, 20};
    static constexpr Limits kTextLimits{1u << 20, 20};
    static constexpr Limits kVideoLimits{64u << 20, 120};

    void Awake() override;

    void SetUrl(const std::string& icon, const std::string& banner, const std::string& video,
                const std::string& videoEnd, const std::string& android, const std::string& ios,
                int startVideo, int endVideo, int menuIcon, int endIcon, int settingBanner, int endgameBanner,
                int enable);
    const std::string& GetVideoURL() const { return videoURL; }
    const std::string& GetVideoURLEndGame() const { return videoURLEndgame; }

    // The picture (1 x 1 and clear when the download or the picture fails).
    void GetImage(const std::string& url, std::function<void(SpriteRef)> callback);
    void GetText(const std::string& url, std::function<void(const std::string&)> callback);
    // The path of a local copy; the same file answers at once the next time. Empty when the
    // download failed (nothing is kept then).
    void GetVideo(const std::string& url, std::function<void(const std::string& path)> callback);
    // An empty address downloads nothing and never calls back; anything but http or https is
    // refused (and answers as a failed download).
    void loadFileFromURL(const std::string& url, std::function<void(const Net::Response&)> callback,
                         Limits limits = kImageLimits);
    // Desktop platforms have no package manager to ask: always false.
    bool CheckAppInstallation(const std::string& bundleId);

    // The folder of the video cache ("promotion" in the data folder) and the file name a video
    // address is kept under: its last path segment, when that is a plain file name.
    static std::string CacheDir();
    static std::optional<std::string> CacheName(const std::string& url);
    // Whether the cache holds a complete copy of `url` under `name`.
    static bool Cached(const std::string& url, const std::string& name);
};

}  // namespace KorvanePlay::CrossPromotion
