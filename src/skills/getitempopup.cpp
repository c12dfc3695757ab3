#include "skills/getitempopup.h"

#include "board/boardevents.h"
#include "board/gamecontroll.h"

Ref<GetItemPopup> GetItemPopup::instance;

void GetItemPopup::Awake() {
    // The layout builds it hidden; it shows only when opened.
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents::Get().itemOfferShown.Add(*this, [this] { return Shown(); });
}

void GetItemPopup::Open() {
    if (Gamecontroll::instance) Gamecontroll::instance->Pause(false);
    gameObject().SetActive(true);
    RestartAnimation("getitempopup");
}

void GetItemPopup::Close() {
    PlayAnimationBackwards("getitempopup");
    // Gone first: the countdown it holds may go on only once it is not shown.
    gameObject().SetActive(false);
    if (Gamecontroll::instance) {
        Gamecontroll::instance->Pause(true);
        Gamecontroll::instance->_islostpause = false;
    }
}
