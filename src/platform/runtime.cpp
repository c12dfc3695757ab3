#include "platform/runtime.h"

#include <chrono>
#include <stdexcept>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/replay.h"
#include "platform/services.h"

namespace {
Runtime* g_current = nullptr;
std::string g_noDir;
}  // namespace

Runtime& RT() {
    if (!g_current) throw std::logic_error("no runtime");
    return *g_current;
}
bool HasRuntime() {
    return g_current != nullptr;
}

Random& Rand() {
    return RT().random;
}

namespace Paths {
const std::string& DataDir() {
    return HasRuntime() ? RT().dataDir() : g_noDir;
}
const std::string& CacheDir() {
    return HasRuntime() ? RT().cacheDir() : g_noDir;
}
std::string DataFile(const std::string& name) {
    return Files::Join(DataDir(), name);
}
}  // namespace Paths

namespace Prefs {
std::string GetString(const std::string& key) {
    return RT().store().GetString(key);
}
int GetInt(const std::string& key) {
    return RT().store().GetInt(key);
}
float GetFloat(const std::string& key) {
    return RT().store().GetFloat(key);
}
bool HasKey(const std::string& key) {
    return RT().store().HasKey(key);
}
void SetString(const std::string& key, const std::string& value) {
    RT().store().SetString(key, value);
}
void SetInt(const std::string& key, int value) {
    RT().store().SetInt(key, value);
}
void SetFloat(const std::string& key, float value) {
    RT().store().SetFloat(key, value);
}
void DeleteAll() {
    RT().store().DeleteAll();
}
void Atomically(const std::function<void()>& writes) {
    RT().store().Atomically(writes);
}
}  // namespace Prefs

// ---- Screens ----

void Screens::Register(std::string name, Builder build) {
    screens_.push_back({std::move(name), std::move(build)});
}

