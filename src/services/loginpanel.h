// The social network's login screen on this desktop: name and password fields, OK and cancel, over
// the game. The social login opens it and hears what was typed (or nothing, when cancelled).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime.h"

namespace KorvanePlayMobileAds {

class LoginPanel : public Component {
  public:
    static Ref<LoginPanel> instance;
    struct Credentials {
        std::string account, password;
    };
    using Done = std::function<void(std::optional<Credentials> typed)>;

    Text* message = nullptr;                   // why OK did nothing, or why the last login failed
    std::function<std::string()> accountName;  // reads the name field (the unit wires it)
    std::function<std::string()> password;     // reads the password field
    std::function<void()> clearField;          // empties both
    std::function<void()> clearPassword;

    void Awake() override;
    void OnDestroy() override;
    // Shows the panel; `done` runs once, when it closes. A panel already open is cancelled first.
    void Open(Done done);
    // The same after a login the network refused: the name stays, the password is typed again.
    void Reopen(Done done, const std::string& why);
    void Ok();
    void Cancel();
    bool Shown() const { return gameObject().activeInHierarchy(); }

    // The account name as the network takes it (trimmed), or nothing with the reason.
    static std::optional<std::string> CleanName(const std::string& typed, std::string* why);

  private:
    void Show(Done done);
    void Finish(std::optional<Credentials> typed);
    Done done_;
};

}  // namespace KorvanePlayMobileAds
