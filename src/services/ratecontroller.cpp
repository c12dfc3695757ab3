/*
 * Runs the rate prompt from one number, the star count. Each slider change goes through
 * SetLevelStart, which turns the slider's value into a count, lights the stars and rewrites the
 * question and the main button's label. The main button later acts on the stored count, not on the
 * slider. Store page and e-mail are both opened through the community controller, and without one
 * a warning is logged instead.
 */
#include "services/ratecontroller.h"

#include <cctype>

#include "platform/log.h"
#include "services/communitycontroller.h"
#include "services/servicecontroller.h"
#include "services/servicesettings.h"

namespace KorvanePlayMobileAds {

Ref<RateController> RateController::instance;
bool RateController::isCheckDontAgain = true;

void RateController::Awake() {
    instance = this;
    email = ServiceSettings::Current().feedbackEmail;
    if (titlegame) titlegame->text = "Rate " + gamename;
    if (question) question->text = "How would you rate " + gamename + "?";
}

void RateController::Start() {
    if (mainSlider) mainSlider->onValueChanged.push_back([this](float) { SetLevelStart(); });
}

int RateController::StarsFor(float v) {
    if (v >= 0.8f && v <= 1.0f) return 5;
    if (v >= 0.6f && v < 0.8f) return 4;
    if (v >= 0.4f && v < 0.6f) return 3;
    if (v >= 0.2f && v < 0.4f) return 2;
    if (v > 0.01f && v < 0.2f) return 1;
    return 0;
}

void RateController::SetLevelStart() {
    Object* no = Button(noRate);
    Object* again = Button(dontAgain);
    // No-thanks is hidden only after NoThanks has swapped it for don't-show-again. Touching the
    // slider swaps them back.
    if (no && !no->activeSelf()) {
        no->SetActive(true);
        if (again) again->SetActive(false);
    }
    _startCount = StarsFor(mainSlider ? mainSlider->value() : 0);
    ShowStartRate(_startCount);
}

void RateController::ShowStartRate(int index) {
    // The index is really a count: 3 lights the entries 0, 1 and 2 and turns the rest off.
    for (size_t i = 0; i < startList.size(); ++i)
        if (startList[i]) startList[i]->SetActive(static_cast<int>(i) < index);
    ChangeText(index);
}

void RateController::ChangeText(int startCount) {
    bool good = startCount >= 4;
    if (question)
        question->text =
            good ? "Awesome! Let's do it!" : "That's bad. Would you like to give us some feedback instead?";
    if (yesRate) yesRate->text = good ? "RATE NOW!" : "SEND FEEDBACK";
}

// The panel closes first, before the store page or the mail program can open. Two or three stars
// lead to the e-mail, four or five to the store page.
void RateController::RateNow() {
    EnablePanelRate(false);
    if (_startCount == 2 || _startCount == 3) {
        SendMail();
    } else if (_startCount >= 4) {
        CommunityController* community =
            ServiceController::instance ? ServiceController::instance->Communnity() : nullptr;
        if (community)
            community->OpenStoreGame();
        else
            LogWarning("rate: no community controller to open the store page");
    }
}

// Subject and body are escaped separately, so the "?" and "&" that divide the address stay as they
// are. The line breaks in the body become "%0D%0A", the form mailto addresses use.
std::string RateController::MailAddress() const {
    const std::string body = "Hello guy!\r\nPlease comment so we can improve the game better.\r\nThank you!";
    return "mailto:" + email + "?subject=" + MyEscapeURL(gamename) + "&body=" + MyEscapeURL(body);
}

void RateController::SendMail() {
    CommunityController* community =
        ServiceController::instance ? ServiceController::instance->Communnity() : nullptr;
    if (community)
        community->OpenAddress(MailAddress());
    else
        LogWarning("rate: no community controller to open the e-mail");
}

// A real '+' is already "%2B" after the first pass, so the second pass meets only those that stand
// for spaces: "a b+c" becomes "a+b%2Bc", then "a%20b%2Bc".
std::string RateController::MyEscapeURL(const std::string& url) {
    // As a form encoder writes it (space as '+'), then every '+' as "%20".
    static const char* kHex = "0123456789ABCDEF";
    std::string escaped;
    // Unsigned for two reasons: isalnum is undefined for negative values other than EOF, and the
    // shift below must give a table index from 0 to 15.
    for (unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            escaped += static_cast<char>(c);
        } else if (c == ' ') {
            escaped += '+';
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    std::string out;
    for (char c : escaped)
        out += c == '+' ? std::string("%20") : std::string(1, c);
    return out;
}

void RateController::NoThanks() {
    // Reset before the buttons are swapped: SetLevelStart, should the new value trigger it, would
    // otherwise bring no-thanks straight back.
    if (mainSlider) mainSlider->SetValue(0);
    _startCount = 0;
    // The first refusal of a run exchanges the two buttons, so the panel offers don't-show-again
    // if it is opened again. Later refusals only reset the stars and close it.
    if (isCheckDontAgain) {
        isCheckDontAgain = false;
        if (Object* again = Button(dontAgain)) again->SetActive(true);
        if (Object* no = Button(noRate)) no->SetActive(false);
    }
    EnablePanelRate(false);
}

void RateController::DontShowAgain() {
    Prefs::SetInt("Rate", 1);
    EnablePanelRate(false);
}

void RateController::EnablePanelRate(bool value) {
    if (!RatePanel) return;
    // Over whatever panel asked for it.
    if (value) RatePanel->SetAsLastSibling();
    RatePanel->SetActive(value);
}

}  // namespace KorvanePlayMobileAds