int Screens::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < screens_.size(); ++i)
        if (screens_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Screens::Load(int index) {
    if (index < 0 || index >= count()) {
        LogError("Scene with build index " + std::to_string(index) + " couldn't be loaded");
        return;
    }
    if (HasRuntime() && RT().inFrame_)
        requested_ = index;
    else
        LoadNow(index);
}

void Screens::LoadNow(int index) {
    if (index < 0 || index >= count()) return;
    requested_ = -1;
    Runtime& rt = RT();
    Scene& scene = rt.scene;
    scene.DestroyScreenObjects();
    current_ = screens_[index].name;
    ++loads_;
    // A screen starts from the same state however the run got here, so a game played after others
    // plays the same as one replayed on its own: an empty physics world, and the generator re-seeded.
    rt.physics.ResetIfEmpty();
    rt.random.InitState(Runtime::ScreenSeed(rt.seed(), loads_));
    Replay::Current().ScreenBuilding(rt, index);
    scene.Build(screens_[index].build);
}

std::shared_ptr<AsyncLoad> Screens::LoadAsync(int index) {
    auto op = std::make_shared<AsyncLoad>();
    op->screenIndex = index;
    if (index < 0 || index >= count()) {
        LogError("Scene with build index " + std::to_string(index) + " couldn't be loaded");
        op->isDone = true;
        return op;
    }
    pending_ = op;
    return op;
}

void Screens::Update() {
    if (!pending_) return;
    // Building a screen needs nothing loaded ahead, so preparation is done on the first frame;
    // activation waits at 0.9 until it is allowed.
    auto op = pending_;
    op->progress = 0.9f;
    if (op->progress >= 0.9f && op->allowSceneActivation) {
        pending_.reset();
        LoadNow(op->screenIndex);
        op->progress = 1;
        op->isDone = true;
    }
}

void Screens::EndOfFrame() {
    if (requested_ >= 0) LoadNow(requested_);
}

// ---- Runtime ----

uint32_t Runtime::ScreenSeed(uint32_t seed, int loads) {
    // splitmix32 of the two: neighbouring seeds and builds give unrelated streams.
    uint32_t z = seed + 0x9e3779b9u * static_cast<uint32_t>(loads);
    z = (z ^ (z >> 16)) * 0x85ebca6bu;
    z = (z ^ (z >> 13)) * 0xc2b2ae35u;
    return z ^ (z >> 16);
}

Runtime::Runtime(Options options)
    : random(options.seed),
      screenW(options.screenW),
      screenH(options.screenH),
      headless(options.headless),
      dataDir_(options.dataDir),
      cacheDir_(options.cacheDir),
      seed_(options.seed) {
    previous_ = g_current;
    g_current = this;
    std::string err;
    if (!dataDir_.empty() && !Files::EnsureDir(dataDir_, &err)) LogError("cannot create data folder: " + err);
    if (!cacheDir_.empty() && !Files::EnsureDir(cacheDir_, &err))
        LogWarning("cannot create cache folder: " + err);
    store_ = options.store
                 ? std::move(options.store)
                 : SettingsStore::Open(dataDir_.empty() ? ":memory:" : Files::Join(dataDir_, "settings.db"));
    audio_ = options.audio ? std::move(options.audio) : std::make_unique<RecordingAudio>();
    clock_ = options.clock ? std::move(options.clock) : std::make_unique<SystemClock>();
    time.realtimeStart =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Runtime::~Runtime() {
    // Components may reach the runtime while they are torn down, so the scene goes first.
    scene.Clear();
    store_->Retry();
    if (g_current == this) g_current = previous_;
}

CanvasView Runtime::view() const {
    const CanvasScaler* scaler = nullptr;
    for (Object* r : scene.Roots())
        if ((scaler = r->GetComponent<CanvasScaler>())) break;
    return CanvasView::Compute(screenW, screenH, scaler, reservedBelow);
}

bool Runtime::KeyDown(Key k) const {
    for (Key d : keysDown_)
        if (d == k) return true;
    return false;
}

void Runtime::HoldGameTime(Hold why, bool hold) {
    if (hold)
        holds_ |= static_cast<unsigned>(why);
    else
        holds_ &= ~static_cast<unsigned>(why);
}

void Runtime::SendPause(bool pause, Hold why) {
    HoldGameTime(why, pause);
    // Back from the background with an advertisement still covering the game, the sound waits for
    // the advertisement too.
    audio_->SetPaused(held(Hold::Background) || held(Hold::Advertisement));
    scene.BroadcastPause(pause);
    // The app may not come back: settings a full disk refused get one more try now.
    if (pause) store_->Retry();
}

void Runtime::DispatchInput() {
    keysDown_.clear();
    std::vector<InputEvent> events;
    events.swap(events_);
    Replay::Journal& journal = Replay::Current();
    for (InputEvent& e : events) {
        const bool pointer = e.type == InputEvent::Type::PointerDown ||
                             e.type == InputEvent::Type::PointerUp || e.type == InputEvent::Type::PointerMove;
        if (pointer && !e.canvas) e.canvas = view().ToCanvas(e.pixel);
        journal.Dispatching(*this, e);
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                ui.PointerDown(scene, *e.canvas);
                break;
            case InputEvent::Type::PointerUp:
                ui.PointerUp(scene, *e.canvas);
                break;
            case InputEvent::Type::PointerMove:
                ui.PointerMove(scene, *e.canvas);
                break;
            case InputEvent::Type::Key:
                // While a text field is being edited the keys are its own.
                if (!ui.EditKey(e.key)) keysDown_.push_back(e.key);
                break;
            case InputEvent::Type::Text:
                ui.TypeText(e.text);
                break;
            case InputEvent::Type::Pause:
                SendPause(true);
                break;
            case InputEvent::Type::Resume:
                SendPause(false);
                break;
            case InputEvent::Type::Resize:
                screenW = std::max(1, e.width);
                screenH = std::max(1, e.height);
                break;
            case InputEvent::Type::Quit:
                quit_ = true;
                break;
            case InputEvent::Type::Slide:
                if (Object* o = scene.Find(e.control))
                    if (Slider* s = o->GetComponentInChildren<Slider>()) s->SetFraction(e.value);
                break;
            case InputEvent::Type::TypeInto:
                if (Object* o = scene.Find(e.control))
                    if (InputField* f = o->GetComponentInChildren<InputField>()) f->Type(e.text);
                break;
            case InputEvent::Type::Call:
                if (e.call) e.call();
                break;
        }
        journal.Dispatched(*this, e);
    }
}

void Runtime::AddEndOfFrameHook(const Component& owner, std::function<void()> fn) {
    endHooks_.emplace_back(owner.gameObject().Id(), std::move(fn));
}

DrawList Runtime::BuildFrame() {
    gui.labels.clear();
    scene.RunGui(gui);
    return BuildDrawList(scene, view(), &gui);
}

void Runtime::PreparePictures(const std::vector<PictureToPrepare>& pictures,
                              const std::vector<TextToPrepare>& texts) {
    if (!renderer_) return;
    renderer_->Prepare(pictures, view().scale);
    renderer_->PrepareTexts(texts, view().scale);
}

void Runtime::Frame(double dt) {
    Replay::Current().FrameStarting(*this);
    inFrame_ = true;
    time.frameCount++;
    time.unscaledDeltaTime = static_cast<float>(dt);
    time.unscaledTime += dt;
    // Decided once for the frame's clock; a hold that begins during the frame (an advertisement
    // opened by a tap) stops the game's steps that remain.
    const bool heldAtStart = gameTimeHeld();
    const double gameDt = heldAtStart ? 0.0 : dt;
    time.deltaTime = static_cast<float>(gameDt);
    time.time += gameDt;
    routines.SetFrame(time.frameCount);
    auto running = [&] { return !heldAtStart && !gameTimeHeld(); };

    screens.Update();            // 0
    Services::Current().Poll();  // 1: network answers that arrived, then input
    DispatchInput();
    if (running()) physics.Advance(static_cast<float>(gameDt));  // 2
    scene.RunStarts();                                           // 3
    scene.RunUpdates();
    if (running()) routines.RunDue(time.time, time.frameCount);  // 4
    if (running()) tweens.Update(static_cast<float>(gameDt));    // 5
    if (renderer_) renderer_->Present(BuildFrame());             // 6
    if (running()) routines.RunEndOfFrame();                     // 7
    std::erase_if(endHooks_, [](auto& h) { return !detail::IsAlive(h.first); });
    for (size_t i = 0; i < endHooks_.size(); ++i)
        endHooks_[i].second();
    scene.FlushDestroyed();
    audio_->Advance(dt);
    Replay::Current().FrameEnded(*this);
    inFrame_ = false;
    screens.EndOfFrame();
}
