/*
 * Signs the player in to the social service, fetches the player's name and pictures, and shares
 * the game's link. Signing in holds game time while the login screen is open; the callback built
 * by LoginDone releases it, sends the credentials and reopens the screen if they are refused. A
 * successful login, or a session found at startup, leads to RequestProfile, whose answers fill the
 * fields and raise the signals. Answers arrive later, so callbacks hold a Ref to the controller
 * and test it before use.
 */
#include "services/facebookcontroller.h"

#include <memory>

#include "platform/log.h"
#include "platform/picture.h"
#include "platform/services.h"
#include "platform/work.h"
#include "services/loginpanel.h"

#include <cctype>
#include "services/servicesettings.h"

namespace KorvanePlayMobileAds {

Ref<FacebookController> FacebookController::instance;

void FacebookController::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
    // Guards the startup check so that it runs once for this object.
    if (!initialized_) {
        initialized_ = true;
        InitCallBack();
    }
}

void FacebookController::OnDestroy() {
    // If the controller goes while the login screen is open, LoginDone's callback returns early
    // and would not release game time, so it is released here.
    OnHideUnity(true);
}

void FacebookController::InitCallBack() {
    // A session that is already open loads the profile without showing the login screen.
    if (Services::Current().Social().LoggedIn()) {
        LogInfo("FB is logged in");
        RequestProfile();
    } else {
        LogInfo("FB is not logged in");
    }
}

void FacebookController::OnHideUnity(bool isGameShown) {
    // The argument says whether the game is visible, so false starts the hold and true ends it.
    // The runtime may already be gone when OnDestroy calls this during shutdown.
    if (HasRuntime()) RT().HoldGameTime(Runtime::Hold::SocialLogin, !isGameShown);
}

void FacebookController::SignInFacebook() {
    LogInfo("SignInFacebook");
    if (!Services::Current().Online()) return;
    if (Services::Current().Social().LoggedIn()) {
        LogInfo("Already Logged in");
        return;
    }
    LoginPanel* panel = LoginPanel::instance.get();
    // This test comes before the hold below: without a panel there would be no callback to let
    // game time run again.
    if (!panel) {
        LogWarning("social: no login screen here");
        return;
    }
    OnHideUnity(false);
    panel->Open(LoginDone());
}

// Builds the handler for one showing of the login screen. A refused login calls this again for the
// reopened screen, so the player can retry any number of times.
LoginPanel::Done FacebookController::LoginDone() {
    Ref<FacebookController> self(this);
    return [self](std::optional<LoginPanel::Credentials> typed) {
        if (!self) return;
        // Time runs again as soon as the screen closes, including while the login request is under
        // way. A refusal holds it once more before reopening.
        self->OnHideUnity(true);
        if (!typed) {
            self->OnFacebookLoginResult(SocialResult{});  // cancelled: no error, not logged in
            return;
        }
        Services::Current().Social().Login(typed->account, typed->password, [self](const SocialResult& r) {
            if (!self) return;
            // A refused password gets the screen back with the reason, the name still typed.
            LoginPanel* panel = LoginPanel::instance.get();
            // Reopening needs both a refusal and a panel that still exists. Other failures, such
            // as a lost connection, leave the screen closed and are just logged.
            if (r.denied && panel) {
                std::string why = r.error;
                // The reason is copied because the result is const, and its first letter is raised
                // for display. An empty text has no first letter to change, and toupper needs an
                // unsigned value.
                if (!why.empty())
                    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
                self->OnHideUnity(false);
                panel->Reopen(self->LoginDone(), why);
            }
            // A refusal comes through here too; its error text is logged and the profile is not
            // requested.
            self->OnFacebookLoginResult(r);
        });
    };
}

void FacebookController::OnFacebookLoginResult(const SocialResult& result) {
    if (!result.error.empty()) {
        LogWarning("social login: " + result.error);
        return;
    }
    // A cancelled login has no error text and gets this far. The service's own state is checked
    // besides the result, so a profile is requested only with an open session.
    if (!result.ok || !Services::Current().Social().LoggedIn()) {
        LogInfo("User cancer login!");
        return;
    }
    LogInfo("UserID  " + result.user.id);
    // The first id stored stays: a later login with another account does not replace it.
    if (!Prefs::HasKey("userIDfacebook")) Prefs::SetString("userIDfacebook", result.user.id);
    RequestProfile();
}

