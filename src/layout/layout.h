// The screens' layout data: objects, positions, pictures, colours, sounds, UI animations and
// which control calls which operation.
#pragma once

#include <vector>

#include "platform/runtime.h"

namespace Layout {
constexpr int kScreenLoading = 0;
constexpr int kScreenGamePlay = 1;
constexpr int kMaxBall = 7;
constexpr int kPoolSize = 36;  // five full columns, plus one ball above a full column while it merges
constexpr float kColumnX[5] = {-420, -210, 0, 210, 420};
constexpr float kColumnY = -130;
constexpr Vec2 kColumnSize{190, 1000};
constexpr Vec2 kFloorOffset{0, -495};
constexpr float kSpawnY = 450;
// The band between the lifted ball (up to kSpawnY + kBallSize / 2) and the information bar.
constexpr Vec2 kComboPlace{170, 560};
constexpr Vec2 kChainBadgePlace{455, 600};
constexpr float kBallSize = 136;
constexpr float kBallGravityScale = 8.0f;

struct Options {
    bool fpsOverlay = false;
};
Options& options();

// Registers "Loading" (0) and "GamePlay" (1) with the runtime.
void RegisterScreens(Runtime& rt);
void BuildLoading();
// The loader's title and subtitle, and its scale (window pixels per canvas unit) in a window of
// that size: the window composes them while it opens.
std::vector<TextToPrepare> LoaderTexts();
float LoaderScale(int windowW, int windowH);
void BuildGamePlay();
// What the play screen's first frame draws, made while the loader waits: the pictures at the size
// it draws them, and the texts in their looks.
struct FirstFrame {
    std::vector<PictureToPrepare> pictures;
    std::vector<TextToPrepare> texts;
};
// Every ball of the stored style with every number a board can hold, the board's own pictures and
// those of the units that show as it opens (units.h).
FirstFrame PlayScreenAhead();
// The objects that live for the whole run (created with whichever screen comes first).
void EnsurePersistent();
}  // namespace Layout
