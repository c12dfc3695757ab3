/*
 * Shows a screenshot with a link and carries out the copy, save and post buttons, reporting each
 * outcome through one status line. Present has to come first, as it stores the item the copy and
 * save buttons work from and clears the earlier results. Saving and posting finish later in
 * callbacks, which do nothing if the panel is gone by then.
 */
#include "services/sharepanel.h"

#include <algorithm>
#include <memory>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/social.h"
#include "platform/work.h"
#include "services/facebookcontroller.h"

namespace KorvanePlayMobileAds {

Ref<SharePanel> SharePanel::instance;

void SharePanel::Awake() {
    ClaimSingleInstance(instance, *this);
}

void SharePanel::Present(const ShareItem& shared, SpriteRef screenshot) {
    item = shared;
    copied = false;
    saved.clear();
    posted.clear();
    if (picture) {
        picture->sprite = std::move(screenshot);
        // Without a screenshot the image is switched off and its size left alone.
        picture->enabled = picture->sprite != nullptr;
        if (picture->sprite) FitPicture();
    }
    Say(item.file.empty() ? "The screen could not be read: share the link" : "");
    gameObject().SetAsLastSibling();
    gameObject().SetActive(true);
}

// A window of any shape: the screenshot keeps its proportions inside its place, framed.
void SharePanel::FitPicture() {
    Object& shot = picture->gameObject();
    // Measured only once, because the SetSize calls below overwrite the layout's sizes; measuring
    // again would take the last fitted picture for the available place.
    if (box_.x <= 0) {
        box_ = shot.size();
        if (frame) border_ = {frame->size().x - box_.x, frame->size().y - box_.y};
    }
    const Vec2 n = picture->sprite->nativeSize();
    if (n.x <= 0 || n.y <= 0) return;
    // The smaller ratio makes both sides fit: a 1080 x 1920 screenshot in a 400 x 300 place gives
    // k = 0.15625 and a size of 168.75 x 300.
    const float k = std::min(box_.x / n.x, box_.y / n.y);
    shot.SetSize({n.x * k, n.y * k});
    if (frame) frame->SetSize({n.x * k + border_.x, n.y * k + border_.y});
}

void SharePanel::Close() {
    gameObject().SetActive(false);
}

void SharePanel::Say(const std::string& text) {
    if (status) status->text = text;
}

void SharePanel::CopyLink() {
    copied = Services::Current().Share().CopyText(item.subject);
    Say(copied ? "Link copied" : "No clipboard to copy to");
}

void SharePanel::SavePicture() {
    if (item.file.empty()) {
        Say("No picture to save");
        return;
    }
    std::string stamp = RT().clock().Format(RT().clock().Now());
    // Colons are not allowed in Windows file names, so a time like 14:05:09 becomes 14.05.09.
    std::replace(stamp.begin(), stamp.end(), ':', '.');
    std::string name = "Tumbloo " + stamp + ".png";
    // Shared by both lambdas: the worker fills the strings and the completion reads them after
    // this method has returned.
    auto path = std::make_shared<std::string>();
    auto why = std::make_shared<std::string>();
    Say("Saving...");
    Ref<SharePanel> self(this);
    ShareSheet* sheet = &Services::Current().Share();
    // Copied so that the worker does not read `item`, which Present may replace meanwhile.
    std::string file = item.file;
    // A copy of a few hundred kilobytes: off the frame thread all the same.
    Services::Current().Work().Run(
        [sheet, file, name, path, why] { *path = sheet->SavePicture(file, name, why.get()); },
        [self, path, why] {
            if (!self) return;
            if (path->empty()) {
                LogWarning("share: cannot save the picture: " + *why);
                self->Say("Could not save the picture");
                return;
            }
            self->saved = *path;
            // Shows the folder only: "/home/x/Pictures/a.png" reads "Saved in /home/x/Pictures".
            self->Say("Saved in " + path->substr(0, path->rfind('/')));
        });
}

void SharePanel::PostLink() {
    FacebookController* fb = FacebookController::instance.get();
    if (!fb) {
        Say("No social network here");
        return;
    }
    // The post is not queued behind the login; the player has to press again once logged in.
    if (!Services::Current().Social().LoggedIn()) {
        Say("Log in, then post");
        fb->SignInFacebook();
        return;
    }
    Say("Posting...");
    Ref<SharePanel> self(this);
    fb->Share([self](const SocialResult& r) {
        if (!self) return;
        if (!r.ok) {
            self->Say("Could not post: " + r.error);
            return;
        }
        // A success without an id still leaves `posted` non-empty, so it can be told from no post.
        self->posted = r.postId.empty() ? "posted" : r.postId;
        self->Say("Posted");
    });
}

}  // namespace KorvanePlayMobileAds
