// The name entry: the player chooses the name the leaderboard shows, or logs in to the social
// network for it. It shows itself while the stored name is not the one the player last confirmed;
// it stands over the leaderboard panel, so the player meets it when opening the list.
#pragma once

#include <string>

#include "platform/runtime.h"

class CreatenamePanel : public Component {
  public:
    static Ref<CreatenamePanel> instance;

    bool _seted = false;  // the player's name is confirmed
    InputField* Input = nullptr;
    // The suggestion, shown in the field while nothing is typed (the field's placeholder).
    std::string HideName() const { return Input ? Input->placeholder : std::string(); }
    Text* message = nullptr;  // why a name was not taken
    Button* facebookButton = nullptr;
    Object* focusFrame = nullptr;  // lit while the field takes the keyboard
    Color textColor = Color::White(), placeholderColor = Color::White();

    void Awake() override;
    void Update() override;

    void Checkname();
    void CreateName();
    void ConectFacebook();

  private:
    void ShowField();
    void ShowMessage(const std::string& text);
};
