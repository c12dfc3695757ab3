// The play screen is built from units: each unit is one file under layout/units/ that makes its
// objects (a panel: its card, controls and controller), names its controls, registers its dump
// members and hands the game controller the parts it needs. The list in units.h is the screen.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime.h"

class Gamecontroll;

namespace Layout {

struct PlayScreen {
    Object* canvas = nullptr;
    Object* managers = nullptr;  // controllers with no picture of their own

    // Drawing layers, back to front. A unit puts each of its objects on the layer it belongs to,
    // so where a unit stands in the list does not decide what covers what.
    Object* scenery = nullptr;  // background, decorations, the board's frame and columns
    Object* hud = nullptr;      // information bar, diamond counter, deal and settings controls
    Object* band = nullptr;     // between the columns and the bar: countdown, combo, hint
    Object* balls = nullptr;    // the balls, so a lifted one stays above the band, and their bursts
    Object* modal = nullptr;    // panels that cover the game
    Object* top = nullptr;      // over everything: the fly effect, the frame-time overlay

    Image* background = nullptr;  // the style controller changes it

    // What each unit gives the game controller; applied when it is made, before its Awake.
    std::vector<std::function<void(Gamecontroll&)>> wire;
};

// Makes the canvas, the managers and the layers.
PlayScreen MakePlayScreen();

}  // namespace Layout
