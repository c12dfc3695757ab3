// The information bar at the top: score, best score, level and best level.
//
// Dump: info (the texts as shown).
#include "board/gamecontroll.h"
#include "layout/art.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "screens/informationgameplay.h"

namespace Layout {
namespace {
// Builds the bar under the HUD and gives its InformationGamePlay component pointers to the four
// value texts, which show "0" until something writes to them. The dump reads the same texts back
// through the component's instance. AheadInfoBar lists the bar's picture and texts for the first
// frame, using the same look helpers as the build, so a change to size or colour reaches both.
const Vec2 kTopBarSize{1080, 200};

TextToPrepare Caption(const char* text, Color color = kCaption) {
    return TextLook(text, 40, color);
}
TextToPrepare ScoreLook(std::string score) {
    return TitleLook(std::move(score), 76);
}
TextToPrepare ValueLook(std::string value, Color color = kText) {
    return TextLook(std::move(value), 60, color);
}
}  // namespace

void BuildInfoBar(PlayScreen& s) {
    Object& info = Node("InfoBar", s.hud, {0, 850}, {1080, 180});
    // The end point repeats the node's own position, so moving the bar means changing both. At y
    // 1250 the picture's lower edge is at 1250 + 10 - 100 = 1160, above the screen top at 960, so
    // the bar starts out of sight.
    RegisterAnimation(info, Anim("infoingame", UiAnimation::Property::LocalMove, {0, 1250, 0}, {0, 850, 0},
                                 0.45f, 0.1f, Ease::OutBack));
    // The centre is at 850 + 10 = 860 and half the height is 100, which puts the upper edge at
    // 960.
    AddImage(Node("topbar", &info, {0, 10}, kTopBarSize), Art::TopBar());  // flush with the screen top
    auto& bar = info.AddComponent<InformationGamePlay>();
    // Four labelled values: the game's score, the best score, the game's level, the best level.
    AddText(Node("score-caption", &info, {-370, 40}, {280, 60}), Caption("SCORE"));
    Object& scoreObj = Node("score", &info, {-370, -25}, {300, 90});
    bar.Score = &AddText(scoreObj, ScoreLook("0"));
    RegisterAnimation(scoreObj, Anim("scoretab", UiAnimation::Property::Scale, {1.25f, 1.25f, 1}, {1, 1, 1},
                                     0.2f, 0, Ease::OutQuad, false));
    AddText(Node("best-caption", &info, {-100, 40}, {240, 60}), Caption("BEST"));
    bar.HightestScoreText = &AddText(Node("best-score", &info, {-100, -25}, {260, 90}), ValueLook("0"));
    AddText(Node("level-caption", &info, {150, 40}, {220, 60}), Caption("LEVEL"));
    bar.Leveltext = &AddText(Node("level", &info, {150, -25}, {200, 90}), ValueLook("0"));
    AddText(Node("best-level-caption", &info, {385, 40}, {250, 60}), Caption("BEST LEVEL", kGold));
    bar.BestLeveltext = &AddText(Node("best-level", &info, {385, -25}, {200, 90}), ValueLook("0", kGold));

    Dump::AddMember("info", [] {
        nlohmann::ordered_json info = nlohmann::ordered_json::object();
        // With no bar the member is still dumped, as an empty object.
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

void AheadInfoBar(FirstFrame& ahead) {
    ahead.pictures.push_back({Art::TopBar(), kTopBarSize});
    // These must stay in step with the captions and colours in BuildInfoBar. The values come from
    // the stored score and the component's text functions, not the "0" the labels are built with.
    ahead.texts.insert(
        ahead.texts.end(),
        {Caption("SCORE"), Caption("BEST"), Caption("LEVEL"), Caption("BEST LEVEL", kGold),
         ScoreLook(std::to_string(Gamecontroll::StoredScore())),
         ValueLook(InformationGamePlay::BestScoreText()), ValueLook(InformationGamePlay::LevelText()),
         ValueLook(InformationGamePlay::BestLevelText(), kGold)});
}
}  // namespace Layout
