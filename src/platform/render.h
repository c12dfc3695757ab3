// What a frame looks like, as a flat list of drawing commands in window pixels. The scene walk
// lives here (testable without a window); a Renderer back end turns the list into pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/sprite.h"
#include "platform/ui.h"

struct DrawCommand {
    enum class Kind { Sprite, Text };
    Kind kind = Kind::Sprite;
    // Quad before rotation, window pixels, top-left origin.
    float x = 0, y = 0, w = 0, h = 0;
    float angle = 0;  // degrees, counter-clockwise as on the canvas
    Color color;      // modulation, alpha already multiplied by the groups above
    // Sprite
    const Sprite* sprite = nullptr;
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;
    bool mirrored = false;  // drawn flipped horizontally (an object turned past 90 degrees about y)
    // Text
    std::string text;
    std::string font;
    float fontPx = 0;
    TextAlign align = TextAlign::Center;
    Color outline{0, 0, 0, 0};
    float outlinePx = 0;
    bool fitWidth = false;  // drawn smaller rather than wider than the quad
    // Drawn only inside this window-pixel rectangle (a RectMask above it), when `clipped`.
    bool clipped = false;
    float clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

struct DrawList {
    CanvasView view;
    Color clear = Color::Hex(0x1b1030);       // outside the canvas (letterbox bars)
    Color background = Color::Hex(0x2a1a4a);  // the canvas area
    std::vector<DrawCommand> commands;
    std::vector<Gui::Label> labels;
};

// Walks the active objects in hierarchy order (later siblings on top).
DrawList BuildDrawList(const Scene& scene, const CanvasView& view, const Gui* gui = nullptr);

// A picture a coming frame will draw, at its size in canvas units.
struct PictureToPrepare {
    SpriteRef sprite;
    Vec2 size;
};

// A text a coming frame will draw, its sizes in canvas units.
struct TextToPrepare {
    std::string font = "main";
    std::string text;
    float size = 0;
    Color color = Color::White();
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    TextAlign align = TextAlign::Center;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    // Starts making the pictures a coming screen will draw, off the frame thread, at `scale` window
    // pixels per canvas unit; the frame that draws one still being made waits only for that one.
    virtual void Prepare(const std::vector<PictureToPrepare>& /*pictures*/, float /*scale*/) {}
    // Likewise composes texts a coming screen will draw; a frame drawing one not composed yet
    // composes it itself.
    virtual void PrepareTexts(const std::vector<TextToPrepare>& /*texts*/, float /*scale*/) {}
    virtual void Present(const DrawList& list) = 0;
    // Draws the list into an offscreen surface of the list's size and writes a PNG.
    virtual bool SavePng(const DrawList& list, const std::string& path, std::string* error) = 0;
    // Draws the list offscreen at the list's size and reads the pixels back (a screenshot the game
    // itself takes). A back end that cannot says so.
    virtual bool Capture(const DrawList& /*list*/, Pixels* /*out*/, std::string* error) {
        if (error) *error = "this drawing back end cannot read pixels back";
        return false;
    }
};
