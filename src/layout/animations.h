// Every UI animation id the game plays, and the unit that registers it on the play screen (null
// for the ones whose panels are still to come). Adding a panel that animates is one row here.
#pragma once

#include <string>
#include <vector>

namespace Layout {
struct AnimationId {
    const char* id;
    const char* unit;  // the unit of layout/units.h that registers it; null: not built yet
};

inline constexpr AnimationId kAnimationIds[] = {
    {"colum", "Board"},
    {"infoingame", "InfoBar"},
    {"drawbtn", "Deal"},
    {"lumcayduoi", "Controllers"},  // the decorations along the bottom
    {"turntab", "Tutorial"},
    {"scoretab", "InfoBar"},
    {"combo", "Combo"},
    {"balldowncombo", "Combo"},
    {"diamonadd", "Diamonds"},
    {"diamonmove", "Diamonds"},
    {"continuetable", "Continue"},
    {"congrat", "Congratulation"},
    {"congratx3", "Congratulation"},
    {"congratnogift", "Congratulation"},
    {"gameover", "GameOver"},
    {"gameoverx3", "GameOver"},
    {"choisestyle",
     "StyleChooser"},  // the style chooser in the pause menu, played with the game-over panel too
    {"getitempopup", "GetItem"},
    {"leaderboad", "Leaderboard"},
    {"leaderbtn", nullptr},
    {"leaderbtnsetting", "Leaderboard"},
    {"setting", "Settings"},
    {"ballsetting", "Settings"},
    {"shop", "Shop"},
    {"ClaimItem1Tab", "Tutorial"},  // the skill unlocks' claim popups
    {"ClaimItem2Tab", "Tutorial"},
};

inline std::vector<std::string> AnimationIds() {
    std::vector<std::string> ids;
    for (const auto& a : kAnimationIds)
        ids.push_back(a.id);
    return ids;
}
}  // namespace Layout
