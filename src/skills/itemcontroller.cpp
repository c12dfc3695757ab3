#include "skills/itemcontroller.h"

Ref<Itemcontroller> Itemcontroller::instance;

void Itemcontroller::Awake() {
    if (instance) {
        Destroy(gameObject());
        return;
    }
    instance = this;
}
