// The pause control and the settings (pause) panel, which slides in over the game.
//
// Controls: settings (opens it), setting-close (resumes). Dump panels: setting.
#include "board/gamecontroll.h"
#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "themes/settingpanel.h"

namespace Layout {
void BuildSettings(PlayScreen& s) {
    Object& settingsBtn = Node("settings", s.hud, {455, 690}, {110, 110});
    AddImage(settingsBtn, PlainArt::RoundedRect({110, 110}, Color::Hex(0x1b1030, 0.6f), 0.5f), true);
    Label("settings-icon", &settingsBtn, {0, 0}, {110, 110}, "II", 56);
    AddButton(settingsBtn, [] {
        if (SettingPanel::instance) SettingPanel::instance->OnSetting(true);
    });

    Object& settingObj = NewObject("SettingPanel", s.modal);
    auto& setting = settingObj.AddComponent<SettingPanel>();
    Object& settingView = Node("setting-view", &settingObj, {0, 2000}, {860, 900});
    AddImage(settingView, PlainArt::RoundedRect({860, 900}, Color::Hex(0x2a1a4a, 0.96f), 0.08f, kGold, 8),
             true);
    Title("setting-title", settingView, {0, 330}, {800, 120}, "PAUSED", 96);
    Object& resume =
        TextButton("setting-close", settingView, {0, -250}, {420, 130}, "RESUME", 64, kGreen, [] {
            if (Gamecontroll::instance) Gamecontroll::instance->CheckADSview();
        });
    RegisterAnimation(settingView, Anim("setting", UiAnimation::Property::LocalMove, {0, 2000, 0}, {0, 0, 0},
                                        0.4f, 0, Ease::OutBack));
    setting.Exit = &resume;

    Dump::AddPanel("setting", [] { return SettingPanel::instance && SettingPanel::instance->_active; });
}
}  // namespace Layout
