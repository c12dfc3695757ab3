#include "platform/services.h"

#include <algorithm>
#include <vector>

#include "platform/scriptedservices.h"

namespace {
std::vector<Services*>& Installed() {
    static std::vector<Services*> stack;
    return stack;
}
}  // namespace

Services& Services::Current() {
    auto& stack = Installed();
    if (!stack.empty()) return *stack.back();
    static ScriptedServices none;
    return none;
}

ScopedServices::ScopedServices(Services& services) : mine_(&services) {
    Installed().push_back(mine_);
}

ScopedServices::~ScopedServices() {
    // Usually the newest; a session ended out of order still takes only its own away.
    auto& stack = Installed();
    auto it = std::find(stack.rbegin(), stack.rend(), mine_);
    if (it != stack.rend()) stack.erase(std::next(it).base());
}
