// The window's clipboard (SDL's), for the share panel's copy button.
#pragma once

#include <string>

// False when there is no window system to hold it.
bool SdlSetClipboardText(const std::string& text);
