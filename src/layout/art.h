// The art catalogue: every picture of the play screen, drawn at run time from Twemoji SVGs and
// cairo. Sprites are made once and shared.
#pragma once

#include <string>
#include <vector>

#include "layout/styletable.h"
#include "platform/math.h"
#include "platform/sprite.h"

namespace Art {
// Ball pictures are square; the game draws them at their native size.
inline constexpr float kBallSize = 170;

// Settings key of a style ("cho", "meo", "among", "ballnumber", "water"); unknown keys give Animal.
const char* StyleKey(Style style);
Style StyleFromKey(const std::string& key);

// Ball picture for a key 1..20 (other values wrap like the game's lookup). `waterBottom` picks the
// darker submerged look of the water style's bottom row; other styles ignore it.
SpriteRef Ball(Style style, int key, bool waterBottom = false);
// The disc colour behind the picture, the number colour (contrast >= 3 against the disc) and a
// darker or lighter outline for the number where it crosses the picture.
Color DiscColor(Style style, int key, bool waterBottom = false);
Color NumberColor(Style style, int key, bool waterBottom = false);
Color NumberOutline(Style style, int key, bool waterBottom = false);

// Twemoji file of a ball (empty for the drawn styles) and every SVG file the catalogue uses.
std::string BallSvgPath(Style style, int key);
std::vector<std::string> SvgFiles();

SpriteRef Column(Style style);
// Five decoration slots; nullptr means the slot shows nothing.
std::vector<SpriteRef> Decorations(Style style);
SpriteRef Background(Style style);
// White for every style but BallNumber, which is black.
Color ThemeTextColor(Style style);

SpriteRef Frame();
// Falling-chain badges for chains x2 .. x6.
std::vector<SpriteRef> ComboBadges();
SpriteRef Diamond();
SpriteRef TopBar();
SpriteRef DealButton();
// Mostly white so the game can tint it with the theme text colour.
SpriteRef Clock();
SpriteRef Particle();
SpriteRef Star();

// A preview sheet of one style (balls with numbers, column, frame, background), for art review.
bool WriteContactSheet(Style style, const std::string& pngPath);

}  // namespace Art
