// The game controller, made after every unit that hands it a part.
#include "board/gamecontroll.h"
#include "layout/units.h"

namespace Layout {
void BuildGameController(PlayScreen& s) {
    auto& game = NewObject("Gamecontroll", s.managers).AddComponent<Gamecontroll>();
    for (auto& wire : s.wire)
        wire(game);
}
}  // namespace Layout
