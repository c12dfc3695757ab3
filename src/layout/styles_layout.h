// The ball styles' layout data: fills a Stylecontroll's tables from the art catalogue and builds
// the decoration slots around the board.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "layout/art.h"
#include "platform/render.h"
#include "themes/stylecontroll.h"

namespace StylesLayout {
// Balls are drawn at the collider size so seven of them stack inside a column.
inline constexpr float kBallDrawSize = 136;
// The number on a ball, in canvas units: sized for two digits inside the disc.
inline constexpr float kBallNumberSize = 58;
// A ball's number as the ball template draws it, in `color`, with the style's `outline` where it
// has one (as NumberLook sets it; transparent keeps the shadow every text has).
TextToPrepare BallNumberLook(std::string text, Color color = Color::White(),
                             Color outline = Color(0, 0, 0, 0));
// Where the decoration slots sit (canvas units, centre of each slot) and how big they are.
struct Slot {
    Vec2 position;
    float size;
};
inline constexpr Slot kDecorationSlots[5] = {
    {{-450, 525}, 130}, {{450, 525}, 130}, {{-425, -800}, 150}, {{425, -800}, 150}, {{0, 470}, 110}};
// Texts drawn straight on the background, so their colour follows the style (found by object name
// once the screen is built). None at the moment: the walkthrough's hints sit on their own cards.
inline constexpr std::array<const char*, 0> kThemeTextObjects{};

Art::Style ArtStyle(Stylecontroll::Type t);
// The style of the stored "style" key ("meo" for none or an unknown one).
Art::Style StoredStyle();
// Keys 1..20 of one style: picture, number colour and outline.
std::vector<Stylecontroll::BallStyle> BallTable(Art::Style style, bool waterBottom = false);
// Every ball table, decoration list, column picture and background; the countdown colour hook;
// the `style` and `type` dump members.
void FillTables(Stylecontroll& s);
// Makes the decoration slots under `parent` (draw them before the board) and hands them to `s`.
void BuildDecorations(Stylecontroll& s, Object& parent);

// Hands the texts of kThemeTextObjects to the controller before it applies the first style.
class ThemeTexts : public Component {
  public:
    void Awake() override;
};

// Keeps a ball's number outline in step with the current style (ball redraws set only its colour).
class NumberLook : public Component {
  public:
    void Update() override;

  private:
    // The outline looked up last and what for: it depends only on the controller, its style and
    // the ball's number and row, which stay the same for many frames.
    uint64_t controller_ = 0;
    int type_ = -1, idBall_ = 0, idRow_ = 0;
    Color outline_{0, 0, 0, 0};
};
}  // namespace StylesLayout
