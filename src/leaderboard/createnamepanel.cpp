/*
 * Asks the player for a name as long as the stored "MyName" differs from "RandomName". Awake
 * stores a suggestion if there is none, puts it in the field and lets Checkname hide the panel
 * when the two keys already match. CreateName cleans the typed text, or the suggestion when
 * nothing was typed, and writes the result under both keys, which is what keeps the panel closed
 * on the next Checkname.
 */
#include "leaderboard/createnamepanel.h"

#include "leaderboard/bridgeleaderboard.h"
#include "leaderboard/leaderboadpanel.h"
#include "platform/log.h"

using KorvanePlay::Bridge::BridgeLeaderBoard;

Ref<CreatenamePanel> CreatenamePanel::instance;

void CreatenamePanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    if (Prefs::GetString("RandomName").empty())
        Prefs::SetString("RandomName", "Player" + std::to_string(Rand().Range(100000, 999999)));
    if (Input) {
        // The suggestion made now, or the one of an earlier run.
        Input->placeholder = Prefs::GetString("RandomName");
        Input->onValueChanged.push_back([this](const std::string&) { ShowField(); });
    }
    ShowField();
    Checkname();
}

void CreatenamePanel::Update() {
    if (focusFrame && Input) focusFrame->SetActive(Input->focused());
}

void CreatenamePanel::Checkname() {
    // With "MyName" at "Player123456" and "RandomName" at "Player654321" the panel stays open; it
    // closes once CreateName has made them equal.
    _seted = Prefs::GetString("MyName") == Prefs::GetString("RandomName");
    gameObject().SetActive(!_seted);
}

void CreatenamePanel::CreateName() {
    std::string typed = Input ? Input->text() : "";
    std::string name = BridgeLeaderBoard::CleanName(typed.empty() ? HideName() : typed);
    // Cleaning can leave nothing of the input; returning here keeps both stored names as they were
    // and the panel open.
    if (name.empty()) {
        ShowMessage("Please type a name");
        return;
    }
    if (BridgeLeaderBoard::instance)
        BridgeLeaderBoard::instance->SetMyName(name);
    else
        Prefs::SetString("MyName", name);
    Prefs::SetString("RandomName", name);
    _seted = true;
    ShowMessage("");
    if (Input) {
        // The placeholder changes before the text is emptied, so ShowField then falls back to the
        // new name and not to the old suggestion.
        Input->placeholder = name;
        Input->SetText("");
    }
    ShowField();
    gameObject().SetActive(false);
    // The own row shows the new name at once.
    if (LeaderboadPanel::instance && LeaderboadPanel::instance->shown())
        LeaderboadPanel::instance->ViewScoreLeader();
}

void CreatenamePanel::ConectFacebook() {
    if (BridgeLeaderBoard::instance) BridgeLeaderBoard::instance->ConnectFB();
}

void CreatenamePanel::ShowField() {
    if (!Input || !Input->textComponent) return;
    bool suggestion = Input->text().empty();
    Input->textComponent->text = suggestion ? Input->placeholder : Input->text();
    Input->textComponent->color = suggestion ? placeholderColor : textColor;
}

void CreatenamePanel::ShowMessage(const std::string& text) {
    if (!message) return;
    message->text = text;
    message->gameObject().SetActive(!text.empty());
    if (!text.empty()) LogInfo("name entry: " + text);
}
