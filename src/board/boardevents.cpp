/*
 * Hands every caller the same BoardEvents, built on first use.
 */
#include "board/boardevents.h"

BoardEvents& BoardEvents::Get() {
    static BoardEvents events;
    return events;
}
