// The rate prompt: a star slider that turns a high rating into a visit to the game's store page and
// a low one into a feedback e-mail. Opened once per installation, by the first rate button press
// (the community controller's RateGame, which has already stored "Rate" = 1).
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

namespace KorvanePlayMobileAds {

class RateController : public Component {
  public:
    static Ref<RateController> instance;

    std::vector<Object*> startList;  // the five stars, from the first
    int _startCount = 0;
    Text* titlegame = nullptr;
    Text* question = nullptr;
    Text* noRate = nullptr;     // its parent is the no-thanks button
    Text* yesRate = nullptr;    // the main button's label
    Text* dontAgain = nullptr;  // its parent is the don't-show-again button
    Slider* mainSlider = nullptr;
    Object* RatePanel = nullptr;
    // True at the start of each run (the service object sets it); the first no-thanks clears it.
    static bool isCheckDontAgain;
    std::string gamename = "Tumbloo";
    std::string email;  // the feedback address (a setting)

    void Awake() override;
    void Start() override;

    void SetLevelStart();
    void ShowStartRate(int index);
    void ChangeText(int startCount);
    void RateNow();
    void NoThanks();
    void DontShowAgain();
    void SendMail();
    void EnablePanelRate(bool value);
    // URL-escaped, with spaces as "%20".
    static std::string MyEscapeURL(const std::string& url);
    // The stars a slider value gives.
    static int StarsFor(float value);
    // The feedback e-mail's address.
    std::string MailAddress() const;

  private:
    Object* Button(Text* label) const { return label ? label->gameObject().Parent() : nullptr; }
};

}  // namespace KorvanePlayMobileAds
