// The ball styles, one row each: everything that differs from one style to another (its key and
// name, how its balls are drawn, their colours and pictures, where the number sits, its scenery,
// decorations and text colour). The art, the style controller's tables and the command line all
// read it, so a style is one row here.
#pragma once

#include <array>
#include <string>

#include "platform/math.h"

namespace Art {

enum class Style { Fruit, Animal, Cream, BallNumber, Water };
inline constexpr int kStyleCount = 5;
inline constexpr int kBallKeys = 20;

enum class BallLook {
    Emoji,     // a Twemoji picture on a disc
    Numbered,  // a billiard ball: the number is the picture
    Drop,      // a water drop and bubbles whose lean and count change with the value
};
enum class Pattern { Dots, Paws, Grid, Bubbles };
// How a style's shop item unlocks.
enum class Unlock { Free, Videos, Diamonds };

// Decorations drawn by the game itself (for the style that has no pictures of things).
enum class Shape { None, Ball, Star, Plus, Triangle, Diamond };

// One value's picture: a Twemoji code point, raised by a fraction of the ball where the thing in it
// sits low (it would hide behind the number).
struct Picture {
    const char* code = nullptr;
    float raise = 0;
};

// A decoration slot: a Twemoji code point, a drawn shape in a colour, or nothing.
struct Decoration {
    const char* code = nullptr;
    Shape shape = Shape::None;
    unsigned colour = 0;
};

struct StyleRow {
    Style style;
    const char* key;   // stored under "style"
    const char* name;  // what the player reads
    BallLook look;
    std::array<unsigned, kBallKeys> discs;       // disc colours by value 1..20
    std::array<Picture, kBallKeys> pictures;     // Emoji look only, small to big
    Vec2 lean;                                   // where the picture leans, fraction of the ball (y down)
    Vec2 numberAt;                               // where the game prints the number (canvas units, y up)
    bool inkNumbers;                             // dark numbers wherever the disc allows, else white
    bool submergedBottom;                        // the bottom row has its own darker look
    unsigned top, bottom, patternColour, glass;  // the scenery: background gradient, pattern, columns
    Pattern pattern;
    std::array<Decoration, 5> decorations;  // one per decoration slot
    bool darkTexts;                         // texts straight on the background in black, not white
    Vec2 floorOffset;                       // the columns' floor collider
    int badge;                              // the equip badge of its shop item
    // Its shop item: the unlock record's key (the shop's and the chooser's controls take their KEY
    // from it: ThemeMeo gives meo), how it unlocks and the videos or diamonds that takes.
    const char* item;
    Unlock unlock;
    int cost;
};

// clang-format off
inline constexpr std::array<StyleRow, kStyleCount> kStyles = {{
    {Style::Fruit, "cho", "Fruit", BallLook::Emoji,
     {0xE65100, 0xBF9900, 0x1E88E5, 0xBF0099, 0x9ED916, 0x3949AB, 0x00897B, 0x3200A6, 0x2E7D32, 0x7E57C2,
      0xFFB300, 0xD84315, 0x00838F, 0xAD1457, 0x6D4C41, 0x1565C0, 0x558B2F, 0xC62828, 0x4527A0, 0x00695C},
     {{{"1f330"}, {"1f352", 0.14f}, {"1f353"}, {"1f347"}, {"1f95d"}, {"1f34b"}, {"1f34a"}, {"1f345"}, {"1f351"},
       {"1f34e"}, {"1f34f"}, {"1f350"}, {"1f34c", 0.06f}, {"1f951"}, {"1f96d"}, {"1f965"}, {"1f346", 0.06f},
       {"1f34d"}, {"1f348"}, {"1f349"}}},
     {0, -0.08f}, {0, -15}, false, false, 0x5CC46B, 0x1F7A46, 0xFFF3B0, 0xE8FFD8, Pattern::Dots,
     {{{"1f343"}, {"1f33c"}, {"1f340"}, {"1f352"}, {}}}, false, {0, -495}, 3, "ThemeCho", Unlock::Diamonds, 500},
    {Style::Animal, "meo", "Animals", BallLook::Emoji,
     {0x0288D1, 0xA68811, 0xF4511E, 0x43A047, 0xEC407A, 0x5C6BC0, 0x111FA6, 0x26A69A, 0xAB47BC, 0xEF6C00,
      0x8C5A0E, 0x66BB6A, 0xE91E63, 0x3F51B5, 0x00897B, 0xA62E11, 0x2E7D32, 0x56A621, 0x1E88E5, 0xB71C1C},
     {{{"1f425"}, {"1f42d"}, {"1f439"}, {"1f438", 0.1f}, {"1f430", 0.04f}, {"1f431"}, {"1f99d"}, {"1f98a"}, {"1f436"},
       {"1f435"}, {"1f428"}, {"1f43c"}, {"1f437"}, {"1f43a"}, {"1f42f"}, {"1f981"}, {"1f42e"}, {"1f434"},
       {"1f43b"}, {"1f432"}}},
     {0, -0.08f}, {0, -15}, false, false, 0x9A7BF2, 0x45358F, 0xFFFFFF, 0xF1E9FF, Pattern::Paws,
     {{{"1f43e"}, {"1f98b"}, {"1f33f"}, {"2b50"}, {}}}, false, {0, -495}, 0, "ThemeMeo", Unlock::Free, 0},
    {Style::Cream, "among", "Desserts", BallLook::Emoji,
     {0xCCAA5C, 0x4FC3F7, 0x6571E0, 0xBA68C8, 0x81C784, 0xA6FFFF, 0xE57373, 0xCCAF85, 0x4DB6AC, 0xF48FB1,
      0x7986CB, 0xAED581, 0xFF8A65, 0x64B5F6, 0xCE93D8, 0xFFD54F, 0x4DD0E1, 0x55F2A4, 0x90A4AE, 0xEF5350},
     {{{"1f36c"}, {"1f36d"}, {"1f36a"}, {"1f36b"}, {"1f361"}, {"1f960"}, {"1f369"}, {"1f96e"}, {"1f9c1"},
       {"1f36e"}, {"1f950"}, {"1f366"}, {"1f368"}, {"1f367"}, {"1f9c7"}, {"1f37f"}, {"1f95e"}, {"1f967"},
       {"1f370"}, {"1f382"}}},
     {-0.06f, 0.06f}, {15, 17}, true, false, 0xF78FB8, 0xA8437A, 0xFFF0F6, 0xFFE6F1, Pattern::Dots,
     {{{"1f36c"}, {"1f9cb"}, {"1f36f"}, {"1f353"}, {}}}, false, {0, -495}, 4, "ThemeAmong", Unlock::Diamonds, 1000},
    // Chosen (by search over Okabe-Ito, Tol and IBM colour-blind sets) so values up to three apart
    // stay far apart under deuteranopia and protanopia, and no two values look alike.
    {Style::BallNumber, "ballnumber", "Numbers", BallLook::Numbered,
     {0x332288, 0xC0392B, 0xAA3377, 0x56B4E9, 0xF0E442, 0x117733, 0x222255, 0x8E44AD, 0x44AA99, 0xE69F00,
      0x27AE60, 0x785EF0, 0x88CCEE, 0xAA4499, 0xEE7733, 0x648FFF, 0x009E73, 0xFFFFFF, 0x2C3E50, 0xDDCC77},
     {}, {0, 0}, {0, 10}, false, false, 0xF2F6FB, 0xC3D4E8, 0x6F87A8, 0x8DA3C2, Pattern::Grid,
     {{{nullptr, Shape::Plus, 0x56B4E9}, {nullptr, Shape::Triangle, 0xAA3377}, {nullptr, Shape::Diamond, 0xE69F00},
       {nullptr, Shape::Star, 0xFFC83D}, {}}},
     true, {0, -460}, 1, "ThemeBall", Unlock::Free, 0},
    {Style::Water, "water", "Water", BallLook::Drop,
     {0x088FBD, 0x52399E, 0x8DDBEB, 0x248069, 0x8F7ACC, 0x2F7DEB, 0x08BDBD, 0x4C5180, 0x056180, 0x091CEB,
      0x5F949E, 0x8DA4EB, 0x566D8F, 0x07AD84, 0x67EBE0, 0x190580, 0x0F7680, 0x0853BD, 0x42B2EB, 0x09EBB2},
     {}, {0, 0}, {0, 15}, false, true, 0x2F9BE0, 0x0A3570, 0xBDEBFF, 0xD6F4FF, Pattern::Bubbles,
     {{{"1f41f"}, {"1f420"}, {"1f41a"}, {"1fae7"}, {"1f419"}}}, false, {0, -495}, 2, "ThemeWater", Unlock::Videos, 3},
}};
// clang-format on

inline constexpr const StyleRow& Row(Style s) {
    return kStyles[static_cast<size_t>(s)];
}
// The row stored under `key`, or null.
inline const StyleRow* FindStyle(const std::string& key) {
    for (const auto& r : kStyles)
        if (key == r.key) return &r;
    return nullptr;
}

}  // namespace Art
