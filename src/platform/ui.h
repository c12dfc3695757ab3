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
    // Drawn smaller when it would be wider than its box (a name or a number of any length).
    bool fitWidth = false;
};

// Multiplies the alpha of everything below its object.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
};

// Its children are drawn and take taps only inside its rectangle (a scroll view's viewport).
class RectMask : public Component {};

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

// A horizontal slider: its value follows a press or a drag across its rectangle when interactable.
class Slider : public Component {
  public:
    float minValue = 0, maxValue = 1;
    Image* fill = nullptr;  // horizontal fill image showing the value
    bool interactable = true;
    // Run when the value changes (not by SetValueWithoutNotify).
    std::vector<std::function<void(float)>> onValueChanged;
    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // The value at `fraction` (0..1) of the way from min to max.
    void SetFraction(float fraction) { SetValue(minValue + (maxValue - minValue) * fraction); }

    bool WantsPointer() const override { return interactable; }
    void OnPointerDown(PointerEvent& e) override { Follow(e); }
    void OnDrag(PointerEvent& e) override { Follow(e); }

  private:
    void Follow(const PointerEvent& e);
    float value_ = 1;
};

// A one-line text field: a press focuses it, then typed text and Backspace edit it and Return (or a
// press elsewhere) ends the edit.
// Characters in UTF-8 text (continuation bytes do not start one).
size_t CharacterCount(const std::string& text);

class InputField : public Component {
  public:
    Text* textComponent = nullptr;  // shows the text (or the placeholder while empty)
    std::string placeholder;
    int characterLimit = 0;  // in characters (UTF-8); 0: none
    bool interactable = true;
    bool masked = false;  // a password: shown as one '*' a character, and kept out of replay logs
    std::vector<std::function<void(const std::string&)>> onValueChanged, onEndEdit;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit) and runs onValueChanged when it changed.
    void SetText(const std::string& text);
    // Everything typed at once, then the end of the edit (what a script's `type` does).
    void Type(const std::string& text);
    void EndEdit();
    bool focused() const { return focused_; }

    bool WantsPointer() const override { return interactable; }
    void OnPointerClick(PointerEvent& e) override;
    void Awake() override { Show(); }

  private:
    friend class UiInput;
    void Show();
    std::string text_;
    bool focused_ = false;
};

// Scales the 1080 x 1920 reference canvas to the screen, matching width (0) or height (1).
class CanvasScaler : public Component {
  public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 1;
};

// How canvas units map to window pixels: the reference area is centred, with bars outside it.
// `reservedBelow` canvas units under it stay on screen too (the banner's strip), the pair centred.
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
    static CanvasView Compute(int screenW, int screenH, const CanvasScaler* scaler, float reservedBelow = 0);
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

// Keys pressed during the current frame.
enum class Key { KeypadEnter, A, Escape, Space, F1, Backspace, Return, Other };
// "keypad-enter", "a", "escape", "space", "f1", "backspace", "return" ("other" for the rest).
const char* KeyName(Key key);
// False for a name that is none of the above.
bool KeyFromName(const std::string& name, Key* key);

// Pointer dispatch: the topmost raycast target under the pointer gets the press.
class UiInput {
  public:
    void PointerDown(Scene& scene, Vec2 canvasPos);
    void PointerUp(Scene& scene, Vec2 canvasPos);
    void PointerMove(Scene& scene, Vec2 canvasPos);
    // The object that a press at `canvasPos` would reach, or null.
    static Object* HitTest(const Scene& scene, Vec2 canvasPos);
    Vec2 lastPosition() const { return last_; }
    // Typed text and the editing keys go to the focused text field, if any.
    void TypeText(const std::string& text);
    bool EditKey(Key key);
    void Focus(InputField* field) { focused_ = field; }
    // The control that holds the pointer since its press, or null.
    Object* pressed() const { return pressed_.get(); }
    // The control a press at `canvasPos` would go to (the hit object or its nearest parent with
    // pointer handlers), or null.
    static Object* PressTarget(const Scene& scene, Vec2 canvasPos);
    // The same for an object already hit.
    static Object* PressTargetOf(Object* hit);
    InputField* focusedField() const { return focused_.get(); }

    // How far (canvas units) a press moves before it becomes a drag.
    static constexpr float kDragThreshold = 24;

  private:
    Ref<Object> pressed_;
    Ref<InputField> focused_;
    Ref<Object> pressHit_;  // what the press landed on
    Ref<Object> dragged_;   // the object being dragged, once the press has become a drag
    Vec2 pressAt_;
    Vec2 last_;
};
