// The units of the play screen, in the order they are built. A unit's objects are created (and
// woken, and started) in this order; what covers what is decided by the layers they go on. The
// game controller comes last among the board's units, so the parts it is wired to all exist.
//
// To add a unit: write layout/units/NAME.cpp with `void BuildNAME(PlayScreen& s)` and add one line.
#pragma once

#include "layout/layout.h"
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

// The units the play screen's first frame shows, each with `void AheadNAME(FirstFrame&)`: the
// loader's wait makes their pictures and texts, so that frame only draws them.
#define TUMBLOO_FIRST_FRAME_UNITS(UNIT) \
    UNIT(InfoBar)                       \
    UNIT(Diamonds)                      \
    UNIT(Deal)                          \
    UNIT(Settings)                      \
    UNIT(Community)                     \
    UNIT(Leaderboard)                   \
    UNIT(Shop)

namespace Layout {
#define TUMBLOO_DECLARE_UNIT(name) void Build##name(PlayScreen& screen);
TUMBLOO_PLAY_UNITS(TUMBLOO_DECLARE_UNIT)
#undef TUMBLOO_DECLARE_UNIT

// Adds what a unit shows as it starts: the very pictures it is built with at their sizes, and its
// texts in their looks with the values they start with. A wrong guess only costs the frame its time.
#define TUMBLOO_DECLARE_AHEAD(name) void Ahead##name(FirstFrame& ahead);
TUMBLOO_FIRST_FRAME_UNITS(TUMBLOO_DECLARE_AHEAD)
#undef TUMBLOO_DECLARE_AHEAD
}  // namespace Layout
