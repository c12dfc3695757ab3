#include "themes/shoppanel.h"

#include "board/boardevents.h"

Ref<ShopPanel> ShopPanel::instance;

void ShopPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.shopOpen.Add(*this, [this] { return inactive; });
    // Every paid-out rewarded video counts towards the video themes.
    ev.rewardedVideoPaid.Connect(*this, [this] {
        if (watchvideovalue() <= 4) watchvideovalue(watchvideovalue() + 1);
    });
}
