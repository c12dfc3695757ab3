/*
 * Opens web pages through the desktop's opener, starts the rate prompt and shares a screenshot
 * together with the store link. Sharing runs as a routine that captures the finished frame, hands
 * encoding and writing to a background job, and presents the result when that job is done. A
 * failed capture or write reduces the share to the link alone instead of cancelling it.
 */
#include "services/communitycontroller.h"

#include <memory>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/services.h"
#include "platform/work.h"
#include "services/ratecontroller.h"
#include "services/servicesettings.h"
#include "services/sharepanel.h"

using KorvanePlayMobileAds::RateController;
using KorvanePlayMobileAds::ServiceSettings;
using KorvanePlayMobileAds::SharePanel;

void CommunityController::Start() {
    // Until this has run the address is empty, and both OpenStoreGame and a share would use it
    // that way.
    url = ServiceSettings::Current().storePage;
}

void CommunityController::RateGame() {
    // The flag is stored whether or not this screen has a prompt, and BridgeController::RateGame
    // reads it to decide whether to call here again.
    Prefs::SetInt("Rate", 1);
    if (RateController::instance)
        RateController::instance->EnablePanelRate(true);
    else
        LogWarning("community: no rate prompt on this screen");
}

void CommunityController::ShareGame() {
    RT().routines.Start(this, TakeSSAndShare());
}

void CommunityController::OpenFacebook() {
    OpenAddress(ServiceSettings::Current().facebookPage);
}
void CommunityController::OpenInstagram() {
    OpenAddress(ServiceSettings::Current().instagramPage);
}
void CommunityController::OpenMoreGames() {
    OpenAddress(ServiceSettings::Current().developerPage);
}
void CommunityController::OpenStoreGame() {
    OpenAddress(url);
}

bool CommunityController::OpenAddress(const std::string& address) {
    // An address that could not be opened is logged but not added to the list, so the list holds
    // successful openings in order.
    if (!Services::Current().Urls().Open(address)) {
        LogWarning("community: could not open " + address);
        return false;
    }
    opened.push_back(address);
    return true;
}

Routine CommunityController::TakeSSAndShare() {
    // The capture has to wait until the frame is complete.
    co_await EndOfFrame();
    auto shot = std::make_shared<Pixels>();
    std::string error;
    Renderer* r = RT().captureRenderer();
    if (!r || !r->Capture(RT().BuildFrame(), shot.get(), &error)) {
        LogWarning("share: cannot read the screen (" + (r ? error : std::string("nothing draws here")) +
                   "); sharing the link alone");
        // An empty pixel buffer is the mark for "no picture": the job below returns at once on it,
        // and the completion step does not warn a second time.
        shot->argb.clear();
        shot->width = shot->height = 0;
    }
    std::string path = Files::Join(RT().cacheDir(), kScreenshotName);
    auto written = std::make_shared<bool>(false);
    auto why = std::make_shared<std::string>();
    // Encoding and writing take tens of milliseconds: off the frame thread.
    Ref<CommunityController> self(this);
    // The routine ends right after queuing this, so the pixels, result flag and error text are
    // held by shared pointers that both steps keep alive. The chain stops at the first failure:
    // encoding, then the folder, then the file.
    Services::Current().Work().Run(
        [shot, path, written, why] {
            if (shot->argb.empty()) return;
            auto png = Picture::EncodePng(*shot, why.get());
            *written = png && Files::EnsureDir(path.substr(0, path.rfind('/')), why.get()) &&
                       Files::WriteAtomic(path, *png, why.get(), false);
        },
        [self, shot, path, written, why] {
            if (!self) return;
            if (!shot->argb.empty() && !*written) LogWarning("share: cannot keep the screenshot: " + *why);
            ShareItem item{*written ? path : "", self->url, "Tumbloo"};
            self->lastShared = item;
            self->shared = true;
            if (SharePanel::instance) {
                // The pixels are moved out, which is fine at this point because the PNG has
                // already been encoded from them.
                SpriteRef picture = *written ? Picture::ToSprite(kScreenshotName, std::move(*shot)) : nullptr;
                SharePanel::instance->Present(item, std::move(picture));
                return;
            }
            Services::Current().Share().Share(item, [](bool shown) {
                if (!shown) LogWarning("share: the share sheet could not be shown");
            });
        });
}
