// The units of the play screen, in the order they are built. A unit's objects are created (and
// woken, and started) in this order; what covers what is decided by the layers they go on. The
// game controller comes last among the board's units, so the parts it is wired to all exist.
//
// To add a unit: write layout/units/NAME.cpp with `void BuildNAME(PlayScreen& s)` and add one line.
#pragma once

#include "layout/playscreen.h"

#define TUMBLOO_PLAY_UNITS(UNIT) \
    UNIT(Background)             \
    UNIT(Controllers)            \
    UNIT(Board)                  \
    UNIT(InfoBar)                \
    UNIT(Diamonds)               \
    UNIT(Combo)                  \
    UNIT(Deal)                   \
    UNIT(Settings)               \
    UNIT(Community)              \
    UNIT(Countdown)              \
    UNIT(Continue)               \
    UNIT(GameOver)               \
    UNIT(Congratulation)         \
    UNIT(Tutorial)               \
    UNIT(Skills)                 \
    UNIT(GetItem)                \
    UNIT(Leaderboard)            \
    UNIT(StyleChooser)           \
    UNIT(Shop)                   \
    UNIT(Share)                  \
    UNIT(Rate)                   \
    UNIT(Login)                  \
    UNIT(GameController)         \
    UNIT(FpsOverlay)

namespace Layout {
#define TUMBLOO_DECLARE_UNIT(name) void Build##name(PlayScreen& screen);
TUMBLOO_PLAY_UNITS(TUMBLOO_DECLARE_UNIT)
#undef TUMBLOO_DECLARE_UNIT
}  // namespace Layout
