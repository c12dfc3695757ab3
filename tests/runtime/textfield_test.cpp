// Text fields and sliders with the pointer and the keyboard: a press focuses a field, typing and
// Backspace edit it (whole UTF-8 characters), Return or a press elsewhere ends the edit, and keys
// typed into it do not reach the game.
#include <gtest/gtest.h>

#include "platform/runtime.h"

namespace {
// The canvas is 1080 by 1920 units and the controls are its children. Tests give positions in
// canvas units, and each helper that sends input also runs one frame, so its effect can be checked
// right after the call.
struct Fields : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    Object* canvas = nullptr;
    void SetUp() override {
        canvas = &NewObject("canvas");
        canvas->SetSize({1080, 1920});
        canvas->AddComponent<CanvasScaler>();
    }
    Object& Control(const char* name, Vec2 at, Vec2 size) {
        Object& o = NewObject(name, canvas);
        o.SetLocalPosition({at.x, at.y, 0});
        o.SetSize(size);
        o.AddComponent<Image>().raycastTarget = true;
        return o;
    }
    void Press(Vec2 canvasPos) {
        // Pointer events carry pixels, so the canvas position has to go through the view first.
        Vec2 px = rt.view().ToPixels(canvasPos);
        rt.Queue({InputEvent::Type::PointerDown, px});
        rt.Queue({InputEvent::Type::PointerUp, px});
        rt.Frame(1.0 / 60);
    }
    void Send(InputEvent e) {
        rt.Queue(e);
        rt.Frame(1.0 / 60);
    }
    void Key_(Key k) {
        InputEvent e{InputEvent::Type::Key, {}};
        e.key = k;
        Send(e);
    }
    void Typed(const std::string& text) {
        InputEvent e{InputEvent::Type::Text, {}};
        e.text = text;
        Send(e);
    }
};
}  // namespace

TEST_F(Fields, TypingEditsTheFocusedFieldOnly) {
    auto& field = Control("name", {0, 0}, {600, 100}).AddComponent<InputField>();
    Text& shown = Control("name-text", {0, 300}, {600, 100}).AddComponent<Text>();
    field.textComponent = &shown;
    field.placeholder = "your name";
    field.characterLimit = 4;
    std::vector<std::string> ended;
    field.onEndEdit.push_back([&](const std::string& t) { ended.push_back(t); });

    Typed("ignored");
    EXPECT_EQ(field.text(), "") << "not focused";
    Press({0, 0});
    EXPECT_TRUE(field.focused());
    Typed("Zo");
    Typed("ë");
    Key_(Key::A);
    EXPECT_FALSE(rt.KeyDown(Key::A)) << "a key typed into the field is not a game key";
    // "Zoë" is three characters but four bytes, so a limit counted in bytes would leave no room
    // for the A. The key event for A above carried no text and added nothing.
    Typed("Ann");
    EXPECT_EQ(field.text(), "ZoëA") << "cut to four characters: Z, o, ë and the A of Ann";
    Key_(Key::Backspace);
    Key_(Key::Backspace);
    EXPECT_EQ(field.text(), "Zo") << "Backspace takes the whole two-byte ë";
    Key_(Key::Return);
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(ended, std::vector<std::string>{"Zo"});
    Key_(Key::A);
    EXPECT_TRUE(rt.KeyDown(Key::A)) << "after the edit, keys are the game's again";

    Press({0, 0});
    // This point is inside the canvas but below both controls. The edit it ends changed nothing,
    // yet onEndEdit runs again, which makes two calls.
    Press({0, -700});  // elsewhere
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(ended.size(), 2u);
    field.SetText("");
    EXPECT_EQ(shown.text, "your name");
}

TEST_F(Fields, ASliderFollowsThePressAcrossItsWidthUnlessItIsOnlyADisplay) {
    auto& slider = Control("volume", {0, 0}, {800, 80}).AddComponent<Slider>();
    slider.maxValue = 100;
    int changes = 0;
    slider.onValueChanged.push_back([&](float) { ++changes; });
    // The slider spans x from -400 to 400, so -200 gives (-200 + 400) / 800 = 0.25, or 25 of 100.
    Press({-200, 0});  // a quarter of the way
    EXPECT_NEAR(slider.value(), 25, 0.5);
    Press({1000, 0});  // beside it: the slider is not pressed
    EXPECT_NEAR(slider.value(), 25, 0.5);
    // Setting the value this way skips the callbacks, so the count stays at the one change from
    // the first press.
    slider.SetValueWithoutNotify(90);
    EXPECT_EQ(changes, 1);
    slider.interactable = false;
    // The left edge would mean 0 if the press were taken, so a value still at 90 shows it was
    // ignored.
    Press({-400, 0});
    EXPECT_NEAR(slider.value(), 90, 0.5);
}
