// The shop panel (its view comes with the shop).
//
// Dump panels: shop.
#include "layout/units.h"
#include "platform/dumpregistry.h"
#include "themes/shoppanel.h"

namespace Layout {
void BuildShop(PlayScreen& s) {
    NewObject("ShopPanel", s.modal).AddComponent<ShopPanel>();
    Dump::AddPanel("shop", [] { return ShopPanel::instance && ShopPanel::instance->inactive; });
}
}  // namespace Layout
