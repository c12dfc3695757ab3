// The social network's login screen (this desktop's stand-in for the network's own): the account
// name, OK and cancel. Game time stands still while it is up.
//
// Controls: login-name (with `type`), login-ok, login-cancel. Dump panels: login.
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "services/loginpanel.h"

namespace Layout {
void BuildLogin(PlayScreen& s) {
    using KorvanePlayMobileAds::LoginPanel;
    Modal m = ModalCard("login", *s.modal, {0, 80}, {900, 760}, Color::Hex(0x1877f2));
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<LoginPanel>();
    Title("login-title", card, {0, 270}, {800, 110}, "LOG IN", 84);
    Label("login-caption", &card, {0, 170}, {820, 60}, "Your account name on the social network", 38,
          kCaption);

    constexpr Vec2 kField{720, 120};
    Object& fieldObj = Node("login-name", &card, {0, 40}, kField);
    AddImage(fieldObj, PlainArt::RoundedRect(kField, Color::Hex(0xffffff), 0.3f), true);
    auto& field = fieldObj.AddComponent<InputField>();
    Text& typed =
        Label("login-name-text", &fieldObj, {0, 0}, {kField.x - 40, kField.y}, "", 52, Color::Hex(0x2a1a4a));
    typed.outlineWidth = 0;
    field.textComponent = &typed;
    field.placeholder = "Name";
    field.characterLimit = 64;
    InputField* f = &field;
    panel.accountName = [f] { return f->text(); };
    panel.clearField = [f] { f->SetText(""); };

    panel.message = &Label("login-message", &card, {0, -70}, {820, 60}, "", 38, Color::Hex(0xff6b6b));
    auto call = [](void (LoginPanel::*fn)()) {
        return [fn] {
            if (LoginPanel::instance) (LoginPanel::instance.get()->*fn)();
        };
    };
    TextButton("login-ok", card, {170, -220}, {300, 130}, "OK", 60, kGreen, call(&LoginPanel::Ok));
    TextButton("login-cancel", card, {-170, -220}, {300, 130}, "CANCEL", 52, kGrey,
               call(&LoginPanel::Cancel));
    m.root->SetActive(false);

    Dump::AddPanel("login", [] { return LoginPanel::instance && LoginPanel::instance->Shown(); });
}
}  // namespace Layout
