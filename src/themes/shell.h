// The application shell: the loading screen, the canvas aspect rule, the button press effect,
// the frame-time overlay, a spinning decoration and the persistent holder.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime.h"

class GameLoader : public Component {
  public:
    Image* loadingImg = nullptr;
    void Start() override;
    void LoadLevel();

  private:
    Routine Loading();
};

class UIscaler : public Component {
  public:
    void Start() override { FixCanvasScreen(); }
    void FixCanvasScreen();
};

class ButtonEffect : public Component {
  public:
    Vec3 LocalScale{1, 1, 1};
    void Awake() override { LocalScale = {1, 1, gameObject().localScale().z}; }
    bool WantsPointer() const override { return true; }
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;
};

class FPSDisplay : public Component {
  public:
    float deltaTime = 0;
    void Start() override;
    void Update() override;
    void OnGUI(Gui& gui) override;
    static std::string Format(float deltaTime);
};

class Rotate : public Component {
  public:
    Vec3 angle{};
    void Start() override { angle = gameObject().localEulerAngles(); }
    void Update() override;
};

class Holder : public Component {
  public:
    static Ref<Holder> instance;
    void Awake() override;
};
