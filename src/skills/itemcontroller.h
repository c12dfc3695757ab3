// The skill controller: the three skill buttons with their badges, prices and free uses, the three
// skills themselves and the removal effect they share.
//
// Skill 1 empties the tallest column, skill 2 takes the top two balls off every column, skill 3
// leaves only the bottom ball of every column; the highest ball on the board always survives. The
// first use of each is free in every game. After that skills 1 and 2 cost diamonds (their price
// rises with every paid use) and skill 3 is granted once more per game by a rewarded video.
//
// A use is one step for the board: the doomed balls leave their columns and the survivors are
// renumbered in the frame of the press, so the saved board holds all of them or none. Only their
// picture lingers, fading and stretching for 1.2 s before they go back to the pool.
//
// A press while the board is not at rest (a deal, a lifted or moving ball, a merge, a restore, an
// earlier removal still playing) or while something covers it (an advertisement, a panel) is
// ignored: nothing is charged or spent, and a lifted ball stays in the player's hand.
#pragma once

#include <vector>

#include "platform/runtime.h"

class Columcontroll;

class Itemcontroller : public Component {
  public:
    static Ref<Itemcontroller> instance;

    static constexpr int kPrice1 = 150, kStep1 = 75;
    static constexpr int kPrice2 = 200, kStep2 = 100;
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kStretchSeconds = 0.2f;

    // The buttons. Skills 1 and 2: child 1 is the price badge (its first text shows the price),
    // child 2 the free badge. Skill 3: child 1 is the video badge.
    Object* Item1BTN = nullptr;
    Object* Item2BTN = nullptr;
    Object* Item3BTN = nullptr;
    // What doomed balls turn to before they go.
    Color Ballcolor = Color(1, 0.2f, 0.4f, 1);
    // Skill 3 was granted by a video in this game (not stored: a resumed game may be granted again).
    bool _addeditem3 = false;

    int Item1diamonvalue() const { return Prefs::GetInt("Item1diamonvalue"); }
    void Item1diamonvalue(int v) { Prefs::SetInt("Item1diamonvalue", v); }
    int Item2diamonvalue() const { return Prefs::GetInt("Item2diamonvalue"); }
    void Item2diamonvalue(int v) { Prefs::SetInt("Item2diamonvalue", v); }

    // "True" / "False" texts: only "True" exactly reads as true.
    static bool TextFlag(const char* key) { return Prefs::GetString(key) == "True"; }
    static void TextFlag(const char* key, bool v) { Prefs::SetString(key, v ? "True" : "False"); }
    // Integers 1 / 0: only 1 reads as true.
    static bool IntFlag(const char* key) { return Prefs::GetInt(key) == 1; }
    static void IntFlag(const char* key, bool v) { Prefs::SetInt(key, v ? 1 : 0); }

    bool _Item1used() const { return TextFlag("itemsp1"); }
    void _Item1used(bool v) { TextFlag("itemsp1", v); }
    bool _Item2used() const { return TextFlag("itemsp2"); }
    void _Item2used(bool v) { TextFlag("itemsp2", v); }
    bool _Item3used() const { return TextFlag("itemsp3"); }
    void _Item3used(bool v) { TextFlag("itemsp3", v); }
    bool _Skill1useDiamon() const { return IntFlag("skill1usediamon"); }
    void _Skill1useDiamon(bool v) { IntFlag("skill1usediamon", v); }
    bool _Skill2useDiamon() const { return IntFlag("skill2usediamon"); }
    void _Skill2useDiamon(bool v) { IntFlag("skill2usediamon", v); }

    // Unlocked by the tutorial as the player first reaches 10, 15 and 20 ("tut1skill" .. "tut3skill").
    static bool Unlocked(int skill);

    void Awake() override;
    void Start() override;

    // The three buttons.
    void Item1();
    void Item2();
    void Item3();
    // The offer popup's video button: a watched video grants skill 3 once more and uses it at once.
    void AddSkill3();
    // Refreshes the buttons' badges and skill 3's button from the stored flags and prices.
    void CheckItem();
    // The tutorial's unlock of skill 3: it starts spent, so its first press offers the video.
    void CheckItem3();
    // A new game: prices back to 150 and 200, every skill free again.
    void ResetItem();

    // What a paid use of skill 1 or 2 costs now: the stored price, never below the base price.
    int Price(int skill) const;
    // Whether the next use of skill 1 or 2 is free or the balance covers its price.
    bool CanPay(int skill) const;
    // Whether a press would act now: the board at rest and nothing covering it.
    bool Ready() const;
    // A ball whose removal effect is playing: out of every column, on its way back to the pool.
    bool Removing(const Object& ball) const;

  private:
    // The balls a use takes away, with the ball that survives (nothing doomed: the use does nothing).
    struct Plan {
        std::vector<Ref<Object>> doomed;
        bool hang = false;    // colliders off and out of the simulation while they fade
        bool charged = true;  // a paid use is charged (skill 1 only when it empties two balls or more)
    };
    struct PaidSkill;
    static const PaidSkill kSkill1, kSkill2;

    bool AtRest() const;
    bool Covered() const;
    Plan PlanSkill1() const;
    // Skill 2 (the top two of every column) or skill 3 (all but the bottom ball).
    Plan PlanAbove(bool onlyBottom) const;
    // The next use of skill 1 or 2 is charged.
    static bool Pays(const PaidSkill& skill);
    // Charges a paid use its price and raises it (the caller checked CanPay); a free use costs nothing.
    void Pay(const PaidSkill& skill);
    void UsePaid(const PaidSkill& skill, const Plan& plan);
    void UseItem3();
    // Takes the doomed balls out of their columns, renumbers what is left and starts the effect.
    void Apply(const Plan& plan);
    Routine RemoveIE(std::vector<Ref<Object>> balls, bool hang);
    bool Mine(const Object& ball) const;
    bool RemovedBallsStanding() const;
    void ShowUnlocked();

    std::vector<std::vector<Ref<Object>>> removals_;  // one per effect still playing
};
