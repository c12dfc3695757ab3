#include "skills/getitempopup.h"

#include "board/gamecontroll.h"

Ref<GetItemPopup> GetItemPopup::instance;

void GetItemPopup::Awake() {
    // The layout builds it hidden; it shows only when opened.
    ClaimSingleInstance(instance, *this);
}

void GetItemPopup::Open() {
    if (Gamecontroll::instance) Gamecontroll::instance->Pause(false);
    gameObject().SetActive(true);
    RestartAnimation("getitempopup");
}

void GetItemPopup::Close() {
    if (Gamecontroll::instance) {
        Gamecontroll::instance->Pause(true);
        Gamecontroll::instance->_islostpause = false;
    }
    PlayAnimationBackwards("getitempopup");
    gameObject().SetActive(false);
}
