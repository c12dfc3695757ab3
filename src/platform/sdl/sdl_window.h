// A resizable, high-DPI aware SDL window, its input translated to InputEvents, and the renderer
// drawing on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/sdl/sdl_renderer.h"

struct WindowSize {
    int w = 0, h = 0;
};

class SdlWindow {
  public:
    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Open(int w, int h, std::string title, std::string* error);
    bool Open(std::string title, std::string* error) { return Open(540, 960, std::move(title), error); }
    bool isOpen() const;
    void Close();

    // Appends the events that arrived since the last call. Pointer positions are in logical
    // window pixels, the space of Size() and of the DrawList's view.
    void PollEvents(std::vector<InputEvent>& out);
    // Where the release of a lost press is given, in canvas units: far from every control, and a
    // number a replay log still takes.
    static constexpr float kNowhere = -50000;
    // The buttons really held now (SDL_BUTTON masks); SDL_GetGlobalMouseState unless replaced (tests).
    void SetButtonQuery(std::function<uint32_t()> buttons);
    WindowSize Size() const;
    void SetTitle(const std::string& title);
    // Null until Open succeeds.
    SdlRenderer* renderer() const;

  private:
    friend class SdlRenderer;
    void* handle() const;  // the SDL_Window
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
