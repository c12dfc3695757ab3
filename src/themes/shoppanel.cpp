#include "themes/shoppanel.h"

Ref<ShopPanel> ShopPanel::instance;

void ShopPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
}
