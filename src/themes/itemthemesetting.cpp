/*
 * Opens the button of an unlocked style; hiding the lock mark also ends the check in Update.
 */
#include "themes/itemthemesetting.h"

void ItemThemeSetting::CheckItem() {
    if (!_unlocked()) return;
    if (Lockimage) Lockimage->SetActive(false);
    if (auto* b = gameObject().GetComponent<Button>()) b->interactable = true;
}
