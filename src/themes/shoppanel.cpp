#include "themes/shoppanel.h"

Ref<ShopPanel> ShopPanel::intance;

void ShopPanel::Awake() {
    if (!ClaimSingleInstance(intance, *this)) return;
}
