// The skill controller: prices and availability of the three skills.
#pragma once

#include "platform/runtime.h"

class Itemcontroller : public Component {
  public:
    static Ref<Itemcontroller> instance;

    int Item1diamonvalue() const { return Prefs::GetInt("Item1diamonvalue"); }
    void Item1diamonvalue(int v) { Prefs::SetInt("Item1diamonvalue", v); }
    int Item2diamonvalue() const { return Prefs::GetInt("Item2diamonvalue"); }
    void Item2diamonvalue(int v) { Prefs::SetInt("Item2diamonvalue", v); }

    bool _Item1used() const { return Prefs::GetString("itemsp1") == "True"; }
    void _Item1used(bool v) { Prefs::SetString("itemsp1", v ? "True" : "False"); }
    bool _Item2used() const { return Prefs::GetString("itemsp2") == "True"; }
    void _Item2used(bool v) { Prefs::SetString("itemsp2", v ? "True" : "False"); }
    bool _Item3used() const { return Prefs::GetString("itemsp3") == "True"; }
    void _Item3used(bool v) { Prefs::SetString("itemsp3", v ? "True" : "False"); }
    bool _Skill1useDiamon() const { return Prefs::GetInt("skill1usediamon") == 1; }
    void _Skill1useDiamon(bool v) { Prefs::SetInt("skill1usediamon", v ? 1 : 0); }
    bool _Skill2useDiamon() const { return Prefs::GetInt("skill2usediamon") == 1; }
    void _Skill2useDiamon(bool v) { Prefs::SetInt("skill2usediamon", v ? 1 : 0); }
    bool _addeditem3 = false;

    void Awake() override;
    // A new game: prices back to 150 and 200, every skill free again.
    void ResetItem();
};
