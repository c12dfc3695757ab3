#include "platform/replay.h"

namespace Replay {
namespace {
Journal g_passThrough;
Journal* g_current = &g_passThrough;
}  // namespace

Journal& Current() {
    return *g_current;
}

bool Installed() {
    return g_current != &g_passThrough;
}

ScopedJournal::ScopedJournal(Journal& journal) : previous_(g_current), mine_(&journal) {
    g_current = mine_;
}

ScopedJournal::~ScopedJournal() {
    if (g_current == mine_) g_current = previous_;
}

}  // namespace Replay
