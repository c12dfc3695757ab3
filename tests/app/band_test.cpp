// The band between the columns and the information bar: the lifted ball, the countdown, the combo
// and its badge and the diamonds' "+N" each have their own place, as have the controls of the hud's
// rows above and below the board, the lifted ball is covered only
// by the panels over the game (the walkthrough's hints are such panels), and the scripts that draw
// the crowded moments for docs/screens really reach them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "layout/layout.h"
#include "support/fixture.h"

namespace {
bool Overlap(const Rect& a, const Rect& b) {
    return std::abs(a.center.x - b.center.x) * 2 < a.size.x + b.size.x &&
           std::abs(a.center.y - b.center.y) * 2 < a.size.y + b.size.y;
}
// The index of `o`'s drawing layer among the canvas's children.
int LayerOf(const Object& o) {
    const Object* p = &o;
    while (p->Parent() && p->Parent()->Parent())
        p = p->Parent();
    return p->SiblingIndex();
}
}  // namespace

TEST_F(GameFixture, EveryThingInTheBandHasItsOwnPlaceAndTheLiftedBallIsOnTop) {
    MarkTutorialDone();
    StartGame(0.5);
    struct Place {
        const char* name;
        Vec2 size;  // as shown (the chain badge is drawn at twice its picture's size)
    };
    const Place places[] = {{"LostClock", {}},
                            {"combo", {}},
                            {"combo-value", {}},
                            {"diamonaddinfor", {}},
                            {"ComboBallDown", {120, 64}},
                            // The skills' row above the band, with the badges under the buttons.
                            {"skill-1", {}},
                            {"skill-2", {}},
                            {"skill-3", {}},
                            {"skill-1-price", {}},
                            {"skill-2-price", {}},
                            {"skill-2-free", {}},
                            // The rest of the hud's row, which the skills share.
                            {"diamonds-button", {}},
                            {"shop-open", {}},
                            {"share", {}},
                            {"settings", {}},
                            // And the row under the board with the style's corner decorations.
                            {"deal", {}},
                            {"leaderboard-open", {}},
                            {"decoration-0", {}},
                            {"decoration-1", {}},
                            {"decoration-2", {}},
                            {"decoration-3", {}},
                            {"decoration-4", {}}};
    std::vector<std::pair<std::string, Rect>> rects;
    for (const auto& p : places) {
        Object* o = rt().scene.Find(p.name);
        ASSERT_NE(o, nullptr) << p.name;
        Rect r = o->WorldRect();
        if (p.size.x > 0) r.size = p.size;
        rects.emplace_back(p.name, r);
    }
    for (int k = 0; k < 5; ++k)
        rects.emplace_back(
            "lifted ball over column-" + std::to_string(k),
            Rect{{Layout::kColumnX[k], Layout::kSpawnY}, {Layout::kBallSize, Layout::kBallSize}});
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            // One label, and a skill button with its own badges.
            const std::string &a = rects[i].first, &b = rects[j].first;
            bool sameSkill = a.rfind("skill-", 0) == 0 && a.substr(0, 7) == b.substr(0, 7);
            // The decorations lie under the balls and the band's texts; only controls stand clear.
            auto decoration = [](const std::string& n) { return n.rfind("decoration-", 0) == 0; };
            auto control = [&](const std::string& n) {
                for (const char* c : {"skill-1", "skill-2", "skill-3", "diamonds-button", "shop-open",
                                      "share", "settings", "deal", "leaderboard-open"})
                    if (n == c) return true;
                return false;
            };
            bool allowed = (a == "combo" && b == "combo-value") || sameSkill ||
                           (a == "diamonaddinfor" && b == "diamonds-button") ||  // the counter's own label
                           (decoration(a) && !control(b)) || (decoration(b) && !control(a));
            EXPECT_TRUE(allowed || !Overlap(rects[i].second, rects[j].second))
                << rects[i].first << " overlaps " << rects[j].first;
        }

    int balls = LayerOf(*rt().scene.Find("PoolBall"));
    for (const char* below : {"LostClock", "combo", "InfoBar", "diamonds"})
        EXPECT_LT(LayerOf(*rt().scene.Find(below)), balls) << below << " would cover a lifted ball";
    for (const char* above : {"continue", "gameover", "congratulation", "SettingPanel", "Tut1"})
        EXPECT_GT(LayerOf(*rt().scene.Find(above)), balls) << above << " must cover the balls";
}

TEST(CrowdedMoments, EachScriptReachesItsMomentAndDrawsIt) {
    ASSERT_TRUE(std::getenv("TUMBLOO_TEST_BIN"));
    auto moments = std::filesystem::path(__FILE__).parent_path() / "moments";
    using Json = nlohmann::json;
    struct Case {
        const char* name;
        std::function<bool(const Json&)> reached;
    } cases[] = {
        {"countdown-combo-lift",
         [](const Json& d) {
             return d["panels"]["countdown"] == true && !d["lifted"].is_null() &&
                    d["Combovalue"].get<int>() >= 2 && d["BallDownCombovalue"].get<int>() >= 1;
         }},
        {"continue-offer", [](const Json& d) { return d["panels"]["continue"] == true; }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ExeResult r = RunExe({"--headless", "--data-dir", dir.File("d"), "--script",
                              (moments / (std::string(c.name) + ".txt")).string()},
                             dir.path());
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        Json d = Json::parse(r.out.substr(0, r.out.find('\n')));
        EXPECT_TRUE(c.reached(d)) << c.name << ": " << d.dump();
        EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(c.name) + ".png"))) << c.name;
    }
}
