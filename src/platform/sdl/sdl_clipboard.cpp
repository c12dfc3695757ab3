/*
 * Copies text to the system clipboard through SDL, refusing before video starts and logging SDL's
 * error on failure.
 */
#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

#include "platform/log.h"

bool SdlSetClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        LogWarning(std::string("clipboard: ") + SDL_GetError());
        return false;
    }
    return true;
}
