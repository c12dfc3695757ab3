#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <functional>

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    bool videoStarted = false;
    bool paused = false;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    // A left press passed on to the game and not released yet.
    bool mouseDown = false;
    // SDL still counts the left button held after a release it never saw, and drops the next press.
    bool pressLost = false;
    std::function<uint32_t()> buttons = [] { return SDL_GetGlobalMouseState(nullptr, nullptr); };
};

namespace {
Key TranslateKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_KP_ENTER:
            return Key::KeypadEnter;
        case SDLK_a:
            return Key::A;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // Android's back button
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_F1:
            return Key::F1;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_RETURN:
            return Key::Return;
        default:
            return Key::Other;
    }
}
}  // namespace

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}
SdlWindow::~SdlWindow() {
    Close();
}

bool SdlWindow::Open(int w, int h, std::string title, std::string* error) {
    if (impl_->window) return true;
    // Touch arrives as finger events; mouse input must not come back as fake touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("SDL video could not start: ") + SDL_GetError();
        return false;
    }
    impl_->videoStarted = true;
    impl_->window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, w),
                         std::max(1, h), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl_->window) {
        if (error) *error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
        Close();
        return false;
    }
    impl_->renderer = SdlRenderer::CreateForWindow(*this, error);
    if (!impl_->renderer) {
        Close();
        return false;
    }
    return true;
}

bool SdlWindow::isOpen() const {
    return impl_->window != nullptr;
}

void SdlWindow::Close() {
    impl_->renderer.reset();  // before its window
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    impl_->window = nullptr;
    if (impl_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    impl_->videoStarted = false;
}

void* SdlWindow::handle() const {
    return impl_->window;
}
SdlRenderer* SdlWindow::renderer() const {
    return impl_->renderer.get();
}

WindowSize SdlWindow::Size() const {
    WindowSize s;
    if (impl_->window) SDL_GetWindowSize(impl_->window, &s.w, &s.h);
    return s;
}

void SdlWindow::SetTitle(const std::string& title) {
    if (impl_->window) SDL_SetWindowTitle(impl_->window, title.c_str());
}

void SdlWindow::SetButtonQuery(std::function<uint32_t()> buttons) {
    impl_->buttons = std::move(buttons);
}

void SdlWindow::PollEvents(std::vector<InputEvent>& out) {
    if (!impl_->videoStarted) return;
    auto pointer = [&](InputEvent::Type type, float x, float y) {
        InputEvent e{};
        e.type = type;
        e.pixel = {x, y};
        out.push_back(e);
    };
    auto simple = [&](InputEvent::Type type) {
        InputEvent e{};
        e.type = type;
        out.push_back(e);
    };
    // Pause and resume only on a change, however many of the platform's signals arrive.
    auto pause = [&](bool p) {
        if (impl_->paused == p) return;
        impl_->paused = p;
        simple(p ? InputEvent::Type::Pause : InputEvent::Type::Resume);
    };
    const WindowSize size = Size();
    bool back = false;  // the window came back: a release may have been lost while it was away
    SDL_Event ev;
    auto handle = [&] {
        switch (ev.type) {
            case SDL_MOUSEBUTTONDOWN:
                // Touches also arrive as finger events; skip their mouse copies. The game has one
                // pointer: while a finger holds it, the mouse's press is not taken.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT ||
                    impl_->fingerDown)
                    break;
                impl_->mouseDown = true;
                impl_->pressLost = false;
                pointer(InputEvent::Type::PointerDown, static_cast<float>(ev.button.x),
                        static_cast<float>(ev.button.y));
                break;
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                const float x = static_cast<float>(ev.button.x), y = static_cast<float>(ev.button.y);
                if (impl_->fingerDown) {
                    impl_->pressLost = false;  // a click made while a finger held the pointer
                    break;
                }
                if (impl_->pressLost) {
                    // SDL swallowed this click's press: the click is played where it ended.
                    impl_->pressLost = false;
                    pointer(InputEvent::Type::PointerDown, x, y);
                } else if (!impl_->mouseDown) {
                    break;  // the release of a press given up earlier
                }
                impl_->mouseDown = false;
                pointer(InputEvent::Type::PointerUp, x, y);
                break;
            }
            case SDL_MOUSEMOTION:
                // Drags only, as on a touch screen.
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !(ev.motion.state & SDL_BUTTON_LMASK) ||
                    impl_->fingerDown)
                    break;
                pointer(InputEvent::Type::PointerMove, static_cast<float>(ev.motion.x),
                        static_cast<float>(ev.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // The first finger down is the pointer until it lifts; others, and any while the
                // mouse holds the pointer, are ignored.
                const bool down = ev.type == SDL_FINGERDOWN;
                if (down && !impl_->fingerDown && !impl_->mouseDown) {
                    impl_->fingerDown = true;
                    impl_->finger = ev.tfinger.fingerId;
                } else if (!impl_->fingerDown || ev.tfinger.fingerId != impl_->finger || down) {
                    break;
                }
                if (ev.type == SDL_FINGERUP) impl_->fingerDown = false;
                const auto type = down                      ? InputEvent::Type::PointerDown
                                  : ev.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                            : InputEvent::Type::PointerMove;
                pointer(type, ev.tfinger.x * static_cast<float>(size.w),
                        ev.tfinger.y * static_cast<float>(size.h));
                break;
            }
            case SDL_TEXTINPUT: {
                InputEvent e{};
                e.type = InputEvent::Type::Text;
                e.text = ev.text.text;
                out.push_back(e);
                break;
            }
            case SDL_KEYDOWN:
                // Held Backspace repeats, as in any text field; other keys act once per press.
                if (ev.key.repeat && ev.key.keysym.sym != SDLK_BACKSPACE) break;
                {
                    InputEvent e{};
                    e.type = InputEvent::Type::Key;
                    e.key = TranslateKey(ev.key.keysym.sym);
                    out.push_back(e);
                }
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        InputEvent e{};
                        e.type = InputEvent::Type::Resize;
                        e.width = ev.window.data1;
                        e.height = ev.window.data2;
                        out.push_back(e);
                        break;
                    }
                    case SDL_WINDOWEVENT_MINIMIZED:
                        pause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        pause(false);
                        back = true;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        back = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                pause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                pause(false);
                back = true;
                break;
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                simple(InputEvent::Type::Quit);
                break;
            default:
                break;
        }
    };
    while (SDL_PollEvent(&ev))
        handle();
    if (!back || !impl_->mouseDown) return;
    // A window hidden or minimised with the button held loses its release (the system's grab ends
    // with it). Asked after the queue is empty, and the queue emptied again, so a release that did
    // arrive is not taken for a lost one.
    const uint32_t held = impl_->buttons();
    while (SDL_PollEvent(&ev))
        handle();
    if (!impl_->mouseDown || (held & SDL_BUTTON_LMASK)) return;
    // The press ends away from every control, with no click; SDL, which still counts the button
    // down, will swallow the next press.
    impl_->mouseDown = false;
    impl_->pressLost = true;
    pointer(InputEvent::Type::PointerUp, 0, 0);
    out.back().canvas = Vec2{kNowhere, kNowhere};
}
