/*
 * Checks the looks of the game from the tables up to the finished screen. The first tests read the
 * ball tables and the maps built from them, the next apply a style and compare columns, balls,
 * texts, decorations and badges with what Art and StylesLayout give for it. Later ones follow the
 * stored key through a game start and a reload, and the last parse command lines and run the real
 * executable, reading its dump. Tests within the process share the current Stylecontroll, so the
 * helpers below work on that one object and its state carries over from one case of a loop to the
 * next.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/cli.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "layout/art.h"
#include "layout/layout.h"
#include "layout/styles_layout.h"
#include "platform/files.h"
#include "player/diamonmanager.h"
#include "screens/lostclock.h"
#include "support/fixture.h"
#include "themes/stylecontroll.h"

namespace {
using Type = Stylecontroll::Type;
// Looks the instance up at each call, so after a Restart() or a reload it gives the new screen's
// controller; don't keep the reference across either.
Stylecontroll& S() {
    return *Stylecontroll::instance;
}

const SpriteRef& ColumnField(Stylecontroll& s, Type t) {
    return s.columns[size_t(t)];
}
const std::map<int, SpriteRef>& SpriteMap(Stylecontroll& s, Type t) {
    return s.spriteDicts[size_t(t)];
}
const std::map<int, Color>& ColorMap(Stylecontroll& s, Type t) {
    return s.colorDicts[size_t(t)];
}
// The operations stand in the order of Type's numbers, fruit 0 to water 4. A new or moved type
// needs its operation at the same place, or the index picks the wrong one or runs past the end.
void Apply(Stylecontroll& s, Type t) {
    void (Stylecontroll::*op[])() = {&Stylecontroll::ChangefruitStyle, &Stylecontroll::ChangeAnimalStyle,
                                     &Stylecontroll::ChangeCreamStyle, &Stylecontroll::ChangeBallNumberStyle,
                                     &Stylecontroll::ChangeWaterStyle};
    (s.*op[int(t)])();
}

// WCAG relative luminance and contrast ratio.
double Channel(float c) {
    // Undoes the sRGB curve for a channel from 0 to 1: dark values are divided, the rest go
    // through the power, so 0.5 gives about 0.214.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The weights add up to 1, so white gives 1 and black 0. Alpha plays no part.
double Luminance(Color c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
// The lighter colour goes on top, so the order of the arguments doesn't matter. The 0.05 keeps
// black from dividing by zero: black on white gives 1.05 / 0.05 = 21, two equal colours give 1.
double Contrast(Color a, Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Styles : public BoardFixture {};
}  // namespace

// ---- tables ----

TEST_F(Styles, EveryBallTableHoldsKeysOneToTwentyWithAPictureAndAReadableNumber) {
    struct Table {
        const char* name;
        const std::vector<Stylecontroll::BallStyle>* list;
        Art::Style style;
        // Marks the water table for the bottom row, so that its text is measured against the disc
        // drawn there and not the usual one.
        bool bottom;
    };
    const Table tables[] = {{"fruit", &S().BallHoaQua, Art::Style::Fruit, false},
                            {"animal", &S().BallAnimal, Art::Style::Animal, false},
                            {"cream", &S().BallCream, Art::Style::Cream, false},
                            {"ballnumber", &S().BallnumberColor, Art::Style::BallNumber, false},
                            {"water", &S().BallWaterColor, Art::Style::Water, false},
                            {"water bottom", &S().BallWaterColorBottom, Art::Style::Water, true}};
    // Collects across all six tables: only if no two entries share a Sprite object does it reach
    // 120.
    std::set<const Sprite*> everyPicture;
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        std::set<int> keys;
        for (const auto& e : *t.list) {
            keys.insert(e.ID);
            ASSERT_TRUE(e.BallSprite) << "key " << e.ID;
            // Drawn at the collider size, so seven balls fit a column.
            EXPECT_EQ(e.BallSprite->nativeSize().x, Layout::kBallSize);
            everyPicture.insert(e.BallSprite.get());
            Color disc = Art::DiscColor(t.style, e.ID, t.bottom);
            // 3.0 is the WCAG minimum for large text.
            EXPECT_GE(Contrast(e.TextColor, disc), 3.0) << "key " << e.ID;
            EXPECT_GT(e.TextOutline.a, 0) << "key " << e.ID;
        }
        // Twenty entries, twenty different keys, the lowest 1 and the highest 20: together these
        // leave no room for a gap or a repeat.
        EXPECT_EQ(t.list->size(), 20u);
        EXPECT_EQ(keys.size(), 20u);
        EXPECT_EQ(*keys.begin(), 1);
        EXPECT_EQ(*keys.rbegin(), 20);
    }
    EXPECT_EQ(everyPicture.size(), 6u * 20u) << "a picture is shared between tables or keys";
}

TEST_F(Styles, ARepeatedKeyKeepsTheFirstEntry) {
    Object& o = NewObject("extra-style");
    auto& s = o.AddComponent<Stylecontroll>();
    auto table = StylesLayout::BallTable(Art::Style::Fruit);
    // Key 1 again, but with the picture of the sixth entry and another colour, so a map that let
    // the later entry win would show it in both checks below.
    table.push_back({1, table[5].BallSprite, Color::Hex(0x123456)});
    s.BallHoaQua = table;
    s.Awake();  // a second controller: its object goes, its maps are still built
    // 21 entries went in, and the repeated key adds nothing.
    EXPECT_EQ(s.BallHoaQuaDic.size(), 20u);
    EXPECT_EQ(s.BallHoaQuaDic.at(1), table[0].BallSprite);
    EXPECT_EQ(s.BallHoaQuaColor.at(1), table[0].TextColor);
    EXPECT_EQ(Stylecontroll::instance.get(), &S());
}

// ---- applying a style ----

TEST_F(Styles, EachStyleSetsItsTablesColumnsCollidersDecorationsAndTextColour) {
    struct Row {
        const char* key;
        Type type;
        // The collider offset expected on the columns; ballnumber is the one style that differs.
        Vec2 offset;
        Color text;
    };
    const Row rows[] = {{"cho", Type::fruit, {0, -495}, Color::White()},
                        {"meo", Type::animal, {0, -495}, Color::White()},
                        {"among", Type::cream, {0, -495}, Color::White()},
                        {"ballnumber", Type::ballnumber, {0, -460}, Color::Black()},
                        {"water", Type::water, {0, -495}, Color::White()}};
    Object& textObj = NewObject("themed-text");
    Text& themed = textObj.AddComponent<Text>();
    // Registers a text made here, so the check shows that a style recolours whatever is in the
    // list and not just the screen's own texts.
    S()._colorTextthemme.push_back(&themed);
    ASSERT_TRUE(LostClock::instance);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        // Start from the opposite look so every value below has to change.
        Apply(S(), r.type == Type::ballnumber ? Type::fruit : Type::ballnumber);
        S().ChangeStyle(r.key);
        EXPECT_EQ(S().type, r.type);
        EXPECT_EQ(rt().store().GetString("style"), r.key);
        EXPECT_EQ(S().BallSprite, SpriteMap(S(), r.type));
        EXPECT_EQ(S().BallColor, ColorMap(S(), r.type));
        Art::Style art = StylesLayout::ArtStyle(r.type);
        ASSERT_EQ(G().Colum.size(), 5u);
        for (Object* col : G().Colum) {
            EXPECT_EQ(col->GetComponent<Image>()->sprite, ColumnField(S(), r.type));
            EXPECT_EQ(col->GetComponent<Image>()->sprite, Art::Column(art));
            EXPECT_EQ(col->size(), Art::Column(art)->nativeSize());
            EXPECT_EQ(col->GetComponent<BoxCollider>()->offset(), r.offset);
        }
        EXPECT_EQ(themed.color, r.text);
        EXPECT_EQ(LostClock::instance->color, r.text);
        // An entry may be empty. Its slot must then be transparent, while a filled entry also
        // needs its own picture at full white, which undoes an earlier hiding.
        auto decos = Art::Decorations(art);
        ASSERT_EQ(S().Style.size(), decos.size());
        for (size_t i = 0; i < decos.size(); ++i) {
            Image& slot = *S().Style[i];
            if (decos[i]) {
                EXPECT_EQ(slot.sprite, decos[i]) << "slot " << i;
                EXPECT_EQ(slot.color, Color::White()) << "slot " << i;
            } else {
                EXPECT_EQ(slot.color.a, 0) << "slot " << i;
            }
        }
        EXPECT_EQ(S().background->sprite, Art::Background(art));
    }
}

TEST_F(Styles, RestylingRedrawsTheBallsOnTheBoard) {
    // The wait after each ball lets it land, so low takes the bottom row and high the one above
    // it.
    Object* low = PlaceBall(2, 5);
    Wait(0.6);
    Object* high = PlaceBall(2, 27);  // 27 is drawn like 7
    Wait(0.6);
    ASSERT_TRUE(low && high);
    struct Case {
        Type type;
        Object* ball;
        int key;
        bool bottomRow;
    };
    // Each ball is checked in three styles. Only water has a separate look for the bottom row, so
    // the flag is set for low in that style alone.
    const Case cases[] = {{Type::water, low, 5, true},       {Type::water, high, 7, false},
                          {Type::animal, low, 5, false},     {Type::cream, high, 7, false},
                          {Type::ballnumber, low, 5, false}, {Type::fruit, high, 7, false}};
    for (const auto& c : cases) {
        // Packs the type and the key into one number for the failure message: water (4) with key 5
        // reads 405.
        SCOPED_TRACE(int(c.type) * 100 + c.key);
        Apply(S(), c.type);
        Wait(0.05);
        Ball& b = *c.ball->GetComponent<Ball>();
        Art::Style art = StylesLayout::ArtStyle(c.type);
        // The table starts at key 1, so key 7 is at index 6.
        auto expected = StylesLayout::BallTable(art, c.bottomRow)[size_t(c.key - 1)];
        EXPECT_EQ(b.BallImage->sprite, expected.BallSprite);
        EXPECT_EQ(b.NumberText->color, expected.TextColor);
        EXPECT_EQ(b.NumberText->outlineColor, expected.TextOutline);
        EXPECT_EQ(c.ball->size(), Vec2(Layout::kBallSize, Layout::kBallSize));
    }
}

TEST_F(Styles, OnlyTheBottomRowUsesTheSubmergedWaterLook) {
    Stack(0, {3, 4, 5});
    Apply(S(), Type::water);
    Wait(0.05);
    auto& list = G().ColumAt(0).Balllist;
    ASSERT_EQ(list.size(), 3u);
    for (auto& o : list) {
        Ball& b = *o->GetComponent<Ball>();
        int k = b.IDBall;
        // Rows count from 1 at the bottom, so of 3, 4 and 5 only the 3 is expected from the bottom
        // maps.
        bool bottom = b.IDrow == 1;
        EXPECT_EQ(b.BallImage->sprite, bottom ? S().BallWaterDicbottom.at(k) : S().BallWaterDic.at(k)) << k;
        EXPECT_EQ(b.NumberText->color, bottom ? S().BallWaterColorbottom.at(k) : S().BallWaterColorDic.at(k))
            << k;
    }
    // If both maps held the same picture, the loop above would pass whichever one the balls used.
    EXPECT_NE(S().BallWaterDicbottom.at(3), S().BallWaterDic.at(3));
}

TEST_F(Styles, AnEmptyDecorationEntryHidesItsSlotAndKeepsItsPicture) {
    Apply(S(), Type::water);  // all five slots filled
    // Water's picture, kept for comparison: animal hides the slot through alpha alone and must
    // leave this sprite in place.
    SpriteRef before = S().Style[4]->sprite;
    ASSERT_TRUE(before);
    Apply(S(), Type::animal);  // its fifth entry is empty
    EXPECT_EQ(S().Style[4]->color.a, 0);
    EXPECT_EQ(S().Style[4]->sprite, before);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(S().Style[size_t(i)]->color, Color::White()) << i;
}

TEST_F(Styles, BadgesOfUnlockedItemsMarkTheCurrentStyle) {
    for (int i = 0; i < 5; ++i) {
        Object& o = NewObject("badge-" + std::to_string(i));
        S()._listEqiud.push_back(&o.AddComponent<Image>());
    }
    SpriteRef original = MakeSprite("locked", {10, 10}, [](int w, int h) { return Pixels{w, h, {}}; });
    // A picture of its own for the locked badge, so that any change a style makes to it would
    // show.
    S()._listEqiud[2]->sprite = original;
    S()._equid = MakeSprite("equid", {10, 10}, [](int w, int h) { return Pixels{w, h, {}}; });
    S()._unEqid = MakeSprite("unEqid", {10, 10}, [](int w, int h) { return Pixels{w, h, {}}; });
    Image* locked = S()._listEqiud[2];
    // Tells badges apart by address: all but the third count as unlocked.
    S().badgeItemUnlocked = [locked](const Image& b) { return &b != locked; };
    struct Case {
        Type type;
        int current;
    };
    // The badge order is not the order of Type: animal has badge 0, ballnumber 1, fruit 3 and
    // cream 4. Badge 2 is the locked one, and water is not tried.
    for (auto c :
         {Case{Type::cream, 4}, Case{Type::animal, 0}, Case{Type::ballnumber, 1}, Case{Type::fruit, 3}}) {
        SCOPED_TRACE(c.current);
        Apply(S(), c.type);
        for (int i = 0; i < 5; ++i) {
            const SpriteRef& shown = S()._listEqiud[size_t(i)]->sprite;
            // The current style's badge takes _unEqid and the other unlocked ones _equid, which is
            // easy to read the wrong way round.
            if (i == 2)
                EXPECT_EQ(shown, original);
            else
                EXPECT_EQ(shown, i == c.current ? S()._unEqid : S()._equid) << i;
        }
    }
}

// ---- the stored key ----

TEST_F(GameFixture, TheStoredKeyPicksTheStyleAtStart) {
    struct Case {
        const char* stored;  // null: nothing stored
        Type type;
        const char* after;
    };
    // Keys match exactly, case included. Nothing stored, an empty key or an unknown one gives
    // animal, and the store is then corrected to "meo".
    const Case cases[] = {{nullptr, Type::animal, "meo"},  {"", Type::animal, "meo"},
                          {"bogus", Type::animal, "meo"},  {"MEO", Type::animal, "meo"},
                          {"water", Type::water, "water"}, {"ballnumber", Type::ballnumber, "ballnumber"},
                          {"cho", Type::fruit, "cho"},     {"among", Type::cream, "among"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // The order matters: DeleteAll() also wipes the tutorial mark, so that is set again, and
        // the key must be stored before StartGame(), where it is read.
        Restart();
        rt().store().DeleteAll();
        MarkTutorialDone();
        if (c.stored) rt().store().SetString("style", c.stored);
        StartGame(0.1);
        ASSERT_TRUE(Stylecontroll::instance);
        EXPECT_EQ(S().type, c.type);
        EXPECT_EQ(rt().store().GetString("style"), c.after);
        // Shows that the style was applied to the board and not merely noted in type.
        EXPECT_EQ(Gamecontroll::instance->Colum[0]->GetComponent<Image>()->sprite,
                  Art::Column(StylesLayout::ArtStyle(c.type)));
    }
}

TEST_F(Styles, LoadThemmeFinishesTheDiamondCountAndReloadsInTheStoredStyle) {
    ASSERT_TRUE(DiamonManager::instance);
    float before = DiamonManager::instance->diamon();
    DiamonManager::instance->DiamonAdd(40);
    Wait(0.1);  // the count is under way
    int loads = rt().screens.loadCount();
    // Written straight to the store, so the running controller keeps its style until the new
    // screen reads the key.
    rt().store().SetString("style", "water");
    S().LoadThemme();
    EXPECT_FLOAT_EQ(rt().store().GetFloat("diamon"), before + 40);
    EXPECT_EQ(S().type, Type::animal) << "the style changes with the new screen, not before";
    // Gives the reload at most 300 frames, 5 seconds, and stops as soon as the load count moves;
    // the assertion below tells the two endings apart.
    for (int i = 0; i < 300 && rt().screens.loadCount() == loads; ++i)
        Wait(1.0 / 60);
    ASSERT_GT(rt().screens.loadCount(), loads);
    Wait(0.1);
    ASSERT_TRUE(Stylecontroll::instance);
    EXPECT_EQ(S().type, Type::water);
}

// ---- command line and script ----

TEST(StyleCommandLine, KnownKeysAreStoredAndOthersRefused) {
    for (const Art::StyleRow& row : Art::kStyles) {
        std::string key = row.key, err;
        auto cl = ParseCommandLine({"--headless", "--style", key}, &err);
        ASSERT_TRUE(cl) << err;
        EXPECT_EQ(cl->style, key);
    }
    // In turn: no value, an empty one, wrong case and an unknown key.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--style"}, {"--style", ""}, {"--style", "Water"}, {"--style", "fish"}}) {
        std::string err;
        EXPECT_FALSE(ParseCommandLine(bad, &err));
        EXPECT_NE(err.find("--style"), std::string::npos) << err;
    }
}

namespace {
using ExeRun = ExeResult;
ExeRun RunGame(const std::vector<std::string>& args, const std::string& cwd) {
    return RunExe(args, cwd);
}
// Keeps the last line that starts with a brace and skips other output. With no such line it
// returns a null value, so the callers' comparisons fail instead of the parser throwing.
nlohmann::json LastDump(const std::string& out) {
    std::istringstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '{') last = line;
    return last.empty() ? nlohmann::json() : nlohmann::json::parse(last);
}
}  // namespace

TEST(StyleExecutable, TheStyleOptionAndTheDumpAgree) {
    ASSERT_TRUE(std::getenv("TUMBLOO_TEST_BIN"));
    TempDir dir;
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the game opens it.
    std::ofstream(dir.File("s.txt")) << "set tut string tut\nwait 1\ndump\n";
    ExeRun r = RunGame(
        {"--headless", "--data-dir", dir.File("d"), "--style", "ballnumber", "--script", dir.File("s.txt")},
        dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    auto d = LastDump(r.out);
    EXPECT_EQ(d["style"], "ballnumber");
    // 3 is ballnumber's number in Type.
    EXPECT_EQ(d["type"], 3);
    EXPECT_EQ(RunGame({"--headless", "--style", "purple"}, dir.path()).code, 2);
}

// The screen scripts restore a board of 1..20 and a few larger values in each style.
TEST(StyleScreens, EachScriptRestoresItsBoardInItsStyle) {
    ASSERT_TRUE(std::getenv("TUMBLOO_TEST_BIN"));
    // Found beside this source file, so the source tree must still be at its build path when the
    // test runs.
    auto scripts = std::filesystem::path(__FILE__).parent_path() / "screens";
    const std::vector<std::vector<int>> board = {
        {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}, {16, 17, 18, 19, 20}, {21, 27, 33, 40, 57}};
    // t serves both as the row in kStyles and as the expected type, so the two orders must agree.
    for (int t = 0; t < Stylecontroll::kTypeCount; ++t) {
        std::string key = Art::kStyles[size_t(t)].key;
        SCOPED_TRACE(key);
        TempDir dir;
        ExeRun r = RunGame(
            {"--headless", "--data-dir", dir.File("d"), "--script", (scripts / (key + ".txt")).string()},
            dir.path());
        ASSERT_EQ(r.code, 0);
        auto d = LastDump(r.out);
        EXPECT_EQ(d["type"], t);
        EXPECT_EQ(d["columns"], nlohmann::json(board));
        // The game runs with the temporary directory as its working directory and leaves its
        // picture there. The size limit rules out an empty or cut-off file.
        EXPECT_GT(std::filesystem::file_size(dir.File(key + ".png")), 10000u);
    }
}
