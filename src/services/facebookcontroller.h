// Social login, a part of the leaderboard object: logs the player in to the social network (on
// this desktop, tumbloo-server's small network through the game's login panel), takes the player's
// name and picture for the leaderboard, and downloads other players' pictures for its rows.
//
// For the leaderboard:
//   SignInFacebook()          what the name entry's `name-facebook` button calls
//   nameReceived(name)        the profile's name arrived: the leaderboard sets it as the player's
//   pictureReceived(sprite)   the player's 128 x 128 picture arrived
//   GetSpriteAvatarFB(id, cb) another player's picture; cb gets null when the download failed
// The first account's id stays in "userIDfacebook" whatever account logs in later.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"
#include "platform/signal.h"
#include "platform/social.h"
#include "services/loginpanel.h"

namespace KorvanePlayMobileAds {

class FacebookController : public Component {
  public:
    static Ref<FacebookController> instance;
    using PictureCallback = std::function<void(SpriteRef)>;

    Signal<const std::string&> nameReceived;
    Signal<SpriteRef> pictureReceived;

    // The player's profile as last received (empty until then).
    std::string myName, myId;
    SpriteRef myAvatar;

    void Awake() override;
    void OnDestroy() override;

    void InitCallBack();
    // The visibility handler: game time stands still while the login screen covers the game.
    void OnHideUnity(bool isGameShown);
    void SignInFacebook();
    // What the login screen hands its typed name and password to (again after a refusal).
    LoginPanel::Done LoginDone();
    void OnFacebookLoginResult(const SocialResult& result);
    void GetUserInfoCallback(const SocialResult& result);
    void GetPictureCallback(const SocialResult& result);
    void GetSpriteAvatarFB(const std::string& facebookId, PictureCallback callback);
    void LogoutFromFB();
    // Posts the share link (a setting) on the social network; `done` also gets the outcome.
    void Share(std::function<void(const SocialResult&)> done = {});
    void OnShare(const SocialResult& result);

    static constexpr int kAvatarSize = 128;

  private:
    void RequestProfile();
    // Decodes a downloaded picture off the frame thread into a 128 x 128 sprite (null when it is no
    // picture).
    void DecodeAvatar(std::string bytes, std::string name, PictureCallback callback);
    bool initialized_ = false;
};

}  // namespace KorvanePlayMobileAds
