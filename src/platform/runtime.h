// The runtime: one object per running game that owns the scene, routines, tweens, physics, input,
// screens, audio, store, clock and random generator, and runs the frame in its fixed order:
//
//   0. a screen load that is ready and allowed to activate replaces the current screen
//   1. input events, then the UI's click dispatch
//   2. fixed physics steps at 60 Hz for the elapsed time, each followed by its contact callbacks
//   3. Start for components that became active, then Update
//   4. routines whose wait is over (seconds, next frame)
//   5. tweens and their callbacks
//   6. drawing (only when a renderer is attached)
//   7. end-of-frame routines and hooks; deferred destruction
//
// While game time is held (the app in the background, a full-screen advertisement over it), frames
// still run input, Update (with a zero deltaTime), drawing and the end-of-frame hooks, but game time
// stands still: no physics steps, routines or tweens. Time::unscaledDeltaTime keeps the wall clock
// for what must go on meanwhile (the advertisement's own countdown).
//
// Game code reaches the current runtime through RT() and the small facades (Time, Prefs, Rand()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"

struct InputEvent {
    // Slide and TypeInto work a named control directly (the script's slide and type lines); Call is
    // something from outside the game delivered in input order (an advertisement closing).
    enum class Type {
        PointerDown,
        PointerUp,
        PointerMove,
        Key,
        Text,
        Pause,
        Resume,
        Resize,
        Quit,
        Slide,
        TypeInto,
        Call
    };
    Type type;
    Vec2 pixel;  // pointer position in window pixels
    Key key = Key::Other;
    std::string text{};         // Text: typed characters, UTF-8; TypeInto: the text entered
    int width = 0, height = 0;  // Resize
    std::string control{};      // Slide, TypeInto: the control's name
    float value = 0;            // Slide: 0 to 1 of its range
    std::function<void()> call{};
    // Canvas position, set as the event is dispatched (from `pixel`, or given directly).
    std::optional<Vec2> canvas{};
};

class AsyncLoad {
  public:
    float progress = 0;
    bool allowSceneActivation = true;
    bool isDone = false;
    int screenIndex = -1;
};

class Screens {
  public:
    using Builder = std::function<void()>;
    void Register(std::string name, Builder build);
    int IndexOf(const std::string& name) const;
    // Replaces the current screen at the end of this frame (at once when no frame is running).
    void Load(int index);
    // Builds the screen now: the old screen's objects are destroyed, persistent ones stay.
    void LoadNow(int index);
    void Load(const std::string& name) { Load(IndexOf(name)); }
    // Prepares the screen over the next frames; progress stops at 0.9 until activation is allowed.
    std::shared_ptr<AsyncLoad> LoadAsync(int index);
    std::shared_ptr<AsyncLoad> LoadAsync(const std::string& name) { return LoadAsync(IndexOf(name)); }
    const std::string& current() const { return current_; }
    int loadCount() const { return loads_; }
    // Frame step 0 (background loads) and the end of the frame (requested loads).
    void Update();
    void EndOfFrame();
    int count() const { return static_cast<int>(screens_.size()); }
    // A replay takes up a game where its run of the app stood.
    void SetLoadCount(int loads) { loads_ = loads; }

  private:
    struct Entry {
        std::string name;
        Builder build;
    };
    std::vector<Entry> screens_;
    std::shared_ptr<AsyncLoad> pending_;
    int requested_ = -1;
    std::string current_;
    int loads_ = 0;
};

struct TimeState {
    double time = 0;  // game seconds since the start: advanced by frames while game time runs
    float deltaTime = 0;
    double unscaledTime = 0;  // every frame's seconds, held or not
    float unscaledDeltaTime = 0;
    int64_t frameCount = 0;
    double realtimeStart = 0;  // steady clock at start, seconds
};

class Runtime {
  public:
    struct Options {
        std::string dataDir;
        std::string cacheDir;
        uint32_t seed = 1;
        int screenW = 540, screenH = 960;
        bool headless = true;
        std::unique_ptr<Clock> clock;          // default: the system clock
        std::unique_ptr<AudioDevice> audio;    // default: recording
        std::unique_ptr<SettingsStore> store;  // default: "settings.db" in dataDir
    };

