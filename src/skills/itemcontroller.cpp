#include "skills/itemcontroller.h"

Ref<Itemcontroller> Itemcontroller::instance;

void Itemcontroller::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
}

void Itemcontroller::ResetItem() {
    _Skill1useDiamon(false);
    _Skill2useDiamon(false);
    Item1diamonvalue(150);
    Item2diamonvalue(200);
    _addeditem3 = false;
    _Item1used(false);
    _Item2used(false);
    _Item3used(false);
}
