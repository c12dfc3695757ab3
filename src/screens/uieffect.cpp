#include "screens/uieffect.h"

#include "board/objectpooler.h"
#include "platform/particles.h"

Ref<UIEffect> UIEffect::intance;

void UIEffect::Awake() {
    if (intance) {
        Destroy(gameObject());
        return;
    }
    intance = this;
}

void UIEffect::SpawnCoinObj() {
    ++spawned;
    if (!ObjectPooler::Instance) return;
    ObjectPooler::Instance->SpawnFromPool("diamonimage", gameObject().position(), {});
}
