/*
 * Hand-made SDL events go through SDL's own queue into an SdlWindow, and the tests compare the
 * InputEvents that come back by type, position, key, text or size. Small builders fill in one
 * SDL_Event each, and the fixture pushes a batch and polls the window once for the translated
 * result. Larger tests are tables of cases that run against the same window, so a pointer still
 * held or a pause still pending after one case would change the result of the next.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A window on SDL's dummy video driver: no display needed; events are pushed by hand.
class SdlWindowTest : public ::testing::Test {
  protected:
    // The variable has to be set before Open, because SDL picks its video driver when video
    // starts. The final 1 replaces a driver already named in the environment. If Open fails, the
    // fatal assertion here keeps the test body from running on an unopened window.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(window.Open(540, 960, "test", &error)) << error;
        // Tests compare exact event counts, so a creation event left in the queue would be counted
        // in the first batch.
        std::vector<InputEvent> startup;
        window.PollEvents(startup);  // whatever the driver sends on creation
    }
    // Pushes the whole batch before a single poll, so the window meets the events in order and
    // within one PollEvents call. Tests that need two polls call this twice.
    std::vector<InputEvent> Deliver(const std::vector<SDL_Event>& events) {
        // Each event is copied because SDL_PushEvent takes a non-const pointer. SDL copies it
        // again into its queue, so the local may go at the end of each turn.
        for (SDL_Event e : events)
            SDL_PushEvent(&e);
        std::vector<InputEvent> out;
        window.PollEvents(out);
        return out;
    }
    // googletest builds a new fixture for each TEST_F, so window state carries over between the
    // cases of one table but not between tests.
    SdlWindow window;
};

// The `which` value tells a real mouse from SDL's imitation of one: SDL_TOUCH_MOUSEID marks a
// mouse event made from a touch.
SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// `state` is a mask of the buttons held during the motion, so pass SDL_BUTTON_LMASK, not the
// button number SDL_BUTTON_LEFT. Zero means hovering.
SDL_Event Motion(int x, int y, Uint32 state, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    e.motion.which = which;
    return e;
}
// Touch positions are fractions of the window from 0 to 1, unlike the pixel positions of the mouse
// builders.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// `a` and `b` carry the new width and height for a size change; the other window events used here
// leave them at zero.
SDL_Event Window(Uint8 event, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}
SDL_Event Plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}
SDL_Event KeyDown(SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

using T = InputEvent::Type;

TEST_F(SdlWindowTest, OpensAtTheLogicalSizeWithARenderer) {
    EXPECT_EQ(window.Size().w, 540);
    EXPECT_EQ(window.Size().h, 960);
    // Fatal on null, since the renderer is dereferenced just below.
    ASSERT_NE(window.renderer(), nullptr);
    DrawList list;
    window.renderer()->Present(list);  // must not need a real display
    window.SetTitle("renamed");
    EXPECT_EQ(window.Size().w, 540);
}

TEST_F(SdlWindowTest, PointerEvents) {
    struct Expected {
        T type;
        float x, y;
    };
    // An empty `out` means the input must produce nothing. Touch rows follow from the 540 by 960
    // window: (0.5, 0.25) becomes 540 * 0.5 = 270 and 960 * 0.25 = 240.
    struct Case {
        const char* name;
        std::vector<SDL_Event> in;
        std::vector<Expected> out;
    } cases[] = {
        {"left press and release",
         {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Button(SDL_MOUSEBUTTONUP, 12, 22)},
         {{T::PointerDown, 10, 20}, {T::PointerUp, 12, 22}}},
        {"other buttons", {Button(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT)}, {}},
        {"mouse copies of touches",
         {Button(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
         {}},
        {"drag moves", {Motion(30, 40, SDL_BUTTON_LMASK)}, {{T::PointerMove, 30, 40}}},
        {"hover is not a move", {Motion(30, 40, 0)}, {}},
        {"touch in window pixels",
         {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Finger(SDL_FINGERMOTION, 7, 0.1f, 0.5f),
          Finger(SDL_FINGERUP, 7, 0.1f, 1.0f)},
         {{T::PointerDown, 270, 240}, {T::PointerMove, 54, 480}, {T::PointerUp, 54, 960}}},
        {"second finger ignored",
         {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f),
          Finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f), Finger(SDL_FINGERUP, 2, 0.2f, 0.2f),
          Finger(SDL_FINGERUP, 1, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 2, 0, 0)},
         {{T::PointerDown, 270, 480}, {T::PointerUp, 270, 480}, {T::PointerDown, 0, 0}}},
        // The game has one pointer: a second press would take it from the first, whose control
        // never heard its release (a button left shrunk, a dragged strip left between two items).
        {"the mouse while a finger holds the pointer",
         {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Button(SDL_MOUSEBUTTONDOWN, 10, 20),
          Motion(30, 40, SDL_BUTTON_LMASK), Button(SDL_MOUSEBUTTONUP, 30, 40),
          Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)},
         {{T::PointerDown, 270, 480}, {T::PointerUp, 270, 480}}},
        {"a finger while the mouse holds the pointer",
         {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f),
          Finger(SDL_FINGERMOTION, 3, 0.6f, 0.6f), Finger(SDL_FINGERUP, 3, 0.6f, 0.6f),
          Button(SDL_MOUSEBUTTONUP, 12, 22), Finger(SDL_FINGERDOWN, 4, 0, 0)},
         {{T::PointerDown, 10, 20}, {T::PointerUp, 12, 22}, {T::PointerDown, 0, 0}}},
    };
    for (const Case& c : cases) {
        const auto got = Deliver(c.in);
        // Fatal on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.out[i].type) << c.name << " #" << i;
            EXPECT_FLOAT_EQ(got[i].pixel.x, c.out[i].x) << c.name << " #" << i;
            EXPECT_FLOAT_EQ(got[i].pixel.y, c.out[i].y) << c.name << " #" << i;
        }
        // Two cases end with a new press, by finger 2 and by finger 4, to show that the pointer is
        // free again. Left down, finger 2 would still own the pointer and the next case's finger 1
        // would be ignored.
        Deliver({Finger(SDL_FINGERUP, 2, 0, 0),
                 Finger(SDL_FINGERUP, 4, 0, 0)});  // lift any finger a case left down
    }
}

TEST_F(SdlWindowTest, Keys) {
    // Escape and the Back key share one result, and SDLK_b shows that a key without its own entry
    // is still reported, as Key::Other.
    struct Case {
        SDL_Keycode sdl;
        Key key;
    } cases[] = {{SDLK_KP_ENTER, Key::KeypadEnter}, {SDLK_a, Key::A},         {SDLK_ESCAPE, Key::Escape},
                 {SDLK_AC_BACK, Key::Escape},       {SDLK_SPACE, Key::Space}, {SDLK_F1, Key::F1},
                 {SDLK_RETURN, Key::Return},        {SDLK_b, Key::Other}};
    for (const Case& c : cases) {
        const auto got = Deliver({KeyDown(c.sdl), KeyDown(c.sdl, 1)});  // the auto-repeat is dropped
        ASSERT_EQ(got.size(), 1u) << c.sdl;
        EXPECT_EQ(got[0].type, T::Key);
        EXPECT_EQ(got[0].key, c.key) << c.sdl;
    }
}

TEST_F(SdlWindowTest, TypedTextAndAHeldBackspaceReachTheGame) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array, so the copy is bounded by its size and always terminated.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Zoë");
    const auto got = Deliver({text, KeyDown(SDLK_BACKSPACE), KeyDown(SDLK_BACKSPACE, 1)});
    // Text, first press and repeat: Backspace is exempt from the repeat filter that the Keys test
    // checks.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, T::Text);
    EXPECT_EQ(got[0].text, "Zoë");
    EXPECT_EQ(got[2].key, Key::Backspace) << "a held Backspace repeats, as in any text field";
}

TEST_F(SdlWindowTest, WindowAndAppEvents) {
    // Only types are compared. Going to the background and then being minimised gives one Pause,
    // so both routes must share one paused state. Each pausing case also resumes, leaving the
    // window running for the next.
    struct Case {
        const char* name;
        std::vector<SDL_Event> in;
        std::vector<T> out;
    } cases[] = {
        {"minimise pauses once, restore resumes",
         {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_MINIMIZED),
          Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_RESTORED)},
         {T::Pause, T::Resume}},
        {"focus does not pause",
         {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {}},
        {"background and foreground",
         {Plain(SDL_APP_WILLENTERBACKGROUND), Window(SDL_WINDOWEVENT_MINIMIZED),
          Plain(SDL_APP_DIDENTERFOREGROUND)},
         {T::Pause, T::Resume}},
        {"quit", {Plain(SDL_QUIT)}, {T::Quit}},
    };
    for (const Case& c : cases) {
        const auto got = Deliver(c.in);
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].type, c.out[i]) << c.name << " #" << i;
    }
}

TEST_F(SdlWindowTest, APressWhoseReleaseWasLostWhileTheWindowWasAwayEndsWithoutAClick) {
    // Minimised or hidden with the button held, the window never hears the release; SDL, which
    // still counts the button down, then drops the next press and sends only its motion and release.
    struct Expected {
        // Pause and Resume rows keep the zero position, which is not compared.
        T type;
        float x = 0, y = 0;
    };
    // In a row, this value also tells the check below to read the canvas position instead of the
    // pixel one.
    constexpr float kOff = SdlWindow::kNowhere;
    // In the first row five SDL events become seven: the lost press gets a PointerUp when the
    // first poll finds no button held, and the later lone release at (30, 40) becomes a
    // PointerDown and a PointerUp there. In the last row the query also answers 0, but the real
    // release waits behind the focus event, so ending the press at the focus event itself would
    // fail.
    struct Case {
        const char* name;
        uint32_t buttonsOnReturn;
        std::vector<SDL_Event> away, after;  // read in two polls: the window's return, then later input
        std::vector<Expected> out;
    } cases[] = {
        {"released while minimised: the press ends off every control, the next click is whole",
         0,
         {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Window(SDL_WINDOWEVENT_MINIMIZED),
          Window(SDL_WINDOWEVENT_RESTORED)},
         {Motion(30, 40, SDL_BUTTON_LMASK), Button(SDL_MOUSEBUTTONUP, 30, 40)},
         {{T::PointerDown, 10, 20},
          {T::Pause},
          {T::Resume},
          {T::PointerUp, kOff, kOff},
          {T::PointerMove, 30, 40},  // SDL's: the game has no press to move
          {T::PointerDown, 30, 40},
          {T::PointerUp, 30, 40}}},
        {"released while hidden on another desktop",
         0,
         {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Window(SDL_WINDOWEVENT_SHOWN)},
         {Button(SDL_MOUSEBUTTONUP, 5, 6)},
         {{T::PointerDown, 10, 20},
          {T::PointerUp, kOff, kOff},
          {T::PointerDown, 5, 6},
          {T::PointerUp, 5, 6}}},
        {"still held on return: the release comes as usual",
         SDL_BUTTON_LMASK,
         {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {Motion(12, 22, SDL_BUTTON_LMASK), Button(SDL_MOUSEBUTTONUP, 12, 22)},
         {{T::PointerDown, 10, 20}, {T::PointerMove, 12, 22}, {T::PointerUp, 12, 22}}},
        {"a release already on its way is not taken for a lost one",
         0,
         {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Window(SDL_WINDOWEVENT_FOCUS_GAINED),
          Button(SDL_MOUSEBUTTONUP, 11, 21)},
         {Button(SDL_MOUSEBUTTONDOWN, 1, 2), Button(SDL_MOUSEBUTTONUP, 1, 2)},
         {{T::PointerDown, 10, 20}, {T::PointerUp, 11, 21}, {T::PointerDown, 1, 2}, {T::PointerUp, 1, 2}}},
    };
    for (const Case& c : cases) {
        // Pushed events do not change SDL's own record of held buttons, so the answer is supplied
        // here, before the first poll. The lambda refers to the row, which lives as long as
        // `cases`.
        window.SetButtonQuery([&c] { return c.buttonsOnReturn; });
        auto got = Deliver(c.away);
        for (const InputEvent& e : Deliver(c.after))
            got.push_back(e);
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.out[i].type) << c.name << " #" << i;
            if (c.out[i].type == T::Pause || c.out[i].type == T::Resume) continue;
            // The lost press's release is placed on the canvas directly, the others in pixels.
            const Vec2 at = c.out[i].x == kOff ? got[i].canvas.value_or(Vec2{}) : got[i].pixel;
            // A PointerUp expected off the canvas but lacking a canvas position is compared as a
            // default Vec2, so no empty optional is read.
            EXPECT_FLOAT_EQ(at.x, c.out[i].x) << c.name << " #" << i;
            EXPECT_FLOAT_EQ(at.y, c.out[i].y) << c.name << " #" << i;
        }
    }
}

TEST_F(SdlWindowTest, ResizeCarriesTheNewSize) {
    // Width and height differ from each other and from the opening 540 by 960, so swapped or stale
    // values would show.
    const auto got = Deliver({Window(SDL_WINDOWEVENT_SIZE_CHANGED, 600, 800)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, T::Resize);
    EXPECT_EQ(got[0].width, 600);
    EXPECT_EQ(got[0].height, 800);
}

}  // namespace
