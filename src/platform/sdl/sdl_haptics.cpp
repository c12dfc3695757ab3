/*
 * Plays rumble on one held device, a game controller by preference or else a haptic device. Both
 * Available and Rumble go through Find, which starts SDL's subsystems on first use, drops a
 * detached controller and searches only when nothing is held. A failed rumble releases the device,
 * so the following call searches afresh.
 */
#include "platform/sdl/sdl_haptics.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "platform/log.h"

namespace {
// SDL may return a null name, and building a std::string from null is undefined.
std::string Named(const char* name) {
    return name ? name : "(no name)";
}
}  // namespace

struct SdlHaptics::Impl {
    bool started = false;
    bool tried = false;
    SDL_GameController* pad = nullptr;
    SDL_Haptic* haptic = nullptr;

    bool Start() {
        // One attempt only: a failed start is logged once and its result repeated afterwards.
        if (tried) return started;
        tried = true;
        started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0;
        if (!started)
            LogWarning(std::string("vibration: SDL could not start its devices: ") + SDL_GetError());
        return started;
    }

    void Release() {
        // Find holds at most one of the two; clearing both pointers keeps a second call from
        // closing a device twice.
        if (pad) SDL_GameControllerClose(pad);
        if (haptic) SDL_HapticClose(haptic);
        pad = nullptr;
        haptic = nullptr;
    }

    // Lets go of a device that is gone, then looks for one when none is held.
    bool Find() {
        if (!Start()) return false;
        if (pad && !SDL_GameControllerGetAttached(pad)) Release();
        if (pad || haptic) return true;
        SDL_GameControllerUpdate();
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (c && SDL_GameControllerHasRumble(c)) {
                pad = c;
                LogInfo(std::string("vibration: rumble of ") + Named(SDL_GameControllerName(c)));
                return true;
            }
            if (c) SDL_GameControllerClose(c);
        }
        // Reached only when no controller that can rumble was found.
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic = h;
                LogInfo(std::string("vibration: haptic device ") + Named(SDL_HapticName(i)));
                return true;
            }
            if (h) SDL_HapticClose(h);
        }
        return false;
    }
};

SdlHaptics::SdlHaptics() : impl_(std::make_unique<Impl>()) {}

SdlHaptics::~SdlHaptics() {
    // Devices are closed before the subsystems they belong to shut down.
    impl_->Release();
    if (impl_->started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

bool SdlHaptics::Available() {
    return impl_->Find();
}

bool SdlHaptics::Rumble(float strength, int milliseconds) {
    if (!impl_->Find()) return false;
    strength = std::clamp(strength, 0.0f, 1.0f);
    Uint32 ms = static_cast<Uint32>(std::max(milliseconds, 0));
    if (impl_->pad) {
        // The cast truncates: 0.5 gives 32767, and 1 gives the full 65535, sent to both motors.
        Uint16 level = static_cast<Uint16>(strength * 0xFFFF);
        if (SDL_GameControllerRumble(impl_->pad, level, level, ms) == 0) return true;
        impl_->Release();  // it stopped answering; the next buzz looks again
        return false;
    }
    if (SDL_HapticRumblePlay(impl_->haptic, strength, ms) == 0) return true;
    impl_->Release();
    return false;
}
