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

    void Awake() override;
};
