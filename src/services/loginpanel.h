// The social network's login screen on this desktop: a name field, OK and cancel, over the game.
// The social login opens it and hears the account name typed (or nothing, when cancelled).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime.h"

namespace KorvanePlayMobileAds {

class LoginPanel : public Component {
  public:
    static Ref<LoginPanel> instance;
    using Done = std::function<void(std::optional<std::string> account)>;

    Text* message = nullptr;                   // why OK did nothing
    std::function<std::string()> accountName;  // reads the name field (the unit wires it)
    std::function<void()> clearField;

    void Awake() override;
    void OnDestroy() override;
    // Shows the panel; `done` runs once, when it closes. A panel already open is cancelled first.
    void Open(Done done);
    void Ok();
    void Cancel();
    bool Shown() const { return gameObject().activeInHierarchy(); }

    // The account name as the network takes it (trimmed), or nothing with the reason.
    static std::optional<std::string> CleanName(const std::string& typed, std::string* why);

  private:
    void Finish(std::optional<std::string> account);
    Done done_;
};

}  // namespace KorvanePlayMobileAds
