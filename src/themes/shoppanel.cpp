#include "themes/shoppanel.h"

Ref<ShopPanel> ShopPanel::intance;

void ShopPanel::Awake() {
    if (intance) {
        Destroy(gameObject());
        return;
    }
    intance = this;
}
