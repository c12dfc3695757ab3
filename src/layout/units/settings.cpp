// The pause control and the settings (pause) panel: a card that slides in over a dimmed backdrop
// (which takes every tap while the panel is up), with the sound, music, vibration and
// reduce-motion switches, the style chooser's place, the leaderboard and rate buttons and RESUME.
//
// Controls: settings (opens it), setting-sound, setting-music, setting-vibrate, setting-motion,
// setting-shop, style-KEY (the chooser), setting-leaderboard, setting-rate, setting-close (resumes).
// Dump: setting (what each switch shows: "on", "off" or null). Dump panels: setting.
// Drawn over the continue offer, game over and the congratulation (it can open over them).
#include <algorithm>

#include "board/gamecontroll.h"
#include "layout/plainart.h"
#include "layout/settings_art.h"
#include "layout/shop_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "themes/settingpanel.h"

namespace Layout {
namespace {
constexpr Vec2 kCardPos{0, -40};
constexpr Vec2 kCardSize{920, 1500};
constexpr Vec2 kChooserSize{840, 168};

// One switch row: icon, caption and the switch itself (the control), which calls `onTap`.
::Button* SwitchRow(Object& card, const std::string& name, float y, const std::string& icon,
                    const std::string& caption, void (SettingPanel::*onTap)()) {
    Object& row = Node(name + "-row", &card, {0, y}, {800, 120});
    AddImage(Node(name + "-icon", &row, {-330, 0}, {96, 96}), SettingsArt::Icon(icon));
    Text& t = Label(name + "-caption", &row, {-20, 0}, {500, 100}, caption, 58);
    t.align = TextAlign::Left;
    Object& sw = Node(name, &row, {300, 0}, {180, 96});
    AddImage(sw, nullptr, true, Color::Clear());  // neither picture until a value is stored
    return &AddButton(sw, [onTap] {
        if (SettingPanel::instance) (SettingPanel::instance.get()->*onTap)();
    });
}

nlohmann::ordered_json Shows(const ::Button* sw) {
    if (!SettingPanel::instance) return nullptr;
    switch (SettingPanel::instance->Showing(sw)) {
        case SettingPanel::Shown::On:
            return "on";
        case SettingPanel::Shown::Off:
            return "off";
        case SettingPanel::Shown::None:
            break;
    }
    return nullptr;
}
// The pause button's sign.
TextToPrepare PauseLook() {
    return TextLook("II", 56);
}
}  // namespace

void BuildSettings(PlayScreen& s) {
    Object& settingsBtn = Node("settings", s.hud, {455, 690}, kHudButtonSize);
    AddImage(settingsBtn, HudButtonBack(), true);
    AddText(Node("settings-icon", &settingsBtn, {0, 0}, kHudButtonSize), PauseLook());
    AddButton(settingsBtn, [] {
        if (SettingPanel::instance) SettingPanel::instance->OnSetting(true);
    });

    Object& settingObj = NewObject("SettingPanel", s.modal);
    Modal m = ModalCard("setting", settingObj, kCardPos, kCardSize, kGold, 0.72f);
    Object& card = *m.card;
    auto& setting = settingObj.AddComponent<SettingPanel>();
    setting.Backdrop = m.root;
    setting.OnBTN = SettingsArt::SwitchOn();
    setting.OffBTN = SettingsArt::SwitchOff();

    // Three style badges over the card's top edge; the stored style decides which lies in front.
    Object& badges = Node("setting-badges", &card, {0, 730}, {520, 180});
    const char* badgeIcons[3] = {"1f431", "1f370", "1f353"};  // animals, desserts, fruit
    for (int i = 0; i < 3; ++i) {
        Object& b =
            Node("setting-badge-" + std::to_string(i), &badges, {-120.0f + 120.0f * i, 0}, {170, 170});
        AddImage(b, PlainArt::Disc(Color::Hex(i == 0 ? 0x6c5ce7 : i == 1 ? 0xfd79a8 : 0xe17055)));
        AddImage(Node("setting-badge-icon-" + std::to_string(i), &b, {0, 0}, {110, 110}),
                 SettingsArt::Icon(badgeIcons[i]));
        setting.Button.push_back(&b);
    }
    Title("setting-title", card, {0, 560}, {800, 120}, "SETTINGS", 92);

    Object& switches = Node("setting-switches", &card, {0, 0}, kCardSize);
    switches.AddComponent<CanvasGroup>();
    setting.SoundBTN = SwitchRow(switches, "setting-sound", 400, "1f50a", "Sound", &SettingPanel::OnOffSound);
    setting.MusicBTN = SwitchRow(switches, "setting-music", 265, "1f3b5", "Music", &SettingPanel::OnOffMusic);
    setting.VibrateBTN =
        SwitchRow(switches, "setting-vibrate", 130, "1f4f3", "Vibration", &SettingPanel::OnOffVibrate);
    setting.MotionBTN =
        SwitchRow(switches, "setting-motion", -5, "1f40c", "Reduce motion", &SettingPanel::OnOffMotion);
    RegisterAnimation(switches,
                      Anim("ballsetting", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f, 0.15f));

    // The style chooser's place (the StyleChooser unit fills it) and the way to the shop.
    Label("setting-styles-caption", &card, {0, -140}, {800, 80}, "Ball style", 50, kCaption);
    // Wide and low enough for the chooser's five square buttons side by side (each the place's
    // height less 20, 16 apart): the strip fits whole and never needs to scroll.
    Node("style-chooser", &card, {0, -272}, kChooserSize);
    ShopLayout::ShopButton("setting-shop", card, {-370, 640}, ShopPanel::Opener::PauseMenu);
    TextButton("setting-leaderboard", card, {-205, -430}, {390, 120}, "LEADERBOARD", 50, Color::Hex(0x5f6cff),
               [] {
                   if (!SettingPanel::instance) return;
                   SettingPanel::instance->chanvelueleaderboadActive(true);
                   SettingPanel::instance->LeaderBoadActive(true);
               });
    TextButton("setting-rate", card, {205, -430}, {390, 120}, "RATE", 50, Color::Hex(0xff9f43), [] {
        if (SettingPanel::instance) SettingPanel::instance->Rate();
    });

    Object& resume = TextButton("setting-close", card, {0, -610}, {460, 130}, "RESUME", 64, kGreen, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CheckADSview();
    });
    setting.Exit = &resume;
    setting.ExitSetting = &resume;