    explicit Runtime(Options options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Advances one frame of `dt` seconds through the fixed order above.
    void Frame(double dt);
    void Queue(InputEvent e) { events_.push_back(e); }
    // Why game time stands still; each reason is set and cleared on its own.
    enum class Hold : unsigned { Background = 1, Advertisement = 2, SocialLogin = 4 };
    void HoldGameTime(Hold why, bool hold);
    bool gameTimeHeld() const { return holds_ != 0; }
    bool held(Hold why) const { return (holds_ & static_cast<unsigned>(why)) != 0; }
    unsigned holds() const { return holds_; }
    void SetHolds(unsigned holds) { holds_ = holds; }
    // Sends the pause or resume callback to every active component (as the frame's input step does)
    // and holds game time for `why` while paused.
    void SendPause(bool pause, Hold why = Hold::Background);

    bool KeyDown(Key k) const;  // pressed during this frame
    // In the background (the pause callback said true), until it comes back.
    bool appPaused() const { return (holds_ & static_cast<unsigned>(Hold::Background)) != 0; }
    bool quitRequested() const { return quit_; }
    // Inside Frame(): a screen built now is built at the start of the frame, not between two.
    bool inFrame() const { return inFrame_; }
    // The run's seed; every screen built re-seeds the shared generator from it and the build's number.
    uint32_t seed() const { return seed_; }
    static uint32_t ScreenSeed(uint32_t seed, int loads);
    void RequestQuit() { quit_ = true; }

    void SetRenderer(Renderer* r) { renderer_ = r; }
    Renderer* renderer() const { return renderer_; }
    // What the game's own screenshots are drawn with: the window's renderer, or (headless, where
    // nothing is presented) an offscreen one given here.
    void SetCaptureRenderer(Renderer* r) { capture_ = r; }
    Renderer* captureRenderer() const { return capture_ ? capture_ : renderer_; }
    DrawList BuildFrame();  // the current frame as drawing commands (runs the OnGUI overlay)
    // Has the attached renderer make pictures and texts a coming screen draws (at the current
    // view's scale) while this one shows; nothing without a renderer. The game itself is not touched.
    void PreparePictures(const std::vector<PictureToPrepare>& pictures,
                         const std::vector<TextToPrepare>& texts = {});
    CanvasView view() const;

    // Run at the end of every frame, after end-of-frame routines (coalesced saves and such), for as
    // long as `owner` lives.
    void AddEndOfFrameHook(const Component& owner, std::function<void()> fn);

    Scene scene;
    Routines routines;
    Tweener tweens;
    PhysicsWorld physics;
    UiInput ui;
    Screens screens;
    Gui gui;
    TimeState time;
    Random random;
    int screenW, screenH;
    // Canvas units kept free under the game's canvas (the banner's strip), so no control sits under it.
    float reservedBelow = 0;
    int targetFrameRate = 60;
    bool headless;

    SettingsStore& store() { return *store_; }
    AudioDevice& audio() { return *audio_; }
    Clock& clock() { return *clock_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& cacheDir() const { return cacheDir_; }

  private:
    void DispatchInput();
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<Clock> clock_;
    std::string dataDir_, cacheDir_;
    std::vector<InputEvent> events_;
    std::vector<Key> keysDown_;
    std::vector<std::pair<ObjectId, std::function<void()>>> endHooks_;
    Renderer* renderer_ = nullptr;
    Renderer* capture_ = nullptr;
    Runtime* previous_ = nullptr;
    bool quit_ = false;
    bool inFrame_ = false;
    unsigned holds_ = 0;
    uint32_t seed_ = 1;
    friend class Screens;
};

// The current runtime (the most recently created one that is still alive).
Runtime& RT();
bool HasRuntime();

namespace Time {
inline double time() {
    return RT().time.time;
}
inline float deltaTime() {
    return RT().time.deltaTime;
}
inline int64_t frameCount() {
    return RT().time.frameCount;
}
inline double unscaledTime() {
    return RT().time.unscaledTime;
}
inline float unscaledDeltaTime() {
    return RT().time.unscaledDeltaTime;
}
}  // namespace Time

// Shorthands for game code.
inline Object& NewObject(std::string name, Object* parent = nullptr) {
    return RT().scene.CreateObject(std::move(name), parent);
}
inline void Destroy(Object& obj) {
    RT().scene.Destroy(obj);
}
