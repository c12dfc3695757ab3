// The lose countdown in the band above the board.
//
// Dump: TimePause (seconds left when it resumes), countdown (the number shown). Dump panels:
// countdown (its clock is on screen).
#include "layout/panels_layout.h"
#include "layout/units.h"
#include "platform/dumpregistry.h"
#include "screens/lostclock.h"

namespace Layout {
void BuildCountdown(PlayScreen& s) {
    BuildLostClock(*s.band);
    Dump::AddPanel("countdown", [] {
        LostClock* clock = LostClock::instance.get();
        return clock && clock->Clockojb && clock->Clockojb->activeInHierarchy();
    });
    Dump::AddMember("TimePause", [] {
        LostClock* clock = LostClock::instance.get();
        return nlohmann::ordered_json(clock ? clock->TimePause : 10);
    });
    Dump::AddMember("countdown", [] {
        LostClock* clock = LostClock::instance.get();
        return nlohmann::ordered_json(clock && clock->TimeText ? clock->TimeText->text : "");
    });
}
}  // namespace Layout
