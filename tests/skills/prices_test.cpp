// Prices, free uses and paid mode of skills 1 and 2 after free, paid and refused presses; what a
// new game and a resumed game keep; which buttons are shown before the tutorial unlocks them.
#include <gtest/gtest.h>

#include "skills_fixture.h"

namespace {
struct PriceCase {
    const char* name;
    int skill;
    // Stored before the press: spent flag text, paid mode, price (0: absent), balance.
    std::string spent;
    int paidMode;
    int price;
    float balance;
    // After it.
    bool acts;
    float balanceAfter;
    int badgeAfter;  // the number on the price badge
    int storedPriceAfter;
};
void PrintTo(const PriceCase& c, std::ostream* os) {
    *os << c.name;
}

class PaidPress : public SkillsFixture, public ::testing::WithParamInterface<PriceCase> {};

const char* SpentKey(int skill) {
    return skill == 1 ? "itemsp1" : "itemsp2";
}
const char* PaidKey(int skill) {
    return skill == 1 ? "skill1usediamon" : "skill2usediamon";
}
const char* PriceKey(int skill) {
    return skill == 1 ? "Item1diamonvalue" : "Item2diamonvalue";
}
}  // namespace

TEST_P(PaidPress, ChargesThePriceOrDoesNothing) {
    const PriceCase& c = GetParam();
    const Board board = {{9, 1, 2, 3}, {4, 5}};  // both skills take something here
    Lay(board);
    auto& store = rt().store();
    store.SetString(SpentKey(c.skill), c.spent);
    store.SetInt(PaidKey(c.skill), c.paidMode);
    if (c.price)
        store.SetInt(PriceKey(c.skill), c.price);
    else
        store.DeleteKey(PriceKey(c.skill));
    SetBalance(c.balance);
    Items().CheckItem();
    const long long writes = store.writeCount();

    Press(c.skill);
    if (!c.acts) {
        EXPECT_EQ(store.writeCount(), writes) << "a refused press changes nothing stored";
    }
    Wait(2.0);
    if (c.acts) {
        EXPECT_NE(Columns(), Five(board));
    } else {
        EXPECT_EQ(Columns(), Five(board)) << "no ball is removed for free";
    }
    EXPECT_FLOAT_EQ(Balance(), c.balanceAfter);
    auto badge = Skills()[std::to_string(c.skill)];
    EXPECT_EQ(badge["price"], c.badgeAfter);
    EXPECT_FALSE(badge["free"].get<bool>());
    EXPECT_EQ(store.GetInt(PriceKey(c.skill)), c.storedPriceAfter);
    if (c.acts) {
        EXPECT_EQ(store.GetString(SpentKey(c.skill)), "True");
        EXPECT_EQ(store.GetInt(PaidKey(c.skill)), c.balance == c.balanceAfter ? c.paidMode : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Skills, PaidPress,
    ::testing::Values(
        // First use: free even with no diamonds; the badge then shows the price of the next.
        PriceCase{"FirstUseIsFree", 1, "", 0, 150, 0, true, 0, 150, 150},
        PriceCase{"TooFewDiamondsIsRefused", 1, "True", 0, 150, 149, false, 149, 150, 150},
        PriceCase{"ExactlyThePriceIsChargedToZero", 1, "True", 0, 150, 150, true, 0, 225, 225},
        PriceCase{"PaidUsePaysAndRaisesThePrice", 1, "True", 1, 225, 400, true, 175, 300, 300},
        PriceCase{"Skill2PaysAndRaisesByAHundred", 2, "True", 1, 300, 500, true, 200, 400, 400},
        PriceCase{"Skill2RefusedOneShort", 2, "True", 1, 300, 299, false, 299, 300, 300},
        // Paid mode left on with the use not spent still charges, and refuses what it cannot charge.
        PriceCase{"PaidModeNotSpentCannotPay", 2, "False", 1, 200, 100, false, 100, 200, 200},
        PriceCase{"PaidModeNotSpentPays", 2, "False", 1, 200, 250, true, 50, 300, 300},
        // A store without prices (from before the skills) charges the base price, never nothing.
        PriceCase{"AbsentPriceIsTheBasePrice", 1, "True", 0, 0, 100, false, 100, 150, 0},
        PriceCase{"AbsentPricePaysTheBasePrice", 2, "True", 0, 0, 200, true, 0, 300, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkillsFixture, AFlagTextOtherThanTrueReadsAsNotSpent) {
    Lay({{9, 1, 2}});
    rt().store().SetString("itemsp1", "true");
    Items().CheckItem();
    EXPECT_TRUE(Skills()["1"]["free"].get<bool>());
    Press(1);
    Wait(2.0);
    EXPECT_EQ(Columns()[0], (std::vector<int>{9})) << "a free use, with no diamonds";
    EXPECT_EQ(rt().store().GetString("itemsp1"), "True");
}

TEST_F(SkillsFixture, ANewGameResetsPricesAndFlagsAndAResumedGameKeepsThem) {
    rt().store().SetInt("Item1diamonvalue", 150);
    rt().store().SetInt("Item2diamonvalue", 200);
    SetBalance(1000);
    Lay({{9, 1, 2, 3, 4}, {5, 6, 7}});
    Press(1);  // free
    Wait(1.5);
    Press(2);  // free
    Wait(1.5);
    Lay({{}, {1, 2, 3}});
    Press(1);  // paid: 150
    Wait(1.5);
    ASSERT_FLOAT_EQ(Balance(), 850);
    const auto before = Skills();
    EXPECT_EQ(before["1"]["price"], 225);
    EXPECT_EQ(before["2"]["price"], 200);

    // The app closed and opened again: the saved board comes back with the same prices and flags.
    DataControll::instance->FlushBoard();
    Restart();
    StartGame(4.0);
    ASSERT_TRUE(Itemcontroller::instance);
    EXPECT_EQ(Skills(), before);
    EXPECT_EQ(rt().store().GetInt("skill1usediamon"), 1);
    EXPECT_FALSE(Itemcontroller::instance->_addeditem3);

    // A new game: every skill free again at the base prices.
    G().Restart();
    Wait(1.0);
    ASSERT_TRUE(Itemcontroller::instance);
    auto fresh = Skills();
    for (const char* k : {"1", "2"}) {
        EXPECT_EQ(fresh[k]["price"], nullptr) << k;
        EXPECT_TRUE(fresh[k]["free"].get<bool>()) << k;
        EXPECT_TRUE(fresh[k]["interactable"].get<bool>()) << k;
    }
    EXPECT_FALSE(fresh["3"]["video"].get<bool>());
    EXPECT_TRUE(fresh["3"]["interactable"].get<bool>());
    EXPECT_EQ(rt().store().GetInt("Item1diamonvalue"), 150);
    EXPECT_EQ(rt().store().GetInt("Item2diamonvalue"), 200);
    EXPECT_EQ(rt().store().GetInt("skill1usediamon"), 0);
    EXPECT_EQ(rt().store().GetString("itemsp1"), "False");
}

// Which buttons a stored set of unlocks shows: each skill only once the tutorial has unlocked it.
TEST_F(GameFixture, SkillButtonsStayHiddenUntilUnlocked) {
    struct Case {
        std::vector<const char*> unlocked;
        bool shown[3];
    };
    const Case cases[] = {{{}, {false, false, false}},
                          {{"tut1skill"}, {true, false, false}},
                          {{"tut1skill", "tut2skill"}, {true, true, false}},
                          {{"tut1skill", "tut2skill", "tut3skill"}, {true, true, true}}};
    for (const Case& c : cases) {
        Restart();
        rt().store().DeleteAll();
        MarkTutorialDone();
        for (const char* key : c.unlocked)
            rt().store().SetInt(key, 1);
        StartGame(0.5);
        auto skills = Dump::State()["skills"];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(skills[std::to_string(k + 1)]["shown"].get<bool>(), c.shown[k])
                << "skill " << k + 1 << " with " << c.unlocked.size() << " unlocked";
    }
}

TEST_F(GameFixture, TheFirstLaunchSetsTheBasePrices) {
    StartGame(0.5);
    EXPECT_EQ(rt().store().GetInt("Item1diamonvalue"), 150);
    EXPECT_EQ(rt().store().GetInt("Item2diamonvalue"), 200);
}

TEST_F(SkillsFixture, APaidSkill1OnABoardOfSingleBallsTakesItsBallForNothing) {
    Lay({{}, {4}, {9}, {3}});
    rt().store().SetString("itemsp1", "True");
    rt().store().SetInt("skill1usediamon", 1);
    rt().store().SetInt("Item1diamonvalue", 225);
    SetBalance(400);
    Items().CheckItem();
    Press(1);
    Wait(2.0);
    EXPECT_EQ(Columns(), Five({{}, {}, {9}, {3}})) << "the tallest column's one ball goes";
    // A column of one ball is no tallest column worth a price.
    EXPECT_FLOAT_EQ(Balance(), 400);
    EXPECT_EQ(rt().store().GetInt("Item1diamonvalue"), 225);
    EXPECT_EQ(Skills()["1"]["price"], 225);
    EXPECT_EQ(rt().store().GetString("itemsp1"), "True");
}