    card.AddComponent<CanvasGroup>();  // reduced motion fades the card instead of sliding it
    RegisterAnimation(card, Anim("setting", UiAnimation::Property::LocalMove, {0, 2000, 0},
                                 {kCardPos.x, kCardPos.y, 0}, 0.4f, 0, Ease::OutBack));
    RegisterAnimation(*m.root, Anim("setting", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.3f));
    m.root->SetActive(false);

    // Going to the background opens the pause panel over whatever game-flow panel is up (the
    // continue offer, game over, a congratulation); drawn under one, its backdrop would take every
    // tap and RESUME could not be reached. The panels built after those still cover it.
    s.wire.push_back([&settingObj](Gamecontroll&) {
        Object* layer = settingObj.Parent();
        int last = -1;
        for (Object* o : layer->Children())
            if (o->name == "continue" || o->name == "gameover" || o->name == "congratulation")
                last = std::max(last, o->SiblingIndex());
        if (last > settingObj.SiblingIndex()) settingObj.SetSiblingIndex(last);
    });

    Dump::AddPanel("setting", [] { return SettingPanel::instance && SettingPanel::instance->_active; });
    Dump::AddMember("setting", [] {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        SettingPanel* p = SettingPanel::instance.get();
        j["sound"] = Shows(p ? p->SoundBTN : nullptr);
        j["music"] = Shows(p ? p->MusicBTN : nullptr);
        j["vibrate"] = Shows(p ? p->VibrateBTN : nullptr);
        j["motion"] = Shows(p ? p->MotionBTN : nullptr);
        return j;
    });
}

void AheadSettings(FirstFrame& ahead) {
    ahead.pictures.push_back({HudButtonBack(), kHudButtonSize});
    ahead.texts.push_back(PauseLook());
}
}  // namespace Layout
