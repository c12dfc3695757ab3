// The social network's login screen (this desktop's stand-in for the network's own): the account
// name and password, OK and cancel. Game time stands still while it is up.
//
// Controls: login-name, login-password (with `type`; shown as stars), login-ok, login-cancel. Dump
// panels: login.
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "services/loginpanel.h"

namespace Layout {
void BuildLogin(PlayScreen& s) {
    using KorvanePlayMobileAds::LoginPanel;
    Modal m = ModalCard("login", *s.modal, {0, 80}, {900, 900}, Color::Hex(0x1877f2));
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<LoginPanel>();
    Title("login-title", card, {0, 340}, {800, 110}, "LOG IN", 84);
    Label("login-caption", &card, {0, 240}, {820, 60}, "Your account on the social network", 38, kCaption);

    constexpr Vec2 kField{720, 120};
    auto field = [&](const char* name, float y, const char* placeholder, int limit, bool masked) {
        Object& o = Node(name, &card, {0, y}, kField);
        AddImage(o, PlainArt::RoundedRect(kField, Color::Hex(0xffffff), 0.3f), true);
        auto& f = o.AddComponent<InputField>();
        Text& typed = Label(std::string(name) + "-text", &o, {0, 0}, {kField.x - 40, kField.y}, "", 52,
                            Color::Hex(0x2a1a4a));
        typed.outlineWidth = 0;
        typed.fitWidth = true;  // a long name or password stays in the field
        f.textComponent = &typed;
        f.placeholder = placeholder;
        f.characterLimit = limit;
        f.masked = masked;
        return &f;
    };
    InputField* name = field("login-name", 110, "Name", 64, false);
    InputField* password = field("login-password", -30, "Password", 256, true);
    panel.accountName = [name] { return name->text(); };
    panel.password = [password] { return password->text(); };
    panel.clearField = [name, password] {
        name->SetText("");
        password->SetText("");
    };
    panel.clearPassword = [password] { password->SetText(""); };

    panel.message = &Label("login-message", &card, {0, -140}, {820, 60}, "", 38, Color::Hex(0xff6b6b));
    auto call = [](void (LoginPanel::*fn)()) {
        return [fn] {
            if (LoginPanel::instance) (LoginPanel::instance.get()->*fn)();
        };
    };
    TextButton("login-ok", card, {170, -290}, {300, 130}, "OK", 60, kGreen, call(&LoginPanel::Ok));
    TextButton("login-cancel", card, {-170, -290}, {300, 130}, "CANCEL", 52, kGrey,
               call(&LoginPanel::Cancel));
    m.root->SetActive(false);

    Dump::AddPanel("login", [] { return LoginPanel::instance && LoginPanel::instance->Shown(); });
}
}  // namespace Layout
