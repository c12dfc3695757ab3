/*
 * Holds the promotion settings and downloads the pictures, texts and videos they point to. All
 * downloads pass through loadFileFromURL, which filters addresses, applies size and time limits
 * and drops answers that arrive after the controller is gone. Pictures are decoded in a background
 * job and end up as sprites, while videos go into a folder with an index that records where each
 * came from and how long it is. A video is answered from that folder when index and file agree,
 * and is downloaded otherwise.
 */
#include "services/crosspromotioncontroller.h"

#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/services.h"
#include "platform/work.h"

namespace KorvanePlay::CrossPromotion {

Ref<CrossPromotionController> CrossPromotionController::instance;

namespace {
using json = nlohmann::json;
// CacheName refuses this name, so a downloaded video can't overwrite the index.
constexpr const char* kIndex = "index.json";

std::string IndexPath(const std::string& dir) {
    return Files::Join(dir, kIndex);
}

// Each cached video with the address it came from and its length: a file that is not listed, or
// whose length differs, is not trusted.
json ReadIndex(const std::string& dir) {
    // A missing index is the normal first-run case and gives an empty object without a warning.
    auto text = Files::ReadAll(IndexPath(dir));
    if (!text) return json::object();
    // With exceptions turned off, damaged text parses to a discarded value, which is not an
    // object. The test below therefore catches both broken JSON and valid JSON of the wrong shape,
    // such as an array.
    json j = json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        LogWarning("cross-promotion: the video cache index is damaged; the videos are fetched again");
        return json::object();
    }
    return j;
}

// Gives receivers a sprite that can be drawn without showing anything, so a failed picture needs
// no null check.
SpriteRef ClearPixel() {
    return SolidSprite({1, 1}, Color(0, 0, 0, 0));
}

bool WebAddress(const std::string& url) {
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test. It is case-sensitive, so a scheme in capitals is refused.
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace

void CrossPromotionController::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
}

void CrossPromotionController::SetUrl(const std::string& icon, const std::string& banner,
                                      const std::string& video, const std::string& videoEnd,
                                      const std::string& android, const std::string& ios, int startVideo,
                                      int endVideo, int menuIcon, int endIcon, int settingBanner,
                                      int endgameBanner, int enable) {
    iconURL = icon;
    bannerURL = banner;
    videoURL = video;
    videoURLEndgame = videoEnd;
    AndroidAppPackage = android;
    IOSAppID = ios;
    // The six switches go to the settings store and survive a restart; the addresses, identifiers
    // and master switch live in this object and must be set again in each run.
    EnableVideoOnStart.Set(startVideo);
    EnableVideoOnEndgame.Set(endVideo);
    EnableIconOnMenu.Set(menuIcon);
    EnableIconOnEndgame.Set(endIcon);
    EnableBannerOnSetting.Set(settingBanner);
    EnableBannerOnEndGame.Set(endgameBanner);
    Ref<CrossPromotionController> self(this);
    // An empty address never calls back, so the previous icon then stays. A failed download does
    // call back and replaces it with the clear pixel.
    GetImage(iconURL, [self](SpriteRef s) {
        if (self) self->appIcon = std::move(s);
    });
    GetImage(bannerURL, [self](SpriteRef s) {
        if (self) self->appBanner = std::move(s);
    });
    // Any value other than 1 turns promotion off, so 2 counts as off too.
    EnableCrossPromotion = enable == 1;
}

void CrossPromotionController::loadFileFromURL(const std::string& url,
                                               std::function<void(const Net::Response&)> callback,
                                               Limits limits) {
    if (url.empty()) return;
    if (!WebAddress(url)) {
        LogWarning("cross-promotion: refused to download " + url + " (only http and https)");
        Net::Response refused;
        refused.error = "not an http or https address";
        // A refusal answers before this function returns, unlike a real download, so callers must
        // be ready for their callback to run during the call.
        if (callback) callback(refused);
        return;
    }
    Net::Request r;
    r.url = url;
    r.maxBytes = limits.maxBytes;
    r.timeoutSeconds = limits.seconds;
    Ref<CrossPromotionController> self(this);
    Services::Current().Http().Send(
        std::move(r), [self, url, callback = std::move(callback)](const Net::Response& a) {
            // If the controller was destroyed in the meantime, the caller's callback is not run at
            // all.
            if (!self) return;
            if (!a.ok())
                LogWarning("cross-promotion: " + url + ": " +
                           (a.status ? "HTTP " + std::to_string(a.status) : a.error));
            if (callback) callback(a);
        });
}

void CrossPromotionController::GetImage(const std::string& url, std::function<void(SpriteRef)> callback) {
    loadFileFromURL(
        url,
        [url, callback = std::move(callback)](const Net::Response& a) {
            auto decoded = std::make_shared<std::optional<Pixels>>();
            auto why = std::make_shared<std::string>();
            // A failed download is passed on as an empty body. The job then skips decoding and
            // leaves the error text empty, so the failure logged by loadFileFromURL is not
            // reported twice.
            auto body = std::make_shared<std::string>(a.ok() ? a.body : "");
            Services::Current().Work().Run(
                [decoded, why, body] {
                    if (!body->empty()) *decoded = Picture::DecodePng(*body, why.get());
                },
                [decoded, why, url, callback] {
                    if (!*decoded && !why->empty()) LogWarning("cross-promotion: " + url + ": " + *why);
                    SpriteRef s = *decoded ? Picture::ToSprite(url, std::move(**decoded)) : ClearPixel();
                    if (callback) callback(std::move(s));
                });
        },
        kImageLimits);
}

void CrossPromotionController::GetText(const std::string& url,
                                       std::function<void(const std::string&)> callback) {
    loadFileFromURL(
        url,
        [callback = std::move(callback)](const Net::Response& a) {
            // The body is passed on whatever the status was, so the receiver can't tell a failed
            // download from its text alone.
            if (callback) callback(a.body);
        },
        kTextLimits);
}

std::string CrossPromotionController::CacheDir() {
    return Paths::DataFile("promotion");
}

std::optional<std::string> CrossPromotionController::CacheName(const std::string& url) {
    // Query and fragment are cut off first, so a slash inside them can't be taken for the last
    // path separator: "a/b/clip.mp4?v=2/3" gives "clip.mp4". A path that ends in a slash gives an
    // empty name and is refused below.
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') + 1);
    // A plain file name only: nothing a remote document sends may reach another file.
    if (name.empty() || name.size() > 128 || name[0] == '.' || name == kIndex) return std::nullopt;
    // The unsigned type matters, since isalnum is undefined for negative values. Percent signs are
    // not in the set, so "my%20clip.mp4" is refused.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return std::nullopt;
    return name;
}

bool CrossPromotionController::Cached(const std::string& url, const std::string& name) {
    json index = ReadIndex(CacheDir());
    auto it = index.find(name);
    // Two addresses may end in the same file name, so the stored address must match as well as the
    // name. The index is a local, non-const copy: looking up an absent field yields null, which
    // fails the comparison.
    if (it == index.end() || !it->is_object() || (*it)["url"] != url || !(*it)["bytes"].is_number_unsigned())
        return false;
    struct stat st {};
    std::string path = Files::Join(CacheDir(), name);
    // The length on disk must equal the recorded one: an entry of 5000 bytes with a 4200-byte file
    // counts as not cached and leads to a new download.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<uint64_t>(st.st_size) == (*it)["bytes"].get<uint64_t>();
}

void CrossPromotionController::GetVideo(const std::string& url,
                                        std::function<void(const std::string&)> callback) {
    // As with the other downloads, an empty address ends here without a callback.
    if (url.empty()) return;
    auto name = CacheName(url);
    if (!name) {
        LogWarning("cross-promotion: " + url + " has no plain file name to keep it under");
        if (callback) callback("");
        return;
    }
    std::string path = Files::Join(CacheDir(), *name);
    if (Cached(url, *name)) {
        // A cached copy answers during the call, while a downloaded one answers later.
        if (callback) callback(path);
        return;
    }
    std::string file = *name, dir = CacheDir();
    loadFileFromURL(
        url,
        [url, file, dir, path, callback = std::move(callback)](const Net::Response& a) {
            auto length = a.headers.find("content-length");
            // Status 206 means partial content, so it is rejected even though the request
            // succeeded. When the server states a length, the body must match it exactly; without
            // that header the body is accepted as it is.
            bool whole = a.ok() && a.status != 206 &&
                         (length == a.headers.end() || length->second == std::to_string(a.body.size()));
            if (!whole) {
                if (a.ok()) LogWarning("cross-promotion: " + url + " came incomplete; nothing is kept");
                if (callback) callback("");
                return;
            }
            auto kept = std::make_shared<bool>(false);
            auto why = std::make_shared<std::string>();
            auto body = std::make_shared<std::string>(a.body);
            // Written beside the cache as a temporary file and renamed, then listed.
            Services::Current().Work().Run(
                [url, file, dir, path, body, kept, why] {
                    // The video is put in place before it is listed, so an entry is not written
                    // for a file that failed to save.
                    if (!Files::EnsureDir(dir, why.get()) || !Files::WriteAtomic(path, *body, why.get()))
                        return;
                    // The index is read again here, not before the download, so entries added
                    // while this video was arriving are kept. An entry with the same name is
                    // replaced.
                    json index = ReadIndex(dir);
                    index[file] = {{"url", url}, {"bytes", body->size()}};
                    *kept = Files::WriteAtomic(IndexPath(dir), index.dump(), why.get());
                },
                [url, path, kept, why, callback] {
                    if (!*kept) LogWarning("cross-promotion: cannot keep " + url + ": " + *why);
                    if (callback) callback(*kept ? path : "");
                });
        },
        kVideoLimits);
}

bool CrossPromotionController::CheckAppInstallation(const std::string& bundleId) {
    LogInfo("cross-promotion: no package manager to ask about " + bundleId);
    return false;
}

}  // namespace KorvanePlay::CrossPromotion
