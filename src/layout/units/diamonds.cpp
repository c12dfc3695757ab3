// The diamond counter under the bar and the diamond fly effect (over every panel).
//
// Controls: diamonds-button. Dump: diamon (the stored balance).
#include "layout/diamonds_layout.h"
#include "layout/units.h"
#include "platform/dumpregistry.h"

namespace Layout {
void BuildDiamonds(PlayScreen& s) {
    BuildDiamondCounter(*s.hud, s.top);
    Dump::AddMember("diamon", [] { return nlohmann::ordered_json(RT().store().GetFloat("diamon")); });
}

void AheadDiamonds(FirstFrame& ahead) {
    AheadDiamondCounter(ahead);
}
}  // namespace Layout