// The two requests are independent, so name and picture may arrive in either order and one may
// fail without the other. An empty id asks for the player's own picture.
void FacebookController::RequestProfile() {
    Ref<FacebookController> self(this);
    Services::Current().Social().Me([self](const SocialResult& r) {
        if (self) self->GetUserInfoCallback(r);
    });
    Services::Current().Social().Picture("", [self](const SocialResult& r) {
        if (self) self->GetPictureCallback(r);
    });
}

void FacebookController::GetUserInfoCallback(const SocialResult& result) {
    if (!result.ok) {
        LogWarning("social profile: " + result.error);
        return;
    }
    if (result.user.name.empty()) {
        LogWarning("Cann't get name");
        return;
    }
    // The fields are set before the signal, so a listener can already read both name and id.
    myName = result.user.name;
    myId = result.user.id;
    nameReceived.Emit(myName);
}

void FacebookController::GetPictureCallback(const SocialResult& result) {
    if (!result.ok) {
        LogWarning("social picture: " + result.error);
        return;
    }
    Ref<FacebookController> self(this);
    DecodeAvatar(result.bytes, "avatar-me", [self](SpriteRef sprite) {
        // A picture that can't be decoded leaves the earlier avatar in place and sends no signal.
        if (!self || !sprite) return;
        self->myAvatar = sprite;
        self->pictureReceived.Emit(sprite);
    });
}

void FacebookController::GetSpriteAvatarFB(const std::string& facebookId, PictureCallback callback) {
    // An empty id would fetch the player's own picture, as in RequestProfile, so it is ignored and
    // the callback does not run.
    if (facebookId.empty()) return;
    Ref<FacebookController> self(this);
    Services::Current().Social().Picture(
        facebookId, [self, facebookId, callback = std::move(callback)](const SocialResult& r) {
            if (!self) return;
            if (!r.ok) {
                LogWarning("social picture of " + facebookId + ": " + r.error);
                // The callback gets null both here and when decoding fails, so receivers need one
                // check for either.
                if (callback) callback(nullptr);
                return;
            }
            self->DecodeAvatar(r.bytes, "avatar-" + facebookId, callback);
        });
}

// The job decodes and scales, and the completion step makes the sprite. They share their data
// through shared pointers because this function returns before either is finished. Whatever its
// original shape, the picture is scaled to a square of kAvatarSize.
void FacebookController::DecodeAvatar(std::string bytes, std::string name, PictureCallback callback) {
    auto decoded = std::make_shared<std::optional<Pixels>>();
    auto why = std::make_shared<std::string>();
    auto data = std::make_shared<std::string>(std::move(bytes));
    Services::Current().Work().Run(
        [decoded, why, data] {
            if (auto p = Picture::DecodePng(*data, why.get(), 1024))
                *decoded = Picture::Scaled(*p, kAvatarSize, kAvatarSize);
        },
        [decoded, why, name, callback] {
            if (!*decoded) LogWarning("social picture: " + *why);
            SpriteRef sprite = *decoded
                                   ? Picture::ToSprite(name, std::move(**decoded), {kAvatarSize, kAvatarSize})
                                   : nullptr;
            if (callback) callback(sprite);
        });
}

void FacebookController::LogoutFromFB() {
    Services::Current().Social().Logout();
}

void FacebookController::Share(std::function<void(const SocialResult&)> done) {
    Ref<FacebookController> self(this);
    Services::Current().Social().ShareLink(ServiceSettings::Current().shareLink,
                                           [self, done = std::move(done)](const SocialResult& r) {
                                               if (self) self->OnShare(r);
                                               // The caller is answered even if the controller is
                                               // gone by then; only the logging in OnShare depends
                                               // on it.
                                               if (done) done(r);
                                           });
}

void FacebookController::OnShare(const SocialResult& result) {
    if (!result.ok)
        LogWarning("Share link Error: " + result.error);
    else if (result.postId.empty())
        LogInfo("Share succeed");
    else
        LogInfo(result.postId);
}

}  // namespace KorvanePlayMobileAds
