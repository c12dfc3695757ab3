#include "player/diamonmanager.h"

#include <cmath>

Ref<DiamonManager> DiamonManager::intance;

void DiamonManager::Awake() {
    if (intance) {
        Destroy(gameObject());
        return;
    }
    intance = this;
}

void DiamonManager::Start() { Refresh(); }

void DiamonManager::DiamonAdd(float amount) {
    diamon(diamon() + amount);
    Refresh();
}

void DiamonManager::Refresh() {
    if (diamonText) diamonText->text = std::to_string(static_cast<long long>(std::floor(diamon())));
}
