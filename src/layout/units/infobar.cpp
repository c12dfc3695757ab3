// The information bar at the top: score, best score, level and best level.
//
// Dump: info (the texts as shown).
#include "layout/art.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/informationgameplay.h"

namespace Layout {
void BuildInfoBar(PlayScreen& s) {
    Object& info = Node("InfoBar", s.hud, {0, 850}, {1080, 180});
    RegisterAnimation(info, Anim("infoingame", UiAnimation::Property::LocalMove, {0, 1250, 0}, {0, 850, 0},
                                 0.45f, 0.1f, Ease::OutBack));
    AddImage(Node("topbar", &info, {0, 10}, {1080, 200}), Art::TopBar());  // flush with the screen top
    auto& bar = info.AddComponent<InformationGamePlay>();
    // Four labelled values: the game's score, the best score, the game's level, the best level.
    Label("score-caption", &info, {-370, 40}, {280, 60}, "SCORE", 40, kCaption);
    Object& scoreObj = Node("score", &info, {-370, -25}, {300, 90});
    bar.Score = &AddText(scoreObj, "0", 76);
    bar.Score->font = "bold";
    RegisterAnimation(scoreObj, Anim("scoretab", UiAnimation::Property::Scale, {1.25f, 1.25f, 1}, {1, 1, 1},
                                     0.2f, 0, Ease::OutQuad, false));
    Label("best-caption", &info, {-100, 40}, {240, 60}, "BEST", 40, kCaption);
    bar.HightestScoreText = &Label("best-score", &info, {-100, -25}, {260, 90}, "0", 60);
    Label("level-caption", &info, {150, 40}, {220, 60}, "LEVEL", 40, kCaption);
    bar.Leveltext = &Label("level", &info, {150, -25}, {200, 90}, "0", 60);
    Label("best-level-caption", &info, {385, 40}, {250, 60}, "BEST LEVEL", 40, kGold);
    bar.BestLeveltext = &Label("best-level", &info, {385, -25}, {200, 90}, "0", 60, kGold);

    Dump::AddMember("info", [] {
        nlohmann::ordered_json info = nlohmann::ordered_json::object();
        if (auto* bar = InformationGamePlay::instance.get()) {
            auto text = [](Text* t) { return t ? t->text : std::string(); };
            info["Score"] = text(bar->Score);
            info["HightestScoreText"] = text(bar->HightestScoreText);
            info["Leveltext"] = text(bar->Leveltext);
            info["BestLeveltext"] = text(bar->BestLeveltext);
        }
        return info;
    });
}
}  // namespace Layout
