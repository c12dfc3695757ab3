// The share sheet of this desktop build: a panel over the game with the screenshot, and buttons to
// copy the link, to save the picture in the player's pictures folder and to post the link on the
// social network. Built by the play screen's share unit; the community controller presents it.
#pragma once

#include <string>

#include "platform/opener.h"
#include "platform/runtime.h"

namespace KorvanePlayMobileAds {

class SharePanel : public Component {
  public:
    static Ref<SharePanel> instance;

    Image* picture = nullptr;  // the screenshot
    Object* frame = nullptr;   // around it
    Text* status = nullptr;    // what the last button did
    ShareItem item;            // what is being shared

    // What the buttons did since the panel was presented (the dump shows it).
    bool copied = false;
    std::string saved;   // the picture written in the pictures folder
    std::string posted;  // the social network's post id

    void Awake() override;
    void Present(const ShareItem& shared, SpriteRef screenshot);
    void Close();
    void CopyLink();
    void SavePicture();
    void PostLink();
    bool Shown() const { return gameObject().activeInHierarchy(); }

  private:
    void Say(const std::string& text);
    void FitPicture();
    Vec2 box_{}, border_{};  // the picture's place as the layout made it, and the frame's margin
};

}  // namespace KorvanePlayMobileAds
