// User-interface components: images, texts, buttons, sliders, canvas scaling, the pointer
// dispatch and the immediate-mode overlay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/sprite.h"

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Component {
  public:
    SpriteRef sprite;
    Color color = Color::White();
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1; Radial360 fills clockwise from the top
    bool raycastTarget = true;
    bool preserveAspect = false;

    void SetNativeSize();
};

enum class TextAlign { Left, Center, Right };

class Text : public Component {
  public:
    std::string text;
    float fontSize = 60;  // canvas units
    Color color = Color::White();
    TextAlign align = TextAlign::Center;
    std::string font = "main";
    Color outlineColor = Color(0, 0, 0, 0);
    float outlineWidth = 0;  // canvas units; 0: none
    bool raycastTarget = false;
};

// Multiplies the alpha of everything below its object.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
};

struct PointerEvent {
    Vec2 position;  // canvas units
    Object* target = nullptr;
};

class Button : public Component {
  public:
    bool interactable = true;
    std::vector<std::function<void()>> onClick;

    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    void Click();  // runs the listeners when interactable

    bool WantsPointer() const override { return true; }
    void OnPointerClick(PointerEvent& e) override;
};

class Slider : public Component {
  public:
    float minValue = 0, maxValue = 1;
    Image* fill = nullptr;  // horizontal fill image showing the value
    float value() const { return value_; }
    void SetValue(float v);

  private:
    float value_ = 1;
};

// Scales the 1080 x 1920 reference canvas to the screen, matching width (0) or height (1).
class CanvasScaler : public Component {
  public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 1;
};

// How canvas units map to window pixels: the reference area is centred, with bars outside it.
struct CanvasView {
    float scale = 0.5f;
    float offsetX = 0, offsetY = 0;
    int screenW = 540, screenH = 960;
    Vec2 reference{1080, 1920};

    Vec2 ToPixels(Vec2 canvas) const {
        return {offsetX + (canvas.x + reference.x * 0.5f) * scale,
                offsetY + (reference.y * 0.5f - canvas.y) * scale};
    }
    Vec2 ToCanvas(Vec2 px) const {
        return {(px.x - offsetX) / scale - reference.x * 0.5f, reference.y * 0.5f - (px.y - offsetY) / scale};
    }
    static CanvasView Compute(int screenW, int screenH, const CanvasScaler* scaler);
};

// Immediate-mode overlay in screen pixels, painted after the scene.
class Gui {
  public:
    struct Label {
        float x, y, w, h;  // pixels, top-left origin
        std::string text;
        int fontSize;
        Color color;
    };
    void DrawLabel(float x, float y, float w, float h, std::string text, int fontSize, Color color) {
        labels.push_back({x, y, w, h, std::move(text), fontSize, color});
    }
    std::vector<Label> labels;
};

// Pointer dispatch: the topmost raycast target under the pointer gets the press.
class UiInput {
  public:
    void PointerDown(Scene& scene, Vec2 canvasPos);
    void PointerUp(Scene& scene, Vec2 canvasPos);
    void PointerMove(Scene& scene, Vec2 canvasPos);
    // The object that a press at `canvasPos` would reach, or null.
    static Object* HitTest(const Scene& scene, Vec2 canvasPos);
    Vec2 lastPosition() const { return last_; }

  private:
    Ref<Object> pressed_;
    Vec2 last_;
};

// Keys pressed during the current frame.
enum class Key { KeypadEnter, A, Escape, Space, F1, Other };
