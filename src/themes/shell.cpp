/*
 * Drives small screen-level pieces: a progress bar around an asynchronous screen load, the
 * canvas's choice of matching width or height, a press-and-release scale, a smoothed frame time
 * drawn as text, a steady spin and an object kept across screen changes. They share no state with
 * one another.
 */
#include "themes/shell.h"

#include <cstdio>

Routine GameLoader::Loading() {
    if (loadingImg) loadingImg->fillAmount = 0;
    co_await WaitSeconds(0.1);
    auto op = RT().screens.LoadAsync(1);
    op->allowSceneActivation = false;
    while (!op->isDone) {
        if (loadingImg) loadingImg->fillAmount = op->progress;
        if (op->progress >= 0.9f) {
            if (loadingImg) loadingImg->fillAmount = 1;
            op->allowSceneActivation = true;
        }
        co_await NextFrame();
    }
}

void GameLoader::Start() {
    RT().routines.Start(this, Loading());
}
void GameLoader::LoadLevel() {
    RT().routines.Start(this, Loading());
}

void UIscaler::FixCanvasScreen() {
    auto* scaler = gameObject().GetComponent<CanvasScaler>();
    if (!scaler) return;
    float ratio = static_cast<float>(RT().screenW) / static_cast<float>(RT().screenH);
    // 0.5625 is 9:16. A 1080 by 2400 screen gives 0.45 and matches by width (0); 1080 by 1920
    // gives exactly 0.5625 and matches by height (1).
    scaler->matchWidthOrHeight = ratio < 0.5625f ? 0.0f : 1.0f;
}

void ButtonEffect::OnPointerDown(PointerEvent&) {
    Tweens::Scale(gameObject(), LocalScale * 0.9f, 0.2f);
}
void ButtonEffect::OnPointerUp(PointerEvent&) {
    Tweens::Scale(gameObject(), LocalScale, 0.2f);
}
void FPSDisplay::Start() {
    RT().targetFrameRate = 60;
}
void FPSDisplay::Update() {
    // Moves a tenth of the way to the newest frame time: 0.020 followed by a 0.030 frame becomes
    // 0.021, so the label stays readable.
    deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;  // frames, also while game time is held
}

std::string FPSDisplay::Format(float dt) {
    char buf[64];
    float fps = dt > 0 ? 1.0f / dt : 0.0f;
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", dt * 1000.0f, fps);
    return buf;
}

void FPSDisplay::OnGUI(Gui& gui) {
    int w = RT().screenW, h = RT().screenH;
    gui.DrawLabel(0, 0, static_cast<float>(w), h * 2 / 100.0f, Format(deltaTime), h * 3 / 100,
                  Color::White());
}

void Rotate::Update() {
    angle.y += 100.0f * Time::deltaTime();
    gameObject().SetLocalEulerAngles(angle);
}

Ref<Holder> Holder::instance;

void Holder::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
}
