#include "skills/itemcontroller.h"

#include "board/boardevents.h"

Ref<Itemcontroller> Itemcontroller::instance;

void Itemcontroller::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.firstLaunch.Connect(*this, [this] {
        Item1diamonvalue(150);
        Item2diamonvalue(200);
    });
    ev.restarting.Connect(*this, [this] { ResetItem(); });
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
